#pragma once
// The exercises against their reference solutions and deliberately broken
// copies of them: a reference passes every scenario; each mutation (one
// text replaced in the reference) fails, and the first scenario that fails
// fails at the expected expectation.

#include "scenarioreader.h"
#include "scenariorun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace mutationtest {

inline QString exerciseFolder(const QString& name) {
    return QStringLiteral(TRENVIK_SOURCE_DIR "/exercises/tasks/") + name;
}

inline QString referenceOf(const exercises::Exercise& e) {
    if (!e.reference.isEmpty())
        return e.reference;
    return QStringLiteral(TRENVIK_SOURCE_DIR "/examples/exercises/") + e.name +
           QStringLiteral(".awl");
}

// Every scenario and seed; stops at the first failure when `firstOnly`.
inline std::vector<exercises::ScenarioResult> runAll(const exercises::Exercise& e,
                                                     const QString& program, bool firstOnly) {
    std::vector<exercises::ScenarioResult> out;
    exercises::RunOptions o;
    o.program = program;
    o.clockMemoryByte = e.clockMemoryByte;
    o.cycleUs = e.cycleUs;
    for (const exercises::Scenario& s : e.scenarios)
        for (std::uint64_t seed : s.seeds) {
            out.push_back(exercises::runScenario(s, seed, o));
            if (firstOnly && !out.back().passed)
                return out;
        }
    return out;
}

inline void addReferenceRows(const QStringList& names) {
    QTest::addColumn<QString>("exercise");
    for (const QString& n : names)
        QTest::newRow(qPrintable(n)) << n;
}

inline void checkReference() {
    QFETCH(QString, exercise);
    const exercises::ExerciseRead r = exercises::readExercise(exerciseFolder(exercise));
    QVERIFY2(r.ok(), qPrintable(r.errors.join(u'\n')));
    for (const exercises::ScenarioResult& res : runAll(r.exercise, referenceOf(r.exercise), false))
        QVERIFY2(res.passed, qPrintable(res.scenario + QStringLiteral(": ") + res.message));
}

// Columns: exercise, replaced text, replacement, the scenario expected to
// fail first and a part of the failed expectation as written.
inline void addMutationColumns() {
    QTest::addColumn<QString>("exercise");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("expectation");
}

inline void checkMutation() {
    QFETCH(QString, exercise);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, scenario);
    QFETCH(QString, expectation);
    const exercises::ExerciseRead r = exercises::readExercise(exerciseFolder(exercise));
    QVERIFY2(r.ok(), qPrintable(r.errors.join(u'\n')));
    QFile f(referenceOf(r.exercise));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(f.readAll());
    QCOMPARE(text.count(from), 1);
    text.replace(from, to);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mutant.awl"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(text.toUtf8());
    out.close();
    const auto results = runAll(r.exercise, path, true);
    QVERIFY(!results.empty());
    const exercises::ScenarioResult& last = results.back();
    QVERIFY2(!last.passed, "the broken program passed every scenario");
    QVERIFY2(last.scenario == scenario && last.expectation.contains(expectation),
             qPrintable(QStringLiteral("first failure: %1: %2").arg(last.scenario, last.message)));
}

} // namespace mutationtest
