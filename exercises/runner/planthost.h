#pragma once
// A trainer's plant as the lock-step runner drives it: the field,
// switchboard and cabinet windows (created, never shown), the plant step
// of one scan tick, the animations' timers, the controls by object name,
// and the quantities a scenario may read. Each trainer's host library
// defines makePlantHost(); a program links exactly one of them (both
// trainers' windows carry the same class names).

#include "scenario.h"

#include <QString>
#include <cstdint>
#include <memory>

class QCheckBox;
class QWidget;

namespace exercises {

class PlantHost {
public:
    virtual ~PlantHost() = default;
    virtual Trainer trainer() const = 0;
    // Before the first tick: the plant's random source and start state.
    virtual void prepare(const Scenario& s, std::uint64_t seed) = 0;
    // The plant's step of one tick with the outputs the field gets in
    // global::OutputImage: field, then lamps; then what the quantities
    // follow of the step.
    virtual void step() = 0;
    // The animations' timers: 25 ms after the step.
    virtual void animate(int ms) = 0;
    // A panel control by object name ("btnE2_2", "selE1_0", "btnPowerOn").
    virtual QWidget* control(const QString& id) const = 0;
    virtual QCheckBox* relay(int n) const = 0;
    // A quantity the trainer's vocabulary names; 0 for any other.
    virtual std::int64_t quantity(const QString& name) const = 0;
};

std::unique_ptr<PlantHost> makePlantHost();

} // namespace exercises
