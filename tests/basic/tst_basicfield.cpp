// The basic trainer's plant step, checked as golden traces: a script of
// outputs, power and overload inputs per tick drives TfrmField, the sprites'
// animation steps run on a simulated clock, and the observed motors,
// cylinder frames and limit-switch inputs are compared at the listed ticks.
// The first tick that differs is reported.

#include "dsprite.h"
#include "field.h"
#include "global.h"
#include "plantrig.h"
#include "widgets.h"

#include <QLabel>
#include <QTest>
#include <map>

using namespace basictest;

namespace {

// "0:AB8=02 P=1;4:AB8=03" -> tick -> assignments. Values persist.
using Script = std::map<int, QStringList>;
Script parseScript(const QString& text) {
    Script s;
    for (const QString& part : text.split(u';', Qt::SkipEmptyParts)) {
        const int tick = part.section(u':', 0, 0).toInt();
        s[tick] = part.section(u':', 1).split(u' ', Qt::SkipEmptyParts);
    }
    return s;
}

void apply(const QStringList& assignments) {
    for (const QString& a : assignments) {
        const QString key = a.section(u'=', 0, 0);
        const int value = a.section(u'=', 1).toInt(nullptr, 16);
        if (key == u"P")
            global::PowerOn = value != 0;
        else if (key.startsWith(u"AB"))
            global::OutputImage[std::size_t(key.mid(2).toInt())] = std::uint8_t(value);
        else if (key == u"EB0")
            global::InputImage[0] = std::uint8_t(value);
        else
            qFatal("bad script item %s", qPrintable(a));
    }
}

QString describe(const QHash<QString, QString>& v) {
    QStringList keys = v.keys();
    keys.sort();
    QStringList out;
    for (const QString& k : keys)
        out << k + u'=' + v.value(k);
    return out.join(u' ');
}

} // namespace

class TestBasicField : public QObject {
    Q_OBJECT

private slots:
    void init() { global::Reset(); }

    void goldenTraces_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("ticks");

        // A8.x motors, A9.1..A9.6 C1..C3 (retract, extend), A9.7 C4,
        // A10.0..A10.2 C5..C7; E6 = C1..C4, E7 = C5..C7 (retracted, extended).
        QTest::newRow("first step reports every cylinder retracted; C5..C7 extend")
            << "0:AB10=07"
            << "0:M=...... C1=0 C5=0 E6=55 E7=15;3:E7=15;4:E7=00 C5=2;21:E7=00;"
               "22:E7=2a C5=10 C6=10 C7=10 E6=55"
            << 23;
        QTest::newRow("power off: no motor runs, cylinders still follow")
            << "0:AB8=ff AB9=81 P=0;23:P=1"
            << "0:M=......;4:E6=15 M=......;22:E6=95 C4=10;23:M=RRRFFF" << 24;
        QTest::newRow("overload of M2 stops it in the same tick, reset lets it run")
            << "0:AB8=08 P=1;2:EB0=04;5:EB0=00"
            << "0:M=.F....;1:M=.F....;2:M=......;4:M=......;5:M=.F...." << 6;
        QTest::newRow("one-way motors and their overloads")
            << "0:AB8=c0 AB9=01 P=1;1:EB0=10;2:EB0=60;3:EB0=00;4:P=0"
            << "0:M=...FFF;1:M=....FF;2:M=...F..;3:M=...FFF;4:M=......" << 5;
        QTest::newRow("M1 holds forward while A8.0 joins; stops one tick, then reverse")
            << "0:AB8=02 P=1;4:AB8=03;8:AB8=01"
            << "0:M=F.....;4:M=F.....;7:M=F.....;8:M=......;9:M=R.....;12:M=R....." << 13;
        QTest::newRow("M1 from standstill with both outputs starts in reverse")
            << "0:AB8=03 P=1;2:AB8=00;3:AB8=30"
            << "0:M=R.....;2:M=......;3:M=..R..." << 4;
        QTest::newRow("E6.0 drops at the second frame step, E6.1 comes at the eleventh")
            << "0:AB9=04"
            << "0:C1=0 E6=55;2:C1=1 E6=55;3:C1=1 E6=55;4:C1=2 E6=54;21:C1=10 E6=54;"
               "22:C1=10 E6=56"
            << 23;
        QTest::newRow("C1 with both or neither coil keeps going; then retracts")
            << "0:AB9=04;6:AB9=06;10:AB9=00;30:AB9=02"
            << "6:C1=3;10:C1=5;22:C1=10 E6=56;33:E6=56;34:C1=8 E6=54;51:C1=0 E6=54;"
               "52:C1=0 E6=55"
            << 53;
        QTest::newRow("a reversal in mid-stroke goes back from where it is")
            << "0:AB9=04;9:AB9=02"
            << "9:C1=4 E6=54;10:C1=3;12:C1=2;16:C1=0 E6=54;17:E6=54;18:C1=0 E6=55" << 19;
        QTest::newRow("PLC stop: C4 springs back, C1 stays extended")
            << "0:AB9=84;24:AB9=00"
            << "22:C1=10 C4=10 E6=96;27:E6=96;28:E6=16;45:E6=16;46:C4=0 E6=56;60:C1=10 E6=56" << 61;
    }

    void goldenTraces() {
        QFETCH(QString, script);
        QFETCH(QString, expected);
        QFETCH(int, ticks);
        TfrmField field;
        AnimationClock clock(field.Sprites());
        const Script inputs = parseScript(script);
        const Script checks = parseScript(expected);
        QVERIFY(checks.rbegin()->first < ticks);

        for (int tick = 0; tick < ticks; ++tick) {
            if (auto it = inputs.find(tick); it != inputs.end())
                apply(it->second);
            field.UpdatePlant();
            const auto seen = observe(field);
            // The indicators always show the inputs just written.
            for (int c = 1; c <= TfrmField::CylinderCount; ++c) {
                for (bool fwd : {false, true}) {
                    const int bit = (c - 1) * 2 + (fwd ? 1 : 0);
                    const bool made = global::InputBit(6 + bit / 8, bit % 8);
                    if (field.Indicator(c, fwd)->brushColor() !=
                        (made ? platform::clLime : platform::clGray))
                        QFAIL(qPrintable(QStringLiteral("tick %1: indicator of C%2 %3 disagrees")
                                             .arg(tick)
                                             .arg(c)
                                             .arg(fwd ? "fwd" : "rev")));
                }
            }
            if (auto it = checks.find(tick); it != checks.end()) {
                for (const QString& item : it->second) {
                    const QString key = item.section(u'=', 0, 0);
                    const QString want = item.section(u'=', 1);
                    if (seen.value(key) != want)
                        QFAIL(qPrintable(QStringLiteral("first difference at tick %1: %2 is %3, "
                                                        "expected %4 (state: %5)")
                                             .arg(tick)
                                             .arg(key, seen.value(key), want, describe(seen))));
                }
            }
            clock.sync();
            clock.advance(25);
        }
    }

    // The limit switches follow the frame steps, whether or not the field is
    // on screen: with the window shown and every repaint processed after each
    // step, each cylinder's leaving switch drops 50-100 ms and its reached
    // switch rises 500-550 ms after the command, in both directions, on the
    // same ticks as with the window hidden.
    void limitSwitchesWithFieldShown() {
        struct Cylinder {
            int outByte, outBit; // the output that extends it
            int retractBit;      // two-coil valves: the retract coil on A9; -1: spring return
        };
        const Cylinder cylinders[TfrmField::CylinderCount] = {
            {9, 2, 1}, {9, 4, 3}, {9, 6, 5}, {9, 7, -1}, {10, 0, -1}, {10, 1, -1}, {10, 2, -1}};
        // [shown][cylinder][extend, retract] -> {drop tick, rise tick}
        std::pair<int, int> seen[2][TfrmField::CylinderCount][2];
        for (int shown = 0; shown < 2; ++shown) {
            global::Reset();
            TfrmField field;
            if (shown) {
                field.show();
                QVERIFY(QTest::qWaitForWindowExposed(&field));
            }
            AnimationClock clock(field.Sprites());
            auto tick = [&] {
                plantTick(field, nullptr, clock);
                if (shown)
                    QCoreApplication::processEvents();
            };
            for (int c = 0; c < TfrmField::CylinderCount; ++c) {
                const Cylinder& cyl = cylinders[c];
                const int revBit = 2 * c, fwdBit = 2 * c + 1;
                auto input = [](int bit) { return global::InputBit(6 + bit / 8, bit % 8); };
                for (int dir = 0; dir < 2; ++dir) {
                    const bool extend = dir == 0;
                    global::OutputImage[9] = 0;
                    global::OutputImage[10] = 0;
                    if (extend)
                        global::OutputImage[std::size_t(cyl.outByte)] |=
                            std::uint8_t(1 << cyl.outBit);
                    else if (cyl.retractBit >= 0)
                        global::OutputImage[9] |= std::uint8_t(1 << cyl.retractBit);
                    const int leaving = extend ? revBit : fwdBit;
                    const int reached = extend ? fwdBit : revBit;
                    int drop = -1, rise = -1;
                    for (int t = 0; t < 40; ++t) {
                        tick();
                        if (drop < 0 && !input(leaving))
                            drop = t;
                        if (rise < 0 && input(reached))
                            rise = t;
                    }
                    seen[shown][c][dir] = {drop, rise};
                    // One tick of 25 ms after the plant step that gave the
                    // command; the input is written at the step after the
                    // frame is drawn.
                    QVERIFY2(drop * 25 >= 50 && drop * 25 <= 100,
                             qPrintable(QStringLiteral("C%1 %2 shown=%3: leaving switch dropped "
                                                       "after %4 ms")
                                            .arg(c + 1)
                                            .arg(extend ? "out" : "back")
                                            .arg(shown)
                                            .arg(drop * 25)));
                    QVERIFY2(rise * 25 >= 500 && rise * 25 <= 550,
                             qPrintable(QStringLiteral("C%1 %2 shown=%3: reached switch rose "
                                                       "after %4 ms")
                                            .arg(c + 1)
                                            .arg(extend ? "out" : "back")
                                            .arg(shown)
                                            .arg(rise * 25)));
                }
            }
        }
        for (int c = 0; c < TfrmField::CylinderCount; ++c)
            for (int dir = 0; dir < 2; ++dir)
                QCOMPARE(seen[1][c][dir], seen[0][c][dir]);
    }

    // Motors keep no state beyond their sprites: the sprite's Active and
    // PlayReverseOrder are the motor's running state and direction.
    void motorStateIsTheSprite() {
        TfrmField field;
        global::PowerOn = true;
        global::OutputImage[8] = 0x01; // M1 reverse
        field.UpdatePlant();
        QVERIFY(field.sprM1->Active());
        QVERIFY(field.sprM1->PlayReverseOrder());
        field.sprM1->SetActive(false); // someone stops the animation
        global::OutputImage[8] = 0x02; // forward now
        field.UpdatePlant();
        QCOMPARE(field.Motor(1), TfrmField::MotorState::Forward);
        QVERIFY(!field.sprM1->PlayReverseOrder());
    }

    void layout() {
        TfrmField field;
        QCOMPARE(field.windowTitle(), QStringLiteral("Field"));
        QCOMPARE(field.size(), QSize(786, 233));
        QCOMPARE(field.palette().color(QPalette::Window), QColor(Qt::white));
        QCOMPARE(field.sprM4->geometry(), QRect(304, 8, 48, 50));
        QCOMPARE(field.sprM4->Interval(), 30u);
        QCOMPARE(field.sprM1->Interval(), 75u);
        QCOMPARE(field.sprM1->Bitmaps().Count(), 8);
        QVERIFY(!field.sprM1->Active());
        QCOMPARE(field.sprCyl4->geometry(), QRect(664, 8, 16, 96));
        QCOMPARE(field.sprCyl6->geometry(), QRect(680, 104, 96, 16));
        QCOMPARE(field.sprCyl6->Bitmaps().Names().first(), QStringLiteral("cylinder_left_00"));
        QCOMPARE(field.sprCyl7->Bitmaps().Names().last(), QStringLiteral("cylinder_up_10"));
        QCOMPARE(field.sprCyl1->Bitmaps().Count(), 11);
        QVERIFY(field.sprCyl1->Active() && !field.sprCyl1->PlayLoop() &&
                field.sprCyl1->PlayReverseOrder() && field.sprCyl1->LimitSwitchRev() &&
                !field.sprCyl1->LimitSwitchFwd());
        auto* lsw = field.findChild<platform::Shape*>(QStringLiteral("shpCyl6fwdLsw"));
        QVERIFY(lsw);
        QCOMPARE(lsw->geometry(), QRect(720, 124, 5, 9));
        QCOMPARE(lsw->brushColor(), platform::clGray);
        QCOMPARE(field.findChildren<platform::Shape*>().size(), 14);
        auto* lab = field.findChild<QLabel*>(QStringLiteral("labC7"));
        QVERIFY(lab);
        QCOMPARE(lab->geometry(), QRect(684, 200, 25, 17));
        QCOMPARE(lab->palette().color(QPalette::Window), platform::toQColor(platform::clTeal));
        QCOMPARE(field.findChildren<QLabel*>().size(), 13);
        QWidget* body = field.findChild<QWidget*>(QStringLiteral("imgM3"));
        QVERIFY(body);
        QCOMPARE(body->geometry(), QRect(44, 173, 70, 50));
    }
};

QTEST_MAIN(TestBasicField)
#include "tst_basicfield.moc"
