#pragma once
// A scenario: what the operator and the instructor do to a trainer over
// simulated time, and what the program must make of it. Read from YAML
// (scenarioreader.h); the format is described in docs/exercises.md.

#include "condition.h"
#include "faults.h"
#include "vocabulary.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace exercises {

struct Step {
    enum Kind {
        Press,   // press and release after holdMs
        Hold,    // press and keep held
        Release, // let go of a held button
        Select,  // turn a selector to `position`
        Relay,   // cabinet: trip (value 1) or reset (0) relay `relay`
        SetBit,  // write an input bit directly: `signal` = value
        Fault,   // an instructor fault from now on
        Expect,  // `condition` within windowMs
        Always,  // `condition` at every tick for windowMs
        WaitFor, // `condition` within windowMs; later steps wait for it
    };
    Kind kind = Press;
    // `at`: absolute time from the start of the run; otherwise `after`:
    // the time after the previous step (after a wait_for: after the tick
    // its condition was met).
    bool absolute = false;
    std::int64_t atMs = 0;
    int line = 0;
    QString text; // the step as written, for messages
    QString control;
    int position = 0;
    int relay = 0;
    trace::Signal signal;
    int value = 0;
    std::int64_t holdMs = 100;
    trace::Fault fault;
    Condition condition;
    std::int64_t windowMs = 0;
};

struct Never {
    Condition condition;
    int line = 0;
};

struct Scenario {
    QString file;
    QString name;
    QString description;
    std::int64_t durationMs = 10'000;
    std::vector<std::uint64_t> seeds{1};
    int formingLine = -1;       // spraying: forming line item 0..4, -1 as the trainer starts
    int tank1 = -1, tank2 = -1; // spraying: levels at the start, -1 empty
    std::vector<Step> steps;    // in the file's order
    std::vector<Never> never;   // over the whole run
};

// The exercise around its scenarios (exercise.yaml in its folder).
struct Exercise {
    QString folder;
    QString name; // folder name
    QString title;
    Trainer trainer = Trainer::Basic;
    int clockMemoryByte = -1;
    std::int64_t cycleUs = 10'000;
    QString reference; // path of the reference solution, may be empty
    std::vector<Scenario> scenarios;
};

} // namespace exercises
