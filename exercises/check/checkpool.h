#pragma once
// trenvik_check's work: every program through every scenario of an
// exercise, one checker process per program (trenvik_check_basic or
// trenvik_check_spraying, the trainer's plant in it), up to `jobs` at once.
// A checker that stops before reporting a scenario leaves a failed verdict
// for it, never a hole.

#include "scenario.h"
#include "verdict.h"

#include <QStringList>
#include <functional>

namespace exercises {

// "start and stop", or "start and stop [seed 3]" for a scenario of several seeds.
QString scenarioLabel(const Scenario& s, std::uint64_t seed);
QStringList scenarioLabels(const Exercise& e);

// Program arguments to programs: a file is one program; a folder holds one
// program per .awl file in it and one per subfolder.
QStringList expandPrograms(const QStringList& args);

// The checker program for the trainer: beside this program, else in
// ../libexec/trenvik; empty when neither exists.
QString checkerPath(Trainer t);

struct CheckPlan {
    QString exerciseFolder;
    Exercise exercise;
    QStringList programs;
    QString tracesFolder; // VCDs of failed runs go here
    int jobs = 1;
};

// Runs the plan; onVerdict sees each verdict as it arrives (in any order of
// programs). The result lists programs in the plan's order, scenarios in
// the exercise's.
std::vector<Verdict> runChecks(const CheckPlan& plan,
                               const std::function<void(const Verdict&)>& onVerdict = {});

} // namespace exercises
