#pragma once
// The electrical cabinet dialog both trainers share: a title, a picture of
// the open cabinet, and one check box per motor overload relay. A checked
// box is a tripped relay: it sets its input E0.n (n = 1 ..) and the plant
// stops that motor while the bit is set; each click sends the inputs at
// once. The dialog keeps its boxes between openings; Escape closes it.

#include <QDialog>
#include <QList>

class QCheckBox;
class QLabel;

class RelayCabinet : public QDialog {
    Q_OBJECT
public:
    struct Relay {
        const char* caption;
        int top;
    };
    RelayCabinet(const QString& picture, const QList<Relay>& relays, QWidget* parent = nullptr);

    int RelayCount() const { return int(m_relays.size()); }
    // Box n = 1 .. RelayCount, nullptr outside.
    QCheckBox* RelayBox(int n) const;
    // Key preview: every key reaches the form first; Escape closes.
    void FormKeyDown(int key);

    QLabel* labTitle = nullptr;
    QLabel* imgCabinet = nullptr;

protected:
    // The click handler of box n.
    void relayClick(int n);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fitCaptions();
    QList<QCheckBox*> m_relays;
};
