// The PLC inside the trainer on simulated time: the cycles each 25 ms tick
// runs, timers and the clock memory exact to the cycle, inputs written
// between ticks, and runaway programs stopped by the monitoring.

#include "cpu/lockstep.h"
#include "embeddedplc.h"
#include "workbenchrig.h"

#include <QTest>

using namespace wbtest;
using softplc::Mode;

class TestEmbeddedPlc : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // AB 8 after each cycle, stepping the PLC one cycle time at a time.
    static QList<int> outputsPerCycle(workbench::EmbeddedPlc& plc, int cycles) {
        QList<int> seen;
        const std::int64_t cycle = plc.plc().options().minCycleUs;
        for (int i = 0; i < cycles; ++i) {
            plc.runTicks(cycle);
            softplc::SoftPlc::LinkImage out;
            plc.plc().readOutputs(out);
            seen << out[8];
        }
        return seen;
    }

private slots:
    void cyclesPerTick_data() {
        QTest::addColumn<int>("cycleMs");
        QTest::addColumn<QList<int>>("perTick");
        QTest::newRow("10 ms") << 10 << QList<int>{2, 3, 2, 3, 2, 3};
        QTest::newRow("25 ms: one per tick") << 25 << QList<int>{1, 1, 1, 1, 1, 1};
        QTest::newRow("1 ms") << 1 << QList<int>{25, 25, 25, 25, 25, 25};
        QTest::newRow("40 ms: longer than a tick") << 40 << QList<int>{0, 1, 0, 1, 1, 0};
    }
    void cyclesPerTick() {
        QFETCH(int, cycleMs);
        QFETCH(QList<int>, perTick);
        const QString path = writeProgram(dir, QStringLiteral("echo.awl"),
                                          ob1("      L     EB     0\n      T     AB     8"));
        softplc::SoftPlc::Options o;
        o.minCycleUs = cycleMs * 1000;
        auto plc = runningPlc(path, o);
        QVERIFY(plc);
        QList<int> got;
        for (int i = 0; i < perTick.size(); ++i)
            got << plc->runTicks();
        QCOMPARE(got, perTick);
        QCOMPARE(plc->clock().nowUs(), std::int64_t(perTick.size()) * 25'000);
    }

    // A __SLEEP-free long cycle (its instructions' nominal time) delays the
    // next cycle instead of being followed by a burst.
    void longCycleDelaysTheNext() {
        softplc::SimulatedClock clock;
        softplc::LockStep steps(clock, 10'000);
        QList<std::int64_t> starts;
        const int ran = steps.advance(100'000, [&]() -> std::int64_t {
            starts << clock.nowUs();
            return starts.size() == 2 ? 35'000 : 1'000; // the second takes 35 ms
        });
        QCOMPARE(ran, 7);
        QCOMPARE(starts,
                 (QList<std::int64_t>{10'000, 20'000, 60'000, 70'000, 80'000, 90'000, 100'000}));
    }

    void inputsBetweenTicksTakenByTheNextTick() {
        const QString path = writeProgram(dir, QStringLiteral("echo.awl"),
                                          ob1("      L     EB     0\n      T     AB     8"));
        auto plc = runningPlc(path);
        QVERIFY(plc);
        plc->runTicks();
        const std::uint8_t in = 0x5A;
        plc->plc().writeInputs(0, std::span<const std::uint8_t>(&in, 1));
        softplc::SoftPlc::LinkImage out;
        plc->plc().readOutputs(out);
        QCOMPARE(out[8], 0); // nothing runs between ticks
        plc->runTicks();
        plc->plc().readOutputs(out);
        QCOMPARE(out[8], 0x5A);
    }

    // An on-delay of 100 ms started by the cycle at t runs out in the cycle
    // at t + 100 ms exactly, at every cycle time.
    void s5TimerExactToTheCycle_data() {
        QTest::addColumn<int>("cycleMs");
        QTest::newRow("10 ms") << 10;
        QTest::newRow("5 ms") << 5;
        QTest::newRow("25 ms") << 25;
    }
    void s5TimerExactToTheCycle() {
        QFETCH(int, cycleMs);
        const QString path = writeProgram(dir, QStringLiteral("timer.awl"),
                                          ob1("      U     E      0.0\n"
                                              "      L     S5T#100MS\n"
                                              "      SE    T      1\n"
                                              "      U     T      1\n"
                                              "      =     A      8.0"));
        softplc::SoftPlc::Options o;
        o.minCycleUs = cycleMs * 1000;
        auto plc = runningPlc(path, o);
        QVERIFY(plc);
        const std::uint8_t on = 1;
        plc->plc().writeInputs(0, std::span<const std::uint8_t>(&on, 1));
        const QList<int> seen = outputsPerCycle(*plc, 200 / cycleMs);
        // The first cycle starts the timer; 100 ms later the output is on.
        const int firstOn = int(seen.indexOf(1));
        QCOMPARE(firstOn, 100 / cycleMs);
    }

    // Each bit of the clock memory holds for exactly half its period, in
    // cycles of the cycle time.
    void clockMemoryExactToTheCycle_data() {
        QTest::addColumn<int>("bit");
        QTest::addColumn<int>("halfPeriodMs");
        QTest::newRow("0.1 s") << 0 << 50;
        QTest::newRow("0.5 s") << 3 << 250;
        QTest::newRow("1 s") << 5 << 500;
    }
    void clockMemoryExactToTheCycle() {
        QFETCH(int, bit);
        QFETCH(int, halfPeriodMs);
        const QString path = writeProgram(dir, QStringLiteral("clock.awl"),
                                          ob1("      L     MB   100\n      T     AB     8"));
        softplc::SoftPlc::Options o;
        o.clockMemoryByte = 100;
        auto plc = runningPlc(path, o);
        QVERIFY(plc);
        const QList<int> seen = outputsPerCycle(*plc, 400);
        QList<int> runs; // lengths of the runs of equal values, in cycles
        int run = 0, last = -1;
        for (int v : seen) {
            const int b = (v >> bit) & 1;
            if (b != last && last >= 0) {
                runs << run;
                run = 0;
            }
            last = b;
            ++run;
        }
        QVERIFY(runs.size() >= 3);
        runs.removeFirst(); // the first run started before the first cycle
        for (int r : runs)
            QCOMPARE(r, halfPeriodMs / 10);
    }

    // A program that never ends its cycle stops the CPU within the tick,
    // with the diagnostic, and the tick returns.
    void runawayStopsTheCpu_data() {
        QTest::addColumn<QByteArray>("program");
        QTest::addColumn<QString>("message");
        QTest::newRow("endless loop") << ob1("M1:   SPA   M1") << "cycle time";
        QTest::newRow("recursion") << QByteArray("FUNCTION FC 1 : VOID\nBEGIN\nNETWORK\n"
                                                 "      CALL  FC     1\nEND_FUNCTION\n") +
                                          ob1("      CALL  FC     1")
                                   << "call depth";
    }
    void runawayStopsTheCpu() {
        QFETCH(QByteArray, program);
        QFETCH(QString, message);
        auto plc = runningPlc(writeProgram(dir, QStringLiteral("runaway.awl"), program));
        QVERIFY(plc);
        QCOMPARE(plc->runTicks(), 1); // the cycle that met it, and no other
        const auto snap = plc->plc().snapshot();
        QCOMPARE(snap.mode, Mode::Stop);
        QVERIFY(snap.fault);
        QVERIFY2(plc->plc().entries().first().text.contains(message),
                 qPrintable(plc->plc().entries().first().text));
        // Later ticks run nothing until the key is turned again.
        QCOMPARE(plc->runTicks(), 0);
    }
};

QTEST_MAIN(TestEmbeddedPlc)
#include "tst_embeddedplc.moc"
