// The lock-step runner against the live coupling on the spraying line with
// its sample program: the same operator actions at the same ticks give the
// same input and output images, tank levels and mixers at every tick, with a
// cycle time of 25 ms (one cycle per tick, as the live test coupling runs
// it).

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
    return QStringLiteral(TRENVIK_SOURCE_DIR "/examples/spraying_line.awl");
}

QString plantText(const std::function<std::int64_t(const QString&)>& q) {
    return QStringLiteral("T1=%1 T2=%2 mixers=%3%4")
        .arg(q(QStringLiteral("tank1.level")))
        .arg(q(QStringLiteral("tank2.level")))
        .arg(q(QStringLiteral("mixer1.running")))
        .arg(q(QStringLiteral("mixer2.running")));
}

constexpr std::uint64_t Seed = 20240611;

// Power; a mixing batch in automatic mode with automatic filling after it;
// manual spraying with the conveyor, pump 2 and both nozzles; an overload
// of the conveyor and its acknowledgement.
Script script() {
    Script s;
    auto click = [&](int t, const char* id, int hold = 1) {
        s.emplace(t, QStringLiteral("press %1").arg(QLatin1String(id)));
        s.emplace(t + hold, QStringLiteral("release %1").arg(QLatin1String(id)));
    };
    click(2, "btnPowerOn");
    s.emplace(4, QStringLiteral("select selE2_0 1"));
    s.emplace(5, QStringLiteral("select selE3_0 1"));
    click(6, "btnE2_1");
    click(10, "btnE3_1");
    click(12, "btnE4_6");
    click(14, "btnE4_0");
    click(16, "btnE5_5", 200);
    click(300, "btnE5_6", 300);
    s.emplace(900, QStringLiteral("relay 7"));
    click(950, "btnE1_7");
    s.emplace(1000, QStringLiteral("relay 7"));
    click(1050, "btnE1_7");
    click(1100, "btnE4_6");
    return s;
}

} // namespace

class TestLockStepSpraying : public QObject {
    Q_OBJECT

    std::vector<TickState> runLive(const Script& sc, int ticks) {
        // Owned by the frame from Attach on, as in the trainer.
        auto* sb = new TfrmSwitchboard();
        auto* field = new TfrmField();
        TfrmCabinet* cab = nullptr;
        LiveRun live;
        live.program = program();
        field->Random().Seed(Seed);
        field->SetFormingLineItem(1);
        live.build = [&](TrainerWindows& w, TfrmMain* main) {
            cab = new TfrmCabinet(main);
            w.switchboardWindow = sb;
            w.switchboard = sb;
            w.fieldWindow = field;
            w.field = field;
            w.cabinet = cab;
        };
        live.afterScan = [] {};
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
                if (n == u"tank1.level")
                    return field->Tank1Level();
                if (n == u"tank2.level")
                    return field->Tank2Level();
                return n == u"mixer1.running" ? field->Mixer1Running() : field->Mixer3Running();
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
        exercises::Scenario sc1;
        sc1.formingLine = 1;
        r.plant().prepare(sc1, Seed);
        if (!r.load(program(), -1, &why)) {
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
        const int ticks = 1400;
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
        // The script did something: the tanks filled and emptied.
        QSet<QString> plants;
        for (const auto& s : lock)
            plants << s.plant;
        QVERIFY(plants.size() > 50);
        QVERIFY(boxes.shown.isEmpty());
    }

    // Runs are repeatable: two runs of the runner at 10 ms agree exactly.
    void repeatable() {
        const auto a = runLockStep(script(), 600, 10'000);
        global::Reset();
        const auto b = runLockStep(script(), 600, 10'000);
        QVERIFY(a == b);
    }
};

QTEST_MAIN(TestLockStepSpraying)
#include "tst_lockstep_spraying.moc"
