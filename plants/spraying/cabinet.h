#pragma once
// The electrical cabinet of the mixing-and-spraying line: the overload
// relays of its seven motors (inputs E0.1..E0.7). A tripped relay stays
// tripped, through power off and emergency stop, until it is unchecked.

#include "relaycabinet.h"

class TfrmCabinet : public RelayCabinet {
    Q_OBJECT
public:
    static constexpr int RelayCount = 7;

    explicit TfrmCabinet(QWidget* parent = nullptr);

    // Box n = 1..7.
    QCheckBox* Relay(int n) const { return RelayBox(n); }

    QCheckBox* chkRT1 = nullptr;
    QCheckBox* chkRT2 = nullptr;
    QCheckBox* chkRT3 = nullptr;
    QCheckBox* chkRT4 = nullptr;
    QCheckBox* chkRT5 = nullptr;
    QCheckBox* chkRT6 = nullptr;
    QCheckBox* chkRT7 = nullptr;

    void chkRT1Click() { relayClick(1); }
    void chkRT2Click() { relayClick(2); }
    void chkRT3Click() { relayClick(3); }
    void chkRT4Click() { relayClick(4); }
    void chkRT5Click() { relayClick(5); }
    void chkRT6Click() { relayClick(6); }
    void chkRT7Click() { relayClick(7); }
};
