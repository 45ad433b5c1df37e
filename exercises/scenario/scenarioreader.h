#pragma once
// Reads scenario files and exercise folders. Every error names the file and
// line and says what is wrong; a file with any error yields no scenario.
//
//   exercises::ScenarioRead r = exercises::readScenario(text, "run.yaml", vocab);
//   if (!r.ok()) for (auto& e : r.errors) qWarning() << e; // "run.yaml:7: ..."

#include "scenario.h"

#include <QStringList>

namespace exercises {

struct ScenarioRead {
    Scenario scenario;
    QStringList errors;
    bool ok() const { return errors.isEmpty(); }
};

ScenarioRead readScenario(const QByteArray& text, const QString& fileName, const Vocabulary& vocab);
ScenarioRead readScenarioFile(const QString& path, const Vocabulary& vocab);

// "100ms", "2 s", "1.5s", "2min" -> milliseconds; false without a unit.
bool parseDuration(const QString& text, std::int64_t* ms);

struct ExerciseRead {
    Exercise exercise;
    QStringList errors;
    bool ok() const { return errors.isEmpty(); }
};
// A folder with exercise.yaml and its scenarios (*.yaml in scenarios/).
ExerciseRead readExercise(const QString& folder);
// An exercise by folder or by name in the exercise folders (exerciseFolders()).
ExerciseRead findExercise(const QString& nameOrFolder);
// Where exercises are looked for: $TRENVIK_EXERCISES, share/trenvik/exercises
// beside the program, the installed data folder, the source tree.
QStringList exerciseFolders();

} // namespace exercises
