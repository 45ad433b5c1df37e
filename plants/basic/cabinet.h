#pragma once
// The electrical cabinet of the basic trainer: one overload relay for each
// motor M1..M6 (inputs E0.1..E0.6).

#include "relaycabinet.h"

class TfrmCabinet : public RelayCabinet {
    Q_OBJECT
public:
    static constexpr int RelayCount = 6;

    explicit TfrmCabinet(QWidget* parent = nullptr);

    // Box n = 1..6.
    QCheckBox* Relay(int n) const { return RelayBox(n); }

    QCheckBox* chkRT1 = nullptr;
    QCheckBox* chkRT2 = nullptr;
    QCheckBox* chkRT3 = nullptr;
    QCheckBox* chkRT4 = nullptr;
    QCheckBox* chkRT5 = nullptr;
    QCheckBox* chkRT6 = nullptr;

    void chkRT1Click() { relayClick(1); }
    void chkRT2Click() { relayClick(2); }
    void chkRT3Click() { relayClick(3); }
    void chkRT4Click() { relayClick(4); }
    void chkRT5Click() { relayClick(5); }
    void chkRT6Click() { relayClick(6); }
};
