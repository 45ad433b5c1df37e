// The scenario reader: good files give the steps and conditions they
// describe; every bad file gives file:line and what is wrong, and no
// scenario.

#include "scenarioreader.h"

#include <QTest>

using namespace exercises;

namespace {

// A condition evaluated on fixed values.
class Fixed : public Observation {
public:
    bool bit(const trace::Signal& s) const override {
        return s.output ? (out[std::size_t(s.byte)] >> s.bit) & 1
                        : (in[std::size_t(s.byte)] >> s.bit) & 1;
    }
    int byte(bool output, int n) const override {
        return output ? out[std::size_t(n)] : in[std::size_t(n)];
    }
    std::int64_t quantity(const QString& name) const override { return q.value(name); }
    trace::Image in{}, out{};
    QHash<QString, std::int64_t> q;
};

} // namespace

class TestScenarioReader : public QObject {
    Q_OBJECT

private slots:
    void goodFile() {
        const QByteArray text = R"(
name: demo
duration: 5s
steps:
  - at: 100ms
    press: power on
  - after: 200ms
    hold: M1 forward
  - release: btnE2_2
  - select: {manual - auto: aut, cycle type: 2}
  - cabinet: {F3: tripped, motor M2: reset}
  - set: {E 0.7: 1}
  - fault: C1_EXTENDED stuck at 0
  - expect: A 8.1 == 1 within 100ms
  - expect_always: not (A 8.0 and A 8.1)
    for: 2s
  - wait_for: cylinder C1 at end
    within: 3s
  - after: 1s
    press: quit alarms
    for: 300ms
never:
  - A 8.0 and A 8.1
)";
        const ScenarioRead r =
            readScenario(text, QStringLiteral("demo.yaml"), vocabulary(Trainer::Basic));
        QVERIFY2(r.ok(), qPrintable(r.errors.join(u'\n')));
        const Scenario& s = r.scenario;
        QCOMPARE(s.name, QStringLiteral("demo"));
        QCOMPARE(s.durationMs, 5000);
        QCOMPARE(int(s.steps.size()), 13);
        QCOMPARE(s.steps[0].kind, Step::Press);
        QCOMPARE(s.steps[0].control, QStringLiteral("btnPowerOn"));
        QVERIFY(s.steps[0].absolute);
        QCOMPARE(s.steps[0].atMs, 100);
        QCOMPARE(s.steps[0].line, 5);
        QCOMPARE(s.steps[1].kind, Step::Hold);
        QCOMPARE(s.steps[1].control, QStringLiteral("btnE2_2"));
        QVERIFY(!s.steps[1].absolute);
        QCOMPARE(s.steps[1].atMs, 200);
        QCOMPARE(s.steps[2].control, QStringLiteral("btnE2_2"));
        QCOMPARE(s.steps[3].control, QStringLiteral("selE1_0"));
        QCOMPARE(s.steps[3].position, 1);
        QCOMPARE(s.steps[4].control, QStringLiteral("selE1_1"));
        QCOMPARE(s.steps[5].relay, 3);
        QCOMPARE(s.steps[5].value, 1);
        QCOMPARE(s.steps[6].relay, 2);
        QCOMPARE(s.steps[6].value, 0);
        QCOMPARE(s.steps[7].signal, (trace::Signal{false, 0, 7}));
        QCOMPARE(s.steps[8].fault.kind, trace::FaultKind::StuckAt0);
        QCOMPARE(s.steps[8].fault.signal, (trace::Signal{false, 6, 1}));
        QCOMPARE(s.steps[9].kind, Step::Expect);
        QCOMPARE(s.steps[9].windowMs, 100);
        QCOMPARE(s.steps[10].kind, Step::Always);
        QCOMPARE(s.steps[10].windowMs, 2000);
        QCOMPARE(s.steps[11].kind, Step::WaitFor);
        QCOMPARE(s.steps[11].windowMs, 3000);
        QCOMPARE(s.steps[12].holdMs, 300);
        QCOMPARE(int(s.never.size()), 1);
        QCOMPARE(s.never[0].line, 23);
    }

    void conditions_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        // Fixed values: A 8.1 = 1, E 6.0 = 1, AB 8 = 0x02, tank1.level 8700,
        // C1.position 10, M2.reverse 1.
        QTest::newRow("bit") << "A 8.1" << true;
        QTest::newRow("bit == 0") << "A 8.0 == 0" << true;
        QTest::newRow("address without blank") << "A8.1 = 1" << true;
        QTest::newRow("english address") << "Q 8.1 and I 6.0" << true;
        QTest::newRow("symbol") << "M1_RUN_FWD and C1_RETRACTED" << true;
        QTest::newRow("byte") << "AB 8 == 2" << true;
        QTest::newRow("and binds before or") << "A 8.0 and A 8.1 or E 6.0" << true;
        QTest::newRow("not") << "not A 8.0 and not (A 8.0 or E 6.1)" << true;
        QTest::newRow("quantity") << "tank1.level >= 8600" << true;
        QTest::newRow("quantity false") << "tank1.level < 8600" << false;
        QTest::newRow("cylinder at end") << "cylinder C1 at end" << true;
        QTest::newRow("cylinder at home") << "cylinder C1 at home" << false;
        QTest::newRow("motor reverse") << "motor M2 reverse" << true;
        QTest::newRow("motor stopped") << "motor M3 stopped" << true;
        QTest::newRow("comparison of values") << "AB 8 > tank1.level" << false;
    }
    void conditions() {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        Vocabulary v = vocabulary(Trainer::Basic);
        v.quantities << QStringLiteral("tank1.level");
        Condition c;
        QString why;
        QVERIFY2(Condition::parse(text, v, &c, &why), qPrintable(why));
        Fixed o;
        o.out[8] = 0x02;
        o.in[6] = 0x01;
        o.q = {{"tank1.level", 8700}, {"C1.position", 10}, {"M2.reverse", 1}};
        QCOMPARE(c.holds(o), expected);
    }

    void valuesSeen() {
        Condition c;
        QString why;
        QVERIFY(Condition::parse(QStringLiteral("A 8.1 == 1 and cylinder C1 at end"),
                                 vocabulary(Trainer::Basic), &c, &why));
        Fixed o;
        o.q = {{"C1.position", 4}};
        QCOMPARE(c.valuesSeen(o), QStringLiteral("A8.1 = 0, C1.position = 4"));
    }

    // Each bad file: the line reported and a part of the message.
    void badFiles_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("trainer");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("message");
        const QByteArray head = "name: x\nduration: 5s\nsteps:\n";
        QTest::newRow("not yaml") << QByteArray("name: [x\n") << "basic" << 2
                                  << "end of sequence flow not found";
        QTest::newRow("not a mapping")
            << QByteArray("- a\n- b\n") << "basic" << 1 << "a scenario is a mapping";
        QTest::newRow("unknown key")
            << QByteArray("name: x\nsteeps: []\n") << "basic" << 2 << "unknown key 'steeps'";
        QTest::newRow("no steps") << QByteArray("name: x\n") << "basic" << 1 << "has no 'steps'";
        QTest::newRow("duration without unit")
            << QByteArray("duration: 5\nsteps: []\n") << "basic" << 1 << "not a duration";
        QTest::newRow("unknown control") << head + "  - press: turbo\n"
                                         << "basic" << 4 << "no control 'turbo'";
        QTest::newRow("selector pressed") << head + "  - press: mixing\n"
                                          << "spraying" << 4 << "is a selector";
        QTest::newRow("bad position") << head + "  - select: {mixing: half}\n"
                                      << "spraying" << 4 << "positions man, aut";
        QTest::newRow("unknown relay") << head + "  - cabinet: {M9: tripped}\n"
                                       << "basic" << 4 << "no overload relay 'M9'";
        QTest::newRow("relay state") << head + "  - cabinet: {M1: broken}\n"
                                     << "basic" << 4 << "'tripped' or 'reset'";
        QTest::newRow("set an output") << head + "  - set: {A 8.1: 1}\n"
                                       << "basic" << 4 << "not an input bit";
        QTest::newRow("bad fault") << head + "  - fault: E6.1 melted\n"
                                   << "basic" << 4 << "fault:";
        QTest::newRow("two actions") << head + "  - press: power on\n    expect: A 8.1\n"
                                     << "basic" << 4 << "one action";
        QTest::newRow("no action") << head + "  - at: 1s\n"
                                   << "basic" << 4 << "does nothing";
        QTest::newRow("at and after") << head + "  - at: 1s\n    after: 1s\n    press: power on\n"
                                      << "basic" << 4 << "not both";
        QTest::newRow("unknown name") << head + "  - expect: A 8.1 and lamp3\n"
                                      << "basic" << 4 << "unknown name 'lamp3'";
        QTest::newRow("bad address") << head + "  - expect: A 8.9\n"
                                     << "basic" << 4 << "not a bit address";
        QTest::newRow("unknown quantity") << head + "  - expect: tank1.level > 3\n"
                                          << "basic" << 4 << "unknown quantity";
        QTest::newRow("missing paren") << head + "  - expect: (A 8.1 and A 8.0\n"
                                       << "basic" << 4 << "missing ')'";
        QTest::newRow("nesting too deep")
            << head + "  - expect: " + QByteArray(100, '(') + "A 8.1\n"
            << "basic" << 4 << "nests too deep";
        QTest::newRow("too many values")
            << head + "  - expect: A 8.1" + QByteArray(" or A 8.1").repeated(300) + "\n"
            << "basic" << 4 << "more than 256 values";
        QTest::newRow("dangling operator") << head + "  - expect: A 8.1 ==\n"
                                           << "basic" << 4 << "missing at the end";
        QTest::newRow("always without for") << head + "  - expect_always: A 8.1\n"
                                            << "basic" << 4 << "needs 'for";
        QTest::newRow("expect with for") << head + "  - expect: A 8.1\n    for: 1s\n"
                                         << "basic" << 4 << "'for' belongs";
        QTest::newRow("bad within") << head + "  - expect: A 8.1 within soon\n"
                                    << "basic" << 4 << "'within soon' is not a duration";
        QTest::newRow("step after the end") << head + "  - at: 9s\n    press: power on\n"
                                            << "basic" << 4 << "after the end";
        QTest::newRow("tank on basic")
            << QByteArray("tank1: 30\nsteps: []\n") << "basic" << 1 << "spraying line";
        QTest::newRow("tank too full")
            << QByteArray("tank1: 30000\nsteps: []\n") << "spraying" << 1 << "from 0 to 10000";
        QTest::newRow("seeds") << QByteArray("seeds: 0\nsteps: []\n") << "spraying" << 1
                               << "from 1 to 1000";
        QTest::newRow("never not a list")
            << QByteArray("never: A 8.1\nsteps: []\n") << "basic" << 1 << "list of conditions";
    }
    void badFiles() {
        QFETCH(QByteArray, text);
        QFETCH(QString, trainer);
        QFETCH(int, line);
        QFETCH(QString, message);
        const ScenarioRead r =
            readScenario(text, QStringLiteral("bad.yaml"), vocabulary(*trainerFromName(trainer)));
        QVERIFY(!r.ok());
        QVERIFY(r.scenario.steps.empty());
        const QString first = r.errors.first();
        QVERIFY2(first.startsWith(QStringLiteral("bad.yaml:%1: ").arg(line)), qPrintable(first));
        QVERIFY2(first.contains(message), qPrintable(first));
    }

    void durations_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("ms") << "100ms" << qint64(100);
        QTest::newRow("s") << "2s" << qint64(2000);
        QTest::newRow("fraction") << "1.5 s" << qint64(1500);
        QTest::newRow("min") << "2min" << qint64(120000);
        QTest::newRow("no unit") << "100" << qint64(-1);
        QTest::newRow("negative") << "-1s" << qint64(-1);
    }
    void durations() {
        QFETCH(QString, text);
        QFETCH(qint64, ms);
        std::int64_t got = -1;
        const bool ok = parseDuration(text, &got);
        QCOMPARE(ok, ms >= 0);
        if (ok)
            QCOMPARE(qint64(got), ms);
    }

    // Every exercise shipped reads without an error.
    void shippedExercises() {
        const QDir tasks(QStringLiteral(TRENVIK_SOURCE_DIR "/exercises/tasks"));
        const QStringList names = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QVERIFY(names.size() >= 13);
        for (const QString& n : names) {
            const ExerciseRead r = readExercise(tasks.filePath(n));
            QVERIFY2(r.ok(), qPrintable(r.errors.join(u'\n')));
            QVERIFY(!r.exercise.scenarios.empty());
            QVERIFY2(QFileInfo::exists(tasks.filePath(n + QStringLiteral("/task.md"))),
                     qPrintable(n));
        }
    }
};

QTEST_GUILESS_MAIN(TestScenarioReader)
#include "tst_scenarioreader.moc"
