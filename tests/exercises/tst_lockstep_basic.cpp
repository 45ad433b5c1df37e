// The lock-step runner against the live coupling on the basic trainer with
// its sample program: the same operator actions at the same ticks give the
// same input and output images, motors and cylinders at every tick, with a
// cycle time of 25 ms (one cycle per tick, as the live test coupling runs
// it).

#include "animationclock.h"
#include "cabinet.h"
#include "field.h"
#include "livecoupling.h"
#include "lockstep.h"
#include "msgbox.h"
#include "swboard.h"

#include <QCheckBox>
#include <QTest>

using namespace livetest;

namespace {

QString program() {
    return QStringLiteral(TRENVIK_SOURCE_DIR "/examples/basic_trainer.awl");
}

QString plantText(const std::function<std::int64_t(const QString&)>& q) {
    QString s = QStringLiteral("M=");
    for (int m = 1; m <= 6; ++m)
        s += q(QStringLiteral("M%1.forward").arg(m))   ? u'F'
             : q(QStringLiteral("M%1.reverse").arg(m)) ? u'R'
                                                       : u'.';
    s += QStringLiteral(" C=");
    for (int c = 1; c <= 7; ++c)
        s += QString::number(q(QStringLiteral("C%1.position").arg(c))) + u',';
    return s;
}

// Power, M1 forward, an overload trip and its acknowledgement, M4, then
// automatic mode with a cycle of type 1 and a cycle of type 2.
Script script() {
    Script s;
    auto click = [&](int t, const char* id, int hold = 1) {
        s.emplace(t, QStringLiteral("press %1").arg(QLatin1String(id)));
        s.emplace(t + hold, QStringLiteral("release %1").arg(QLatin1String(id)));
    };
    click(2, "btnPowerOn");
    click(5, "btnE2_2");
    s.emplace(20, QStringLiteral("relay 1"));
    s.emplace(60, QStringLiteral("relay 1"));
    click(65, "btnE1_5");
    click(70, "btnE3_1", 3);
    click(90, "btnE2_1");
    s.emplace(95, QStringLiteral("select selE1_0 1"));
    click(97, "btnE1_2");
    click(100, "btnE1_3");
    click(103, "btnE1_4");
    s.emplace(300, QStringLiteral("select selE1_1 1"));
    click(302, "btnE1_3");
    click(305, "btnE1_4");
    return s;
}

} // namespace

class TestLockStepBasic : public QObject {
    Q_OBJECT

    std::vector<TickState> runLive(const Script& sc, int ticks) {
        // Owned by the frame from Attach on, as in the trainer.
        auto* sb = new TfrmSwitchboard();
        auto* field = new TfrmField();
        TfrmCabinet* cab = nullptr;
        std::unique_ptr<exercises::AnimationClock> anim;
        LiveRun live;
        live.program = program();
        live.clockMemoryByte = 100;
        live.build = [&](TrainerWindows& w, TfrmMain* main) {
            cab = new TfrmCabinet(main);
            w.switchboardWindow = sb;
            w.switchboard = sb;
            w.fieldWindow = field;
            w.field = field;
            w.cabinet = cab;
            anim = std::make_unique<exercises::AnimationClock>(field->Sprites());
        };
        live.afterScan = [&] {
            anim->sync();
            anim->advance(25);
        };
        live.act = [&](const QString& a) {
            const QStringList p = a.split(u' ');
            if (p[0] == u"relay") {
                cab->Relay(p[1].toInt())->click();
                return;
            }
            QWidget* w = sb->findChild<QWidget*>(p[1]);
            QVERIFY(w);
            if (p[0] == u"press")
                mouse(w, QEvent::MouseButtonPress);
            else if (p[0] == u"release")
                mouse(w, QEvent::MouseButtonRelease);
            else {
                mouse(w, QEvent::MouseButtonPress, 2);
                mouse(w, QEvent::MouseButtonRelease, 2);
            }
        };
        live.observe = [&] {
            return plantText([&](const QString& n) -> std::int64_t {
                const int i = n.mid(1, n.indexOf(u'.') - 1).toInt();
                if (n.startsWith(u'C'))
                    return field->CylinderPosition(i);
                const auto m = field->Motor(i);
                return n.endsWith(u"forward") ? m == TfrmField::MotorState::Forward
                                              : m == TfrmField::MotorState::Reverse;
            });
        };
        QString why;
        auto states = live.run(sc, ticks, &why);
        [&] { QVERIFY2(why.isEmpty(), qPrintable(why)); }();
        // The frame took the windows it was given and has deleted them.
        return states;
    }

    std::vector<TickState> runLockStep(const Script& sc, int ticks, std::int64_t cycleUs) {
        std::vector<TickState> out;
        exercises::LockStepRunner r(cycleUs);
        QString why;
        if (!r.load(program(), 100, &why)) {
            qWarning("%s", qPrintable(why));
            return out;
        }
        for (int t = 1; t <= ticks; ++t) {
            auto range = sc.equal_range(t);
            for (auto it = range.first; it != range.second; ++it) {
                const QStringList p = it->second.split(u' ');
                if (p[0] == u"relay")
                    r.plant().relay(p[1].toInt())->click();
                else if (p[0] == u"press")
                    r.pressControl(p[1]);
                else if (p[0] == u"release")
                    r.releaseControl(p[1]);
                else
                    r.selectPosition(p[1], p[2].toInt());
            }
            r.tick();
            out.push_back({global::InputImage, global::OutputImage,
                           plantText([&](const QString& n) { return r.plant().quantity(n); })});
        }
        return out;
    }

private slots:
    void init() { global::Reset(); }

    // Tick for tick the same as the live trainer with the simulated PLC.
    void sameAsLiveCoupling() {
        platform::RecordingMessageBoxes boxes;
        const int ticks = 900;
        const auto live = runLive(script(), ticks);
        global::Reset();
        const auto lock = runLockStep(script(), ticks, 25'000);
        QCOMPARE(int(live.size()), ticks);
        QCOMPARE(int(lock.size()), ticks);
        for (int t = 0; t < ticks; ++t)
            if (!(live[std::size_t(t)] == lock[std::size_t(t)]))
                QFAIL(qPrintable(
                    QStringLiteral("tick %1 differs:\n live %2\n lock %3")
                        .arg(t + 1)
                        .arg(describe(live[std::size_t(t)]), describe(lock[std::size_t(t)]))));
        // The script did something: the type 2 cycle moved C4..C7 and M1 ran.
        QSet<QString> plants;
        for (const auto& s : lock)
            plants << s.plant;
        QVERIFY(plants.size() > 50);
        QVERIFY(boxes.shown.isEmpty());
    }

    // The CPU runs its cycles for each tick's 25 ms of simulated time: one
    // second is 1000 / cycle time cycles, whatever the cycle time.
    void cycleTime_data() {
        QTest::addColumn<int>("cycleMs");
        QTest::addColumn<int>("cycles");
        QTest::newRow("10 ms (default)") << 10 << 100;
        QTest::newRow("25 ms") << 25 << 40;
        QTest::newRow("7 ms") << 7 << 142;
        QTest::newRow("100 ms") << 100 << 10;
    }
    void cycleTime() {
        QFETCH(int, cycleMs);
        QFETCH(int, cycles);
        exercises::LockStepRunner r(std::int64_t(cycleMs) * 1000);
        QString why;
        QVERIFY2(r.load(program(), 100, &why), qPrintable(why));
        for (int t = 0; t < 40; ++t)
            r.tick();
        QCOMPARE(r.nowMs(), 1000);
        QCOMPARE(int(r.cpu().plc().snapshot().stats.cycles), cycles);
    }

    // Runs are repeatable: two runs of the runner at 10 ms agree exactly.
    void repeatable() {
        const auto a = runLockStep(script(), 600, 10'000);
        global::Reset();
        const auto b = runLockStep(script(), 600, 10'000);
        QVERIFY(a == b);
    }
};

QTEST_MAIN(TestLockStepBasic)
#include "tst_lockstep_basic.moc"
