// The spraying line's switchboard and cabinet: the power and emergency-stop
// states, what every control writes into the input image and sends, the
// pass selector's halves, the lamps, and the overload relays acting on the
// plant. A recording link keeps each image sent.

#include "cabinet.h"
#include "field.h"
#include "fieldsprite.h"
#include "global.h"
#include "swboard.h"

#include "speedbutton.h"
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

void mouse(QWidget* w, QEvent::Type type, QPoint pos = {12, 12}) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, pos, w->mapToGlobal(pos), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
void press(QWidget* w, QPoint pos = {12, 12}) {
    mouse(w, QEvent::MouseButtonPress, pos);
}
void release(QWidget* w, QPoint pos = {12, 12}) {
    mouse(w, QEvent::MouseButtonRelease, pos);
}
void click(QWidget* w, QPoint pos = {12, 12}) {
    press(w, pos);
    release(w, pos);
}

} // namespace

class TestSprayingPanel : public QObject {
    Q_OBJECT

    RecordingLink link;
    std::unique_ptr<TfrmSwitchboard> sb;

    void enter(const QString& state) {
        if (state == u"on")
            click(sb->btnPowerOn);
        else if (state == u"stopped")
            sb->btnEmergencyStop->click();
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
        QTest::addColumn<bool>("down");
        QTest::newRow("off, power on") << "off"
                                       << "power"
                                       << "on" << true << true << 1 << false;
        QTest::newRow("on, power on runs again") << "on"
                                                 << "power"
                                                 << "on" << true << true << 1 << false;
        QTest::newRow("off, emergency") << "off"
                                        << "emerg"
                                        << "stopped" << false << false << 1 << true;
        QTest::newRow("on, emergency") << "on"
                                       << "emerg"
                                       << "stopped" << false << false << 1 << true;
        QTest::newRow("stopped, power on ignored, nothing sent")
            << "stopped"
            << "power"
            << "stopped" << false << false << 0 << true;
        QTest::newRow("stopped, release: power stays off, nothing sent")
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
        QFETCH(bool, down);
        enter(from);
        QCOMPARE(state(), from);
        if (action == u"power")
            click(sb->btnPowerOn);
        else
            sb->btnEmergencyStop->click();
        QCOMPARE(state(), to);
        QCOMPARE(global::InputBit(0, 0), e00);
        QCOMPARE(sb->btnPowerOn->LightOn(), light);
        QCOMPARE(link.sent.size(), sent);
        if (sent)
            QCOMPARE(bool(link.sent.last()[0] & 1), e00);
        QCOMPARE(sb->btnEmergencyStop->isChecked(), down);
    }

    // A press and a release within one tick send two images; the name of
    // the button is its bit; nothing else of the image changes.
    void pushButtonsSendAtOnce() {
        enter("on");
        QCOMPARE(sb->PushButtons().size(), 25);
        const global::ProcessImage before = global::InputImage;
        for (const auto& b : sb->PushButtons()) {
            const QString name = b.button->objectName();
            QCOMPARE(name, QStringLiteral("btnE%1_%2").arg(b.byteNo).arg(b.bitNo));
            link.sent.clear();
            press(b.button);
            QVERIFY2(global::InputBit(b.byteNo, b.bitNo), qPrintable(name));
            release(b.button);
            QCOMPARE(link.sent.size(), 2);
            global::ProcessImage pressed = before;
            pressed[std::size_t(b.byteNo)] |= std::uint8_t(1 << b.bitNo);
            QVERIFY2(link.sent[0] == pressed, qPrintable(name));
            QVERIFY2(link.sent[1] == before, qPrintable(name));
        }
    }

    void twoPositionSelectors_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("byteNo");
        QTest::newRow("mixing") << "selE2_0" << 2;
        QTest::newRow("filling") << "selE3_0" << 3;
        QTest::newRow("spraying") << "selE5_0" << 5;
    }
    void twoPositionSelectors() {
        QFETCH(QString, name);
        QFETCH(int, byteNo);
        auto* sel = sb->findChild<TZMSelector*>(name);
        QVERIFY(sel);
        QList<bool> seen;
        for (int i = 0; i < 3; ++i) {
            click(sel);
            seen << global::InputBit(byteNo, 0);
        }
        QCOMPARE(seen, (QList<bool>{true, false, true}));
        QCOMPARE(link.sent.size(), 3);
        QCOMPARE(global::InputImage[std::size_t(byteNo)], std::uint8_t(1));
    }

    // Left half from "both" is pass 1, right half pass 2; any click from a
    // pass returns to "both". Both bits are written, then one image sent.
    void passSelector_data() {
        QTest::addColumn<QList<int>>("clicksX");
        QTest::addColumn<QString>("bits"); // E5.1 E5.2 after each click
        QTest::newRow("left, back") << QList<int>{3, 20} << "10 00";
        QTest::newRow("right, back") << QList<int>{20, 3} << "01 00";
        QTest::newRow("edge x 12 is the left half") << QList<int>{12, 12, 13} << "10 00 01";
    }
    void passSelector() {
        QFETCH(QList<int>, clicksX);
        QFETCH(QString, bits);
        QStringList seen;
        for (int x : clicksX) {
            link.sent.clear();
            click(sb->selE5_1, {x, 12});
            QCOMPARE(link.sent.size(), 1);
            seen << QStringLiteral("%1%2")
                        .arg(int(global::InputBit(5, 1)))
                        .arg(int(global::InputBit(5, 2)));
            QCOMPARE(link.sent[0][5], global::InputImage[5]);
        }
        QCOMPARE(seen.join(u' '), bits);
    }

    // Each output of AB8..AB11 lights exactly its own control; A9.7 and
    // A11.4.. light nothing; power on never follows an output.
    void lampsFollowOutputs() {
        QHash<int, QString> expected;
        for (const auto& b : sb->PushButtons())
            expected.insert(b.lightByte * 8 + b.lightBit, b.button->objectName());
        expected.insert(9 * 8 + 1, QStringLiteral("lampTank1LevelOk"));
        expected.insert(9 * 8 + 2, QStringLiteral("lampTank1fillingRequest"));
        QCOMPARE(expected.size(), 27);
        for (int byteNo = 8; byteNo <= 11; ++byteNo) {
            for (int bitNo = 0; bitNo < 8; ++bitNo) {
                global::OutputImage.fill(0);
                global::OutputImage[std::size_t(byteNo)] = std::uint8_t(1 << bitNo);
                sb->UpdateLamps();
                QStringList on;
                for (const auto& b : sb->PushButtons())
                    if (b.button->LightOn())
                        on << b.button->objectName();
                if (sb->lampTank1LevelOk->LightOn())
                    on << sb->lampTank1LevelOk->objectName();
                if (sb->lampTank1fillingRequest->LightOn())
                    on << sb->lampTank1fillingRequest->objectName();
                QCOMPARE(on.join(u' '), expected.value(byteNo * 8 + bitNo));
            }
        }
        global::OutputImage.fill(0xFF);
        sb->UpdateLamps();
        QVERIFY(!sb->btnPowerOn->LightOn());
        QVERIFY(link.sent.isEmpty());
    }

    void layout_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("power on") << "btnPowerOn" << QRect(40, 44, 25, 25);
        QTest::newRow("emergency stop") << "btnEmergencyStop" << QRect(36, 104, 33, 33);
        QTest::newRow("pass") << "selE5_1" << QRect(520, 104, 25, 25);
        QTest::newRow("fill request") << "lampTank1fillingRequest" << QRect(364, 164, 25, 25);
        QTest::newRow("quit alarms") << "btnE1_7" << QRect(96, 44, 25, 25);
        QTest::newRow("dryer 2 stop") << "btnE4_5" << QRect(704, 164, 25, 25);
        QTest::newRow("nozzle 2") << "btnE5_6" << QRect(592, 164, 25, 25);
    }
    void layout() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QCOMPARE(sb->windowTitle(), QStringLiteral("switchboard"));
        QCOMPARE(sb->size(), QSize(780, 194));
        auto* w = sb->findChild<QWidget*>(name);
        QVERIFY(w);
        QCOMPARE(w->geometry(), geometry);
        const bool hand = name != u"btnEmergencyStop" && !name.startsWith(u"lamp");
        QCOMPARE(w->cursor().shape() == Qt::PointingHandCursor, hand);
    }

    void captions() {
        const auto labels = sb->findChildren<QLabel*>();
        QCOMPARE(labels.size(), 5 + 2 * 22);
        const auto find = [&](const QString& text) -> QLabel* {
            for (QLabel* l : labels)
                if (l->text() == text)
                    return l;
            return nullptr;
        };
        QCOMPARE(find(QStringLiteral("product layer application"))->geometry(),
                 QRect(504, 4, 129, 11));
        QCOMPARE(find(QStringLiteral("1 both 2"))->geometry(), QRect(504, 92, 57, 11));
        QCOMPARE(find(QStringLiteral("  ok    fill req."))->geometry(), QRect(332, 152, 57, 11));
        QCOMPARE(find(QStringLiteral("auto filling"))->palette().color(QPalette::Window),
                 QColor(224, 226, 226));
    }

    void cabinetRelays() {
        TfrmCabinet cab;
        QCOMPARE(cab.size(), QSize(443, 362));
        const char* captions[] = {"mixer motor M1",         "pump motor M2",
                                  "mixer motor M3",         "pump motor M4",
                                  "dryer 1 fan motor M5",   "dryer 2 fan motor M6",
                                  "chain conveyor motor M7"};
        const int tops[] = {36, 74, 113, 152, 190, 229, 268};
        for (int n = 1; n <= 7; ++n) {
            QCheckBox* box = cab.Relay(n);
            QCOMPARE(box->text(), QString::fromLatin1(captions[n - 1]));
            QCOMPARE(box->geometry(), QRect(16, tops[n - 1], 145, 17));
            link.sent.clear();
            box->click();
            QCOMPARE(global::InputImage[0], std::uint8_t(1 << n));
            QCOMPARE(box->palette().color(QPalette::Window), QColor(Qt::red));
            QCOMPARE(link.sent.size(), 1);
            box->click();
            QCOMPARE(global::InputImage[0], std::uint8_t(0));
            QCOMPARE(box->palette().color(QPalette::Window), QColor(Qt::white));
        }
    }

    // Every caption shows whole in its fixed 145-pixel box: the box needs
    // no more than its width, and on the screen its last columns are the
    // box's own white, with no text cut off there.
    void cabinetCaptionsWhole() {
        TfrmCabinet cab;
        cab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cab));
        for (int n = 1; n <= 7; ++n) {
            QCheckBox* box = cab.Relay(n);
            QVERIFY2(box->sizeHint().width() <= box->width(), qPrintable(box->text()));
            const QImage img = box->grab().toImage();
            for (int x = img.width() - 3; x < img.width(); ++x)
                for (int y = 0; y < img.height(); ++y)
                    QCOMPARE(img.pixelColor(x, y), QColor(Qt::white));
        }
        QCOMPARE(cab.Relay(7)->font(), cab.Relay(1)->font());
    }

    // A tripped relay stops its drive at the next plant step and keeps its
    // bit through emergency stop and closing with Escape.
    void relaysActOnThePlant() {
        TfrmCabinet cab;
        TfrmField field;
        click(sb->btnPowerOn);
        global::OutputImage[12] = 0x48; // pump M4, conveyor
        global::OutputImage[13] = 0x0c; // both nozzles
        field.SetTank2Level(100);
        field.UpdatePlant();
        const QPoint moved = field.PartPos(1);
        QVERIFY(field.sprNozzle1a->Visible() && field.sprNozzle2a->Visible());

        cab.show();
        cab.chkRT7->click();
        cab.chkRT4->click();
        field.UpdatePlant();
        QCOMPARE(field.PartPos(1), moved);
        QVERIFY(!field.sprNozzle1a->Visible() && !field.sprNozzle2b->Visible());
        QCOMPARE(field.Tank2Level(), 98);

        sb->btnEmergencyStop->click();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(cab.chkRT4, &esc);
        QVERIFY(!cab.isVisible());
        QCOMPARE(global::InputImage[0], std::uint8_t(0x90));
        sb->btnEmergencyStop->click();
        click(sb->btnPowerOn);
        cab.chkRT7->click();
        field.UpdatePlant();
        QCOMPARE(field.PartPos(1), moved - QPoint(1, 0));
        QVERIFY(cab.chkRT4->isChecked());
        QCOMPARE(global::InputImage[0], std::uint8_t(0x11));
    }
};

QTEST_MAIN(TestSprayingPanel)
#include "tst_sprayingpanel.moc"
