#pragma once
// The lock-step runner: a trainer's plant and the simulated PLC's CPU on
// one simulated clock, with no socket, no thread and no wall clock.
//
// Tick n (n = 1, 2, ...) stands for the scan tick at T = n * 25 ms and runs,
// in this order:
//   1. the CPU's cycles that start after the last tick and at or before T
//      (cycle k starts at k * cycle time, default 10 ms);
//   2. the outputs are read as the last completed cycle published them
//      (all 0 in STOP);
//   3. the instructor's output faults change what the field gets, the
//      plant steps (field, then the switchboard's lamps), the field's
//      inputs go through the input faults to the CPU's input queue;
//   4. the animations' timers run for 25 ms (basic trainer: the motors and
//      cylinders; a cylinder's limit switch follows its animation).
// Operator actions between ticks go to the CPU at once, as the panel's
// handlers send them over the link; the CPU's next cycle reads them.
// This is the order of the trainer's scan cycle with the simulated PLC;
// with a cycle time of 25 ms one cycle runs per tick, just before the
// outputs are read.
//
// The trainer's windows share the process-wide image (global::), so one
// runner exists at a time in a process.

#include "cpuengine.h"
#include "faults.h"
#include "panels.h"
#include "planthost.h"

#include <memory>

namespace exercises {

class LockStepRunner : public PlcLinkOps {
public:
    static constexpr int TickMs = 25;

    explicit LockStepRunner(std::int64_t cycleUs = 10'000);
    ~LockStepRunner() override;

    // Loads the program into the CPU and puts it in RUN.
    bool load(const QString& program, int clockMemoryByte, QString* error,
              const std::vector<std::string>& symbolFiles = {});
    void tick();
    std::int64_t nowMs() const { return m_nowMs; }
    // The last tick as the trace records it: inputs as the PLC receives them.
    const trace::Sample& sample() const { return m_sample; }

    PlantHost& plant() { return *m_plant; }
    CpuEngine& cpu() { return m_cpu; }
    trace::FaultSet& faults() { return m_faults; }

    // The operator's hand on the panel: mouse press and release on a
    // control, a selector turned to position p (sp0, sp1, sp2), a relay box.
    bool pressControl(const QString& id);
    bool releaseControl(const QString& id);
    bool selectPosition(const QString& id, int p);
    bool setRelay(int n, bool tripped);

    // PlcLinkOps: the panel's handlers and the plant send through here.
    void OpenLink() override {}
    void CloseLink() override {}
    void ReadOutputs() override;
    void WriteInputs() override;
    bool PlcStateKnown() const override { return true; }

private:
    CpuEngine m_cpu;
    std::unique_ptr<PlantHost> m_plant;
    trace::FaultSet m_faults;
    trace::Sample m_sample;
    std::int64_t m_nowMs = 0;
};

} // namespace exercises
