#pragma once
// Runs one scenario (with one seed) on the lock-step runner and judges it:
// the operator's actions and the instructor's faults at their times, the
// expectations checked after every tick. The run ends at the first failed
// expectation (half a second later, so the trace shows what followed) or
// at the scenario's end.
//
// When is an expectation met?
//   expect: C within W         C holds at some tick from its time to W later
//                              (W = 0: at the first tick at or after its time)
//   expect_always: C, for: W   C holds at every tick from its time to W later
//   never: C                   C holds at no tick of the run

#include "scenario.h"
#include "tracebuffer.h"

#include <QString>
#include <vector>

namespace exercises {

struct RunOptions {
    QString program;
    int clockMemoryByte = -1;
    std::int64_t cycleUs = 10'000;
    std::vector<std::string> symbolFiles;
};

struct ScenarioResult {
    QString scenario; // its name
    QString file;
    std::uint64_t seed = 1;
    bool passed = false;
    bool loadError = false; // the program did not load: `message` says why
    std::int64_t failMs = -1;
    int line = 0;        // of the failed step in the scenario file
    QString expectation; // the failed step as written
    QString seen;        // the values its operands had then
    QString message;     // one line: what went wrong, or why nothing ran
    std::int64_t simulatedMs = 0;
    std::vector<trace::Sample> samples; // every tick, kept when it failed
};

ScenarioResult runScenario(const Scenario& s, std::uint64_t seed, const RunOptions& o);

} // namespace exercises
