// The spraying line's plant step: golden traces against a reference written
// from the plant's rules (levels, chain path, workpieces, barriers and the
// order of random draws), hand-counted barrier windows for each workpiece
// size, the edge cases of pumps, stations, power and overloads, and the
// view as it is painted.

#include "field.h"
#include "fieldsprite.h"
#include "global.h"
#include "linerig.h"
#include "msgbox.h"
#include "radiogroup.h"

#include <QTest>

using namespace linetest;

namespace {

bool inBit(int byteNo, int bitNo) {
    return (global::InputImage[std::size_t(byteNo)] >> bitNo) & 1;
}

void setOut(int byteNo, int bitNo, bool on = true) {
    auto& b = global::OutputImage[std::size_t(byteNo)];
    b = std::uint8_t(on ? b | (1 << bitNo) : b & ~(1 << bitNo));
}

QColor pixelAt(QWidget& w, QPoint p) {
    return w.grab().toImage().pixelColor(p);
}

} // namespace

class TestSprayingField : public QObject {
    Q_OBJECT

private slots:
    void init() { global::Reset(); }

    void startState() {
        TfrmField f;
        QCOMPARE(f.windowTitle(), QStringLiteral("Field"));
        QCOMPARE(f.size(), QSize(786, 233));
        QCOMPARE(f.Tank1Level(), 0);
        QCOMPARE(f.Tank2Level(), 0);
        QCOMPARE(f.FormingLineItem(), 4);
        QCOMPARE(QRect(f.PathLeft, f.PathTop, f.PathWidth, f.PathHeight), QRect(460, 56, 360, 125));
        QCOMPARE(f.PathRight, 820);
        QCOMPARE(f.PathBottom, 181);
        const QPoint starts[] = {{820, 56},  {659, 56},  {498, 56},
                                 {460, 179}, {619, 181}, {780, 181}};
        for (int i = 0; i < TfrmField::CarrierCount; ++i) {
            QCOMPARE(f.PartPos(i), starts[i]);
            FieldSprite* c = f.Carrier(i);
            QCOMPARE(c->BitmapIndex(), 0);
            QCOMPARE(c->geometry(), QRect(starts[i].x() - 4, starts[i].y() - 4, 9, 9));
            QCOMPARE(c->Bitmaps().Count(), 4);
        }
        // The carriers lie under every other child of the window.
        const QObjectList kids = f.children();
        QList<QWidget*> widgets;
        for (QObject* o : kids)
            if (auto* w = qobject_cast<QWidget*>(o))
                widgets << w;
        for (int i = 0; i < TfrmField::CarrierCount; ++i)
            QVERIFY(widgets.indexOf(f.Carrier(i)) < TfrmField::CarrierCount);
        for (FieldSprite* s : {f.sprFlowA, f.sprFlowB, f.sprFlowC}) {
            QVERIFY(s->Active());
            QVERIFY(!s->Visible());
            QCOMPARE(s->Interval(), 150u);
        }
        for (FieldSprite* s : {f.sprNozzle1a, f.sprNozzle1b, f.sprNozzle2a, f.sprNozzle2b})
            QVERIFY(!s->Active() && !s->Visible());
        QVERIFY(!f.sprFanM5->Active() && f.sprFanM5->Visible());
        QCOMPARE(f.sprFanM6->Interval(), 50u);
        QVERIFY(!f.dSprite2->Visible());
    }

    // The field and the reference step side by side; the first differing
    // tick is reported with both states.
    void goldenTraces_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("ticks");
        // AB12: .0 M1 .1 M2 .2 M3 .3 M4 .4 M5 .5 M6 .6 M7; AB13: .0 A .1 B .2/.3 nozzles.
        QTest::newRow("tank 1 fills from empty with both valves to the maximum switch")
            << "0:AB13=03 P=1" << 1100;
        QTest::newRow("transfer to tank 2 until tank 1 is down to its last units")
            << "0:T1=10000 AB12=02 P=1" << 560;
        QTest::newRow("tank 2 fills past refill and maximum, surplus lost")
            << "0:T1=10000 T2=16000 AB12=02 AB13=03 P=1" << 1200;
        QTest::newRow("long parts through both stations, spraying")
            << "0:I=1 T2=5000 AB12=48 AB13=0c P=1" << 1300;
        QTest::newRow("medium parts") << "0:I=2 AB12=40 P=1" << 1300;
        QTest::newRow("short parts") << "0:I=3 AB12=40 P=1" << 1300;
        QTest::newRow("random parts, and the draws of the level switches")
            << "0:I=4 T1=8700 T2=17350 AB12=40 P=1" << 2000;
        QTest::newRow("none: empty hooks never trip a barrier")
            << "0:I=1 AB12=40 P=1;300:I=0" << 1300;
        QTest::newRow("an item outside the list keeps the frames")
            << "0:I=3 AB12=40 P=1;200:I=-1" << 1300;
        QTest::newRow("conveyor overload and power off stop the chain, barriers still report")
            << "0:I=1 AB12=40 P=1;170:EB0=80;260:EB0=00;300:P=0;360:P=1" << 700;
    }
    void goldenTraces() {
        QFETCH(QString, script);
        QFETCH(int, ticks);
        TfrmField f;
        const TraceResult r = runTrace(f, script, ticks, 20261213);
        if (r.firstDiff >= 0)
            QFAIL(qPrintable(QStringLiteral("tick %1 differs:\n  field     %2\n  reference %3")
                                 .arg(r.firstDiff)
                                 .arg(r.field, r.reference)));
    }

    // Each deviation of the rules shows up in a trace, at the tick where it
    // first matters.
    void tracesCatchFaults_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("firstDiff");
        // Step 256 (tick 255): a long part's right edge lies on ray 1.
        QTest::newRow("ray edge exclusive")
            << "0:I=1 AB12=40 P=1" << int(Fault::RayEdgeExclusive) << 255;
        QTest::newRow("transfer at 20") << "0:T1=20 AB12=02 P=1" << int(Fault::TransferFrom20) << 0;
        QTest::newRow("tank 2 switches swapped")
            << "0:T2=1000 P=1" << int(Fault::SwitchesSwapped) << 0;
    }
    void tracesCatchFaults() {
        QFETCH(QString, script);
        QFETCH(int, fault);
        QFETCH(int, firstDiff);
        TfrmField f;
        const TraceResult r = runTrace(f, script, 400, 7, Fault(fault));
        QCOMPARE(r.firstDiff, firstDiff);
    }

    // Barrier windows counted by hand: carrier 0 loads at the entry corner
    // on step 1 and is at x = 820 - n after step n (top edge), and at
    // x = 460 + (n - 485) on the bottom edge. A workpiece of width w is
    // centred on its point and trips a ray at x when its left edge <= x <=
    // its left edge + w.
    void barrierWindows_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<QList<int>>("windows"); // first, last step for E6.5 E6.6 E6.7 E7.0
        QTest::newRow("long 96") << 1 << QList<int>{160, 256, 208, 304, 537, 633, 585, 681};
        QTest::newRow("medium 48") << 2 << QList<int>{184, 232, 232, 280, 561, 609, 609, 657};
        QTest::newRow("short 32") << 3 << QList<int>{192, 224, 240, 272, 569, 601, 617, 649};
    }
    void barrierWindows() {
        QFETCH(int, item);
        QFETCH(QList<int>, windows);
        TfrmField f;
        f.SetFormingLineItem(item);
        global::PowerOn = true;
        global::OutputImage[12] = 0x40;
        const std::pair<int, int> bits[] = {{6, 5}, {6, 6}, {6, 7}, {7, 0}};
        // Carrier 5 loads at step 166 and reaches ray 1 at step 326: check
        // the first carrier alone on the top edge, and on the bottom edge
        // only before the next part arrives there.
        for (int step = 1; step <= 700; ++step) {
            f.UpdatePlant();
            for (int b = 0; b < 4; ++b) {
                const int first = windows[2 * b], last = windows[2 * b + 1];
                if (b < 2 && step > 320)
                    continue;
                const bool expected = step >= first && step <= last;
                if (inBit(bits[b].first, bits[b].second) != expected)
                    QFAIL(qPrintable(QStringLiteral("step %1: E%2.%3 is %4")
                                         .arg(step)
                                         .arg(bits[b].first)
                                         .arg(bits[b].second)
                                         .arg(!expected)));
            }
        }
    }

    void edgeCases_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("t1");
        QTest::addColumn<int>("t2");
        QTest::addColumn<QString>("shown"); // expected visible/active sprites
        // AB12 / AB13 / EB0 / power / t1 / t2 before one step.
        QTest::newRow("pump at 20 moves nothing") << "12.1 T1=20" << 20 << 0 << "";
        QTest::newRow("pump at 21 moves 20, leaving 1") << "12.1 T1=21" << 1 << 20 << "C";
        QTest::newRow("tank 2 at 29990 takes 10, tank 1 still loses 20")
            << "12.1 T1=500 T2=29990" << 480 << 30000 << "C";
        QTest::newRow("last unit goes to station 1 only")
            << "12.3 13.2 13.3 T2=1" << 0 << 0 << "N1";
        QTest::newRow("station needs pump M4") << "13.2 13.3 T2=50" << 0 << 50 << "";
        QTest::newRow("station stopped by M4 overload")
            << "12.3 13.2 13.3 E0.4 T2=50" << 0 << 50 << "";
        QTest::newRow("both stations take one each")
            << "12.3 13.2 13.3 T2=50" << 0 << 48 << "N1 N2";
        QTest::newRow("valves ignore overloads, tank 1 stays at 10000")
            << "13.0 13.1 E0.1 E0.2 E0.3 E0.4 E0.5 E0.6 E0.7 T1=10000" << 10000 << 0 << "A B";
        QTest::newRow("power off: nothing runs or flows")
            << "12.0 12.1 12.2 12.3 12.4 12.5 13.0 13.1 13.2 13.3 P0 T1=5000 T2=5000" << 5000
            << 5000 << "";
        QTest::newRow("everything runs")
            << "12.0 12.1 12.2 12.3 12.4 12.5 13.0 13.1 13.2 13.3 T1=5000 T2=5000" << 4990 << 5018
            << "A B C N1 N2 M1 M3 F5 F6";
        QTest::newRow("overloads stop mixers and fans")
            << "12.0 12.2 12.4 12.5 E0.1 E0.3 E0.5 E0.6" << 0 << 0 << "";
    }
    void edgeCases() {
        QFETCH(QString, setup);
        QFETCH(int, t1);
        QFETCH(int, t2);
        QFETCH(QString, shown);
        TfrmField f;
        global::PowerOn = true;
        for (const QString& item : setup.split(u' ')) {
            if (item == u"P0")
                global::PowerOn = false;
            else if (item.startsWith(u"T1="))
                f.SetTank1Level(item.mid(3).toInt());
            else if (item.startsWith(u"T2="))
                f.SetTank2Level(item.mid(3).toInt());
            else if (item.startsWith(u"E0."))
                global::SetInputBit(0, item.mid(3).toInt());
            else
                setOut(item.section(u'.', 0, 0).toInt(), item.section(u'.', 1).toInt());
        }
        f.UpdatePlant();
        QCOMPARE(f.Tank1Level(), t1);
        QCOMPARE(f.Tank2Level(), t2);
        QStringList on;
        const std::pair<const char*, bool> states[] = {
            {"A", f.sprFlowA->Visible()},
            {"B", f.sprFlowB->Visible()},
            {"C", f.sprFlowC->Visible()},
            {"N1", f.sprNozzle1a->Visible() && f.sprNozzle1a->Active() &&
                       f.sprNozzle1b->Visible() && f.sprNozzle1b->Active()},
            {"N2", f.sprNozzle2a->Visible() && f.sprNozzle2a->Active() &&
                       f.sprNozzle2b->Visible() && f.sprNozzle2b->Active()},
            {"M1", f.Mixer1Running()},
            {"M3", f.Mixer3Running()},
            {"F5", f.sprFanM5->Active()},
            {"F6", f.sprFanM6->Active()},
        };
        for (const auto& [name, state] : states)
            if (state)
                on << QString::fromLatin1(name);
        QCOMPARE(on.join(u' '), shown);
        // Half-lit stations never happen.
        QCOMPARE(f.sprNozzle1a->Visible(), f.sprNozzle1b->Visible());
        QCOMPARE(f.sprNozzle2a->Visible(), f.sprNozzle2b->Visible());
    }

    // A switch is on when level + r > threshold with r in 0..199: always
    // above the threshold, never at threshold - 199 or below, and in
    // between on with probability (level - threshold + 199) / 200.
    void switchBand_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::newRow("8801 always") << 8801 << 1.0 << 1.0;
        QTest::newRow("10000 always") << 10000 << 1.0 << 1.0;
        QTest::newRow("8601 never") << 8601 << 0.0 << 0.0;
        QTest::newRow("8650 about a quarter") << 8650 << 0.21 << 0.29;
        QTest::newRow("8800 almost always") << 8800 << 0.97 << 1.0;
    }
    void switchBand() {
        QFETCH(int, level);
        QFETCH(double, low);
        QFETCH(double, high);
        TfrmField f;
        f.Random().Seed(99);
        f.SetTank1Level(level);
        int on = 0;
        const int steps = 4000;
        for (int i = 0; i < steps; ++i) {
            f.UpdatePlant();
            on += inBit(6, 1);
        }
        const double share = double(on) / steps;
        QVERIFY2(share >= low && share <= high, qPrintable(QString::number(share)));
    }

    void fiveDrawsPerStep() {
        TfrmField f;
        const std::uint64_t before = f.Random().Draws();
        f.UpdatePlant();
        QCOMPARE(f.Random().Draws() - before, 5u);
        // With "random" and the conveyor running, carrier 0 at the corner
        // adds one draw before them.
        global::PowerOn = true;
        global::OutputImage[12] = 0x40;
        const std::uint64_t again = f.Random().Draws();
        f.UpdatePlant();
        QCOMPARE(f.Random().Draws() - again, 6u);
    }

    void levelsClamped() {
        TfrmField f;
        f.SetTank1Level(-5);
        QCOMPARE(f.Tank1Level(), 0);
        f.SetTank1Level(12000);
        QCOMPARE(f.Tank1Level(), 10000);
        f.SetTank2Level(40000);
        QCOMPARE(f.Tank2Level(), 30000);
    }

    // The view as painted: gauges grow from the bottom, indicators change
    // colour with their input, a mixer's picture follows its motor.
    void paintedView() {
        TfrmField f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        const QColor bar(123, 215, 185), back(223, 223, 223);
        QCOMPARE(pixelAt(f, {14, 214}), back);
        f.SetTank1Level(5000); // half of 57 rows: 28 rows from the bottom
        QCoreApplication::processEvents();
        QCOMPARE(pixelAt(f, {14, 216}), bar);
        QCOMPARE(pixelAt(f, {14, 189}), bar);
        QCOMPARE(pixelAt(f, {14, 187}), back);

        const QRect ind = f.IndicatorRect(TfrmField::shpTank1MinLevel);
        const QPoint inside = ind.center();
        QCOMPARE(pixelAt(f, inside), QColor(128, 128, 128));
        f.UpdatePlant(); // 5000 > 500: the minimum switch is made
        QCoreApplication::processEvents();
        QVERIFY(inBit(6, 0));
        QCOMPARE(pixelAt(f, inside), QColor(0, 255, 0));

        const QImage stopped = f.grab(QRect(32, 108, 55, 104)).toImage();
        global::PowerOn = true;
        global::OutputImage[12] = 0x01;
        f.UpdatePlant();
        QCoreApplication::processEvents();
        QVERIFY(f.grab(QRect(32, 108, 55, 104)).toImage() != stopped);

        // A carrier hides only what its drawn pixels cover: where its frame
        // has the frames' background, the field shows through, and the
        // chain over it stays drawn.
        FieldSprite* hook = f.Carrier(3);
        const QRect area = hook->geometry();
        const QImage with = f.grab(area).toImage();
        hook->hide();
        const QImage without = f.grab(area).toImage();
        hook->show();
        const QImage frame = hook->Bitmaps().Items(0).convertToFormat(QImage::Format_RGB32);
        int seeThrough = 0, hookShown = 0, chainOver = 0;
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x) {
                const bool background = frame.pixelColor(x, y) == QColor(Qt::white);
                const bool chain = without.pixelColor(x, y) != QColor(Qt::white);
                seeThrough += background;
                chainOver += chain && !background;
                hookShown += !chain && !background;
                QCOMPARE(with.pixelColor(x, y),
                         background || chain ? without.pixelColor(x, y) : frame.pixelColor(x, y));
            }
        QVERIFY(seeThrough > 0 && hookShown > 0 && chainOver > 0);
    }

    // The carriers pass behind the chain, the light rays, the dryer
    // housings and the white plate: a long board placed over one of them
    // shows in the window only where nothing of the decoration lies.
    void carriersBehindDecoration_data() {
        QTest::addColumn<QPoint>("centre");
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<QColor>("shown");
        const QColor silver(192, 192, 192), black(0, 0, 0), red(255, 0, 0);
        QTest::newRow("dryer 1 housing") << QPoint(460, 130) << QPoint(430, 130) << silver;
        QTest::newRow("dryer 2 housing") << QPoint(700, 181) << QPoint(690, 185) << silver;
        QTest::newRow("housing border") << QPoint(460, 84) << QPoint(430, 84) << black;
        QTest::newRow("chain, top edge") << QPoint(520, 56) << QPoint(520, 56) << black;
        QTest::newRow("chain, left edge") << QPoint(460, 70) << QPoint(461, 70) << black;
        QTest::newRow("ray 1") << QPoint(612, 56) << QPoint(612, 52) << red;
        QTest::newRow("ray 3") << QPoint(560, 181) << QPoint(560, 186) << red;
        QTest::newRow("white plate") << QPoint(820, 150) << QPoint(778, 150) << QColor(Qt::white);
    }
    void carriersBehindDecoration() {
        QFETCH(QPoint, centre);
        QFETCH(QPoint, pixel);
        QFETCH(QColor, shown);
        TfrmField f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        FieldSprite* board = f.Carrier(0);
        board->SetBitmapIndex(1); // "part01y", 96 x 16
        board->SetWidth(96);
        board->SetHeight(16);
        board->SetLeft(centre.x() - 48);
        board->SetTop(centre.y() - 8);
        QCoreApplication::processEvents();
        QVERIFY(board->geometry().contains(pixel));
        QCOMPARE(pixelAt(f, pixel), shown);
        // Without the layer over it the board itself would show there.
        auto* layer = f.findChild<QWidget*>(QStringLiteral("decorationLayer"));
        QVERIFY(layer);
        layer->hide();
        QCoreApplication::processEvents();
        QVERIFY(pixelAt(f, pixel) != shown);
    }

    // A link failure inside the plant step is shown after the step.
    void warningAfterTheStep() {
        struct FailingLink : PlcLinkOps {
            void OpenLink() override {}
            void CloseLink() override {}
            void ReadOutputs() override {}
            void WriteInputs() override {
                platform::messageBoxes().warning(QStringLiteral("lost"));
            }
        } link;
        platform::RecordingMessageBoxes boxes;
        global::SetLink(&link);
        TfrmField f;
        f.UpdatePlant();
        QCOMPARE(boxes.shown.size(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].text, QStringLiteral("lost"));
        global::SetLink(nullptr);
    }
};

QTEST_MAIN(TestSprayingField)
#include "tst_sprayingfield.moc"
