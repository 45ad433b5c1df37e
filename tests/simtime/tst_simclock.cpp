// The simulated clock driven by hand: the pacing of each speed, pause and
// single tick, and the order of scan ticks and frame timers, which is the
// same at every speed and with pauses and single ticks in between.

#include "simclock.h"

#include <QTest>

using simtime::FrameTimers;
using simtime::SimClock;

namespace {

// A clock with two frame timers of 50 ms (one started at the first tick,
// one at the third) and one of 150 ms, logging "T<ms>" for each tick and
// "<name>@<ms>" for each frame step.
struct Rig {
    SimClock clock;
    FrameTimers timers;
    QStringList log;
    const char a = 'a', b = 'b', c = 'c';
    Rig() {
        clock.onTick = [this] {
            log << QStringLiteral("T%1").arg(clock.nowMs());
            if (clock.ticks() == 1) {
                timers.start(&a, 50, clock.nowMs());
                timers.start(&c, 150, clock.nowMs());
            }
            if (clock.ticks() == 3)
                timers.start(&b, 50, clock.nowMs());
            // The 150 ms timer stops itself after its second step.
            if (clock.ticks() == 15)
                timers.stop(&c);
        };
        clock.onFrames = [this](std::int64_t, std::int64_t to) {
            timers.advance(to, [this](FrameTimers::Key k, std::int64_t when) {
                log << QStringLiteral("%1@%2")
                           .arg(QChar::fromLatin1(*static_cast<const char*>(k)))
                           .arg(when);
            });
        };
    }
    // Wakes the clock until `ticks` ticks have run.
    void runTo(std::int64_t ticks) {
        while (clock.ticks() < ticks) {
            const std::int64_t before = clock.ticks();
            if (clock.paused())
                clock.singleTick();
            else
                clock.wake();
            QVERIFY(clock.ticks() > before);
        }
    }
};

} // namespace

class TestSimClock : public QObject {
    Q_OBJECT
private slots:
    void pacing_data() {
        QTest::addColumn<QString>("speed");
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<int>("ticks");
        QTest::newRow("1/10: a tick every 250 ms") << "1/10" << 250 << 1;
        QTest::newRow("1/4: every 100 ms") << "1/4" << 100 << 1;
        QTest::newRow("1/2: every 50 ms") << "1/2" << 50 << 1;
        QTest::newRow("1: every 25 ms") << "1" << 25 << 1;
        QTest::newRow("2: two every 25 ms") << "2" << 25 << 2;
        QTest::newRow("5: five") << "5" << 25 << 5;
        QTest::newRow("10: ten") << "10" << 25 << 10;
        QTest::newRow("max: whenever idle") << "as fast as possible" << 0 << 1;
    }
    void pacing() {
        QFETCH(QString, speed);
        QFETCH(int, intervalMs);
        QFETCH(int, ticks);
        SimClock clock;
        clock.setSpeedIndex(SimClock::indexOf(speed.toStdString()));
        QCOMPARE(QString::fromUtf8(clock.speed().label.data(), clock.speed().label.size()), speed);
        QCOMPARE(clock.wakeIntervalMs(), intervalMs);
        QCOMPARE(clock.ticksPerWake(), ticks);
        QCOMPARE(clock.wake(), ticks);
        QCOMPARE(clock.nowMs(), ticks * SimClock::TickMs);
        // Simulated time per wall time is the speed.
        if (intervalMs > 0)
            QCOMPARE(double(clock.nowMs()) / intervalMs,
                     double(clock.speed().num) / clock.speed().den);
    }

    void speedStepsStopAtTheEnds() {
        SimClock clock;
        QCOMPARE(clock.speedIndex(), SimClock::NormalSpeed);
        for (int i = 0; i < 20; ++i)
            clock.slower();
        QCOMPARE(clock.speedText(), std::string("x1/10"));
        for (int i = 0; i < 20; ++i)
            clock.faster();
        QVERIFY(clock.asFastAsPossible());
        QCOMPARE(clock.speedText(), std::string("max"));
    }

    void pauseStopsTimeAndSingleTickRunsOne() {
        SimClock clock;
        int ticks = 0, frames = 0;
        std::int64_t framesFrom = -1, framesTo = -1;
        clock.onTick = [&] { ++ticks; };
        clock.onFrames = [&](std::int64_t from, std::int64_t to) {
            ++frames;
            framesFrom = from;
            framesTo = to;
        };
        clock.setSpeedIndex(SimClock::indexOf("10"));
        clock.setPaused(true);
        QCOMPARE(clock.wake(), 0);
        QCOMPARE(clock.nowMs(), 0);
        QCOMPARE(clock.speedText(), std::string("paused"));
        clock.singleTick();
        QCOMPARE(ticks, 1);
        QCOMPARE(frames, 1);
        QCOMPARE(clock.nowMs(), 25);
        QCOMPARE(framesFrom, 25);
        QCOMPARE(framesTo, 50);
        QVERIFY(clock.paused());
        QCOMPARE(clock.timeText(), std::string("t = 0.025 s"));
        clock.setPaused(false);
        QCOMPARE(clock.wake(), 10);
        QCOMPARE(clock.nowMs(), 275);
        QCOMPARE(clock.timeText(), std::string("t = 0.2 s"));
    }

    void orderOfTicksAndFrames_data() {
        QTest::addColumn<QString>("speed");
        QTest::addColumn<bool>("pauseAndStep");
        for (const auto& s : simtime::Speeds) {
            const QString label = QString::fromUtf8(s.label.data(), s.label.size());
            QTest::newRow(qPrintable(label)) << label << false;
            QTest::newRow(qPrintable(label + QStringLiteral(", paused and stepped")))
                << label << true;
        }
    }
    void orderOfTicksAndFrames() {
        QFETCH(QString, speed);
        QFETCH(bool, pauseAndStep);
        Rig reference;
        reference.runTo(8);
        // Tick at T, then the frame steps of (T, T + 25]: a step due with a
        // tick comes before it; timers keep their phase from their start.
        const QStringList expected{"T25",   "T50",  "a@75",  "T75",   "T100",  "a@125",
                                   "b@125", "T125", "T150",  "a@175", "c@175", "b@175",
                                   "T175",  "T200", "a@225", "b@225"};
        QCOMPARE(reference.log, expected);
        reference.runTo(40);

        Rig run;
        run.clock.setSpeedIndex(SimClock::indexOf(speed.toStdString()));
        if (pauseAndStep) {
            run.runTo(5);
            run.clock.setPaused(true);
            QCOMPARE(run.clock.wake(), 0);
            run.runTo(9); // single ticks
            run.clock.setPaused(false);
        }
        run.runTo(40);
        // A wake-up of several ticks may run past 40; compare the first 40.
        QStringList head;
        for (const QString& e : std::as_const(run.log)) {
            if (e == QStringLiteral("T1025"))
                break;
            head << e;
        }
        QCOMPARE(head, reference.log);
    }

    void frameTimersTiesInStartOrderAndStopFromInsideAStep() {
        FrameTimers t;
        const char x = 'x', y = 'y';
        t.start(&y, 20, 0);
        t.start(&x, 10, 0);
        t.start(&y, 30, 5); // already running: unchanged
        QStringList log;
        t.advance(40, [&](FrameTimers::Key k, std::int64_t when) {
            log << QStringLiteral("%1@%2")
                       .arg(QChar::fromLatin1(*static_cast<const char*>(k)))
                       .arg(when);
            if (k == &x && when == 20)
                t.stop(&x);
        });
        QCOMPARE(log, (QStringList{"x@10", "y@20", "x@20", "y@40"}));
        QVERIFY(!t.running(&x));
        t.start(&x, 0, 40); // an interval of 0 never fires
        QVERIFY(!t.running(&x));
    }
};

QTEST_GUILESS_MAIN(TestSimClock)
#include "tst_simclock.moc"
