#pragma once
// The electrical cabinet of the basic trainer: one overload relay for each
// motor M1..M6. A checked box is a tripped relay; it sets its input
// (E0.1..E0.6) and the plant stops that motor while the bit is set. The
// dialog keeps its boxes between openings; Escape closes it.

#include <QDialog>
#include <array>

class QCheckBox;
class QLabel;

class TfrmCabinet : public QDialog {
    Q_OBJECT
public:
    static constexpr int RelayCount = 6;

    explicit TfrmCabinet(QWidget* parent = nullptr);

    QLabel* labTitle = nullptr;
    QLabel* imgCabinet = nullptr;
    QCheckBox* chkRT1 = nullptr;
    QCheckBox* chkRT2 = nullptr;
    QCheckBox* chkRT3 = nullptr;
    QCheckBox* chkRT4 = nullptr;
    QCheckBox* chkRT5 = nullptr;
    QCheckBox* chkRT6 = nullptr;

    // Box n = 1..6.
    QCheckBox* Relay(int n) const;

    void chkRT1Click() { relayClick(1); }
    void chkRT2Click() { relayClick(2); }
    void chkRT3Click() { relayClick(3); }
    void chkRT4Click() { relayClick(4); }
    void chkRT5Click() { relayClick(5); }
    void chkRT6Click() { relayClick(6); }
    // Key preview: every key reaches the form first; Escape closes.
    void FormKeyDown(int key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void relayClick(int n);
    std::array<QCheckBox*, RelayCount> m_relays{};
};
