// The basic trainer's switchboard and cabinet: the power and emergency-stop
// logic, what every control writes into the input image and sends, the
// lamps, and the overload relays. A fake link records each image sent.

#include "cabinet.h"
#include "global.h"
#include "swboard.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

namespace {

struct RecordingLink : PlcLinkOps {
    QList<global::ProcessImage> sent;
    void OpenLink() override {}
    void CloseLink() override {}
    void ReadOutputs() override {}
    void WriteInputs() override { sent << global::InputImage; }
};

void mouse(QWidget* w, QEvent::Type type) {
    const QPoint pos(12, 12);
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, pos, w->mapToGlobal(pos), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
void press(QWidget* w) {
    mouse(w, QEvent::MouseButtonPress);
}
void release(QWidget* w) {
    mouse(w, QEvent::MouseButtonRelease);
}
void click(QWidget* w) {
    press(w);
    release(w);
}

bool bitOf(const global::ProcessImage& img, int byteNo, int bitNo) {
    return (img[std::size_t(byteNo)] >> bitNo) & 1;
}

} // namespace

class TestBasicPanel : public QObject {
    Q_OBJECT

    RecordingLink link;
    std::unique_ptr<TfrmSwitchboard> sb;

    // Brings the panel into a named power state the way an operator would.
    void enter(const QString& state) {
        if (state == u"on")
            click(sb->btnPowerOn);
        else if (state == u"stopped")
            sb->btnEmerg->click();
        link.sent.clear();
    }
    QString state() const {
        if (global::EmergencyStop)
            return global::PowerOn ? "inconsistent" : "stopped";
        return global::PowerOn ? "on" : "off";
    }

private slots:
    void init() {
        global::Reset();
        link.sent.clear();
        global::SetLink(&link);
        sb = std::make_unique<TfrmSwitchboard>();
    }
    void cleanup() {
        sb.reset();
        global::SetLink(nullptr);
    }

    void powerStates_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("e00");
        QTest::addColumn<bool>("light");
        QTest::addColumn<int>("sent");
        QTest::addColumn<bool>("emergDown");

        QTest::newRow("off, power on") << "off"
                                       << "power"
                                       << "on" << true << true << 1 << false;
        QTest::newRow("on, power on again sends again") << "on"
                                                        << "power"
                                                        << "on" << true << true << 1 << false;
        QTest::newRow("off, emergency") << "off"
                                        << "emerg"
                                        << "stopped" << false << false << 1 << true;
        QTest::newRow("on, emergency") << "on"
                                       << "emerg"
                                       << "stopped" << false << false << 1 << true;
        QTest::newRow("stopped, power on is ignored") << "stopped"
                                                      << "power"
                                                      << "stopped" << false << false << 0 << true;
        QTest::newRow("stopped, release leaves the power off")
            << "stopped"
            << "emerg"
            << "off" << false << false << 0 << false;
    }

    void powerStates() {
        QFETCH(QString, from);
        QFETCH(QString, action);
        QFETCH(QString, to);
        QFETCH(bool, e00);
        QFETCH(bool, light);
        QFETCH(int, sent);
        QFETCH(bool, emergDown);
        enter(from);
        QCOMPARE(state(), from);
        if (action == u"power")
            click(sb->btnPowerOn);
        else
            sb->btnEmerg->click();
        QCOMPARE(state(), to);
        QCOMPARE(global::InputBit(0, 0), e00);
        QCOMPARE(sb->btnPowerOn->LightOn(), light);
        QCOMPARE(link.sent.size(), sent);
        if (sent)
            QCOMPARE(bitOf(link.sent.last(), 0, 0), e00);
        QCOMPARE(sb->btnEmerg->isChecked(), emergDown);
    }

    // After an emergency stop it takes a release and then power on.
    void restartAfterEmergencyStop() {
        click(sb->btnPowerOn);
        sb->btnEmerg->click();
        click(sb->btnPowerOn);
        QVERIFY(!global::PowerOn);
        sb->btnEmerg->click();
        QVERIFY(!global::PowerOn);
        click(sb->btnPowerOn);
        QVERIFY(global::PowerOn);
        QVERIFY(global::InputBit(0, 0));
        QVERIFY(sb->btnPowerOn->LightOn());
    }

    // Every push button: its name gives its bit; a press and a release
    // within one tick send two images, the bit set in the first and clear
    // in the second, whatever the power state; nothing else changes.
    void pushButtonsSendAtOnce_data() {
        QTest::addColumn<bool>("powerOn");
        QTest::newRow("power off") << false;
        QTest::newRow("power on") << true;
    }
    void pushButtonsSendAtOnce() {
        QFETCH(bool, powerOn);
        if (powerOn)
            enter("on");
        QCOMPARE(sb->PushButtons().size(), 30);
        const global::ProcessImage before = global::InputImage;
        for (const auto& b : sb->PushButtons()) {
            const QString name = b.button->objectName();
            QCOMPARE(name, QStringLiteral("btnE%1_%2").arg(b.byteNo).arg(b.bitNo));
            link.sent.clear();
            press(b.button);
            QVERIFY2(global::InputBit(b.byteNo, b.bitNo), qPrintable(name)); // held
            release(b.button);
            QCOMPARE(link.sent.size(), 2);
            global::ProcessImage pressed = before;
            pressed[std::size_t(b.byteNo)] |= std::uint8_t(1 << b.bitNo);
            QVERIFY2(link.sent[0] == pressed, qPrintable(name));
            QVERIFY2(link.sent[1] == before, qPrintable(name));
            QVERIFY(!b.button->LightOn());
        }
    }

    void selectorsToggle_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("bit");
        QTest::newRow("mode") << "selE1_0" << 0;
        QTest::newRow("cycle type") << "selE1_1" << 1;
    }
    void selectorsToggle() {
        QFETCH(QString, name);
        QFETCH(int, bit);
        auto* sel = sb->findChild<TZMSelector*>(name);
        QVERIFY(sel);
        QCOMPARE(sel->SelectorPosition(), sp0);
        QList<bool> seen;
        for (int i = 0; i < 3; ++i) {
            click(sel);
            seen << global::InputBit(1, bit);
        }
        QCOMPARE(seen, (QList<bool>{true, false, true}));
        QCOMPARE(link.sent.size(), 3); // the press sends; the release sends nothing
        QVERIFY(bitOf(link.sent[0], 1, bit) && !bitOf(link.sent[1], 1, bit));
        QCOMPARE(global::InputImage[1], std::uint8_t(1 << bit));
    }

    // Each output of AB12..AB15 lights exactly its own button; the reset
    // button and power on never follow an output.
    void lampsFollowOutputs() {
        int lit = 0;
        for (int byteNo = 12; byteNo <= 15; ++byteNo) {
            for (int bitNo = 0; bitNo < 8; ++bitNo) {
                global::OutputImage.fill(0);
                global::OutputImage[std::size_t(byteNo)] = std::uint8_t(1 << bitNo);
                sb->UpdateLamps();
                QStringList on;
                for (const auto& b : sb->PushButtons())
                    if (b.button->LightOn())
                        on << b.button->objectName();
                const bool used = byteNo < 15 || bitNo <= 4;
                QCOMPARE(on.size(), used ? 1 : 0);
                if (used) {
                    // In input order: A12.4 lights btnE2_0 ... A15.4 btnE5_1.
                    const auto& b = *std::find_if(
                        sb->PushButtons().begin(), sb->PushButtons().end(),
                        [&](const auto& p) { return p.button->objectName() == on.first(); });
                    QCOMPARE(b.lightByte * 8 + b.lightBit, byteNo * 8 + bitNo);
                    ++lit;
                }
            }
        }
        QCOMPARE(lit, 29);
        QCOMPARE(sb->btnE3_0->LightOn(), false);
        global::OutputImage[13] = 0x10; // A13.4
        sb->UpdateLamps();
        QVERIFY(sb->btnE3_0->LightOn());
        QVERIFY(!sb->btnE1_6->LightOn());
        global::OutputImage.fill(0xFF);
        sb->UpdateLamps();
        QVERIFY(!sb->btnE1_6->LightOn());
        QVERIFY(!sb->btnPowerOn->LightOn());
        QVERIFY(link.sent.isEmpty());
    }

    void handCursors() {
        const QStringList plain = {"selE1_1", "btnE3_5", "btnE3_6", "btnE4_0", "btnE4_1",
                                   "btnE4_2", "btnE4_3", "btnE4_4", "btnE4_5", "btnE4_6",
                                   "btnE4_7", "btnE5_0", "btnE5_1"};
        QStringList without;
        for (QWidget* w : sb->findChildren<QWidget*>())
            if (w->objectName().startsWith(u"btn") || w->objectName().startsWith(u"sel"))
                if (w->cursor().shape() != Qt::PointingHandCursor)
                    without << w->objectName();
        without.sort();
        QStringList expected = plain;
        expected.sort();
        QCOMPARE(without, expected);
    }

    void layout() {
        QCOMPARE(sb->windowTitle(), QStringLiteral("switchboard"));
        QCOMPARE(sb->size(), QSize(780, 186));
        QCOMPARE(sb->btnE4_7->geometry(), QRect(652, 92, 25, 25));
        QCOMPARE(sb->btnE1_2->ButtonType(), btYellow);
        QCOMPARE(sb->btnE1_6->ButtonType(), btBlack);
        QCOMPARE(sb->btnPowerOn->ButtonType(), btBlue);
        QCOMPARE(sb->btnPowerOn->geometry(), QRect(48, 32, 25, 25));
        QCOMPARE(sb->btnEmerg->geometry(), QRect(44, 92, 32, 32));
        QVERIFY(sb->btnEmerg->isCheckable());
        QCOMPARE(sb->selE1_1->geometry(), QRect(144, 92, 25, 25));
        QCOMPARE(sb->selE1_1->SelectorType(), st01);
        // 21 caption pairs and 3 tags.
        const auto labels = sb->findChildren<QLabel*>();
        QCOMPARE(labels.size(), 45);
        const auto it = std::find_if(labels.begin(), labels.end(),
                                     [](QLabel* l) { return l->text() == u"  man  aut"; });
        QVERIFY(it != labels.end());
        QCOMPARE((*it)->geometry(), QRect(128, 20, 59, 11));
        QCOMPARE((*it)->palette().color(QPalette::Window), QColor(224, 226, 226));
    }

    // ---- cabinet ---------------------------------------------------------

    void cabinetRelays() {
        TfrmCabinet cab;
        QCOMPARE(cab.windowTitle(), QStringLiteral("cabinet"));
        QCOMPARE(cab.size(), QSize(443, 362));
        for (int n = 1; n <= 6; ++n) {
            QCheckBox* box = cab.Relay(n);
            QCOMPARE(box->objectName(), QStringLiteral("chkRT%1").arg(n));
            QCOMPARE(box->text(), QStringLiteral("motor M%1").arg(n));
            link.sent.clear();
            box->click();
            QCOMPARE(global::InputImage[0], std::uint8_t(1 << n));
            QCOMPARE(box->palette().color(QPalette::Window), QColor(Qt::red));
            QCOMPARE(link.sent.size(), 1);
            QCOMPARE(link.sent[0][0], std::uint8_t(1 << n));
            box->click();
            QCOMPARE(global::InputImage[0], std::uint8_t(0));
            QCOMPARE(box->palette().color(QPalette::Window), QColor(Qt::white));
            QCOMPARE(link.sent.size(), 2);
        }
    }

    // A tripped relay keeps its bit through power off, emergency stop and
    // closing the dialog, until it is unchecked.
    void relaysKeepTheirBits() {
        TfrmCabinet cab;
        click(sb->btnPowerOn);
        cab.show();
        cab.chkRT2->click();
        cab.chkRT5->click();
        sb->btnEmerg->click();
        QCOMPARE(global::InputImage[0], std::uint8_t(0x24)); // E0.2, E0.5; E0.0 gone
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(cab.chkRT2, &esc); // the form sees the key first
        QVERIFY(!cab.isVisible());
        sb->btnEmerg->click();
        click(sb->btnPowerOn);
        cab.show();
        QVERIFY(cab.chkRT2->isChecked() && cab.chkRT5->isChecked() && !cab.chkRT1->isChecked());
        QCOMPARE(global::InputImage[0], std::uint8_t(0x25));
        cab.chkRT2->click();
        QCOMPARE(global::InputImage[0], std::uint8_t(0x21));
    }
};

QTEST_MAIN(TestBasicPanel)
#include "tst_basicpanel.moc"
