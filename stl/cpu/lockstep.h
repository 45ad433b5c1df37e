#pragma once
// Runs a CPU's cycles on a simulated clock in step with an outside tick:
// each advance(dt) runs every cycle due in the next dt of simulated time,
// each at its own moment, so timers and the clock memory see exactly the
// times a CPU with that cycle time would. Cycles start at whole multiples
// of the cycle time (counted from clock time 0); a cycle that takes longer
// (a __SLEEP) moves the next one to the next multiple after it, without
// catching up in a burst. Nothing here waits or needs a thread.
//
//   softplc::SimulatedClock clock;
//   softplc::LockStep steps(clock, 10'000);       // 10 ms cycle time
//   steps.advance(25'000, [&]() -> std::int64_t {
//       if (cpu.mode() == Mode::Stop) return -1;
//       cpu.runCycle();
//       return cpu.cycleStats().lastUs;
//   });
//
// The callback runs one cycle at the clock's current time and returns its
// length in clock time, or -1 when it ran none (STOP: the remaining cycles
// of that advance are not run). A cycle longer than the cycle time (a
// __SLEEP) delays the next one as on a real CPU. Each cycle is bounded by
// the CPU's cycle-time monitoring, which charges a nominal time per
// instruction, so an endless loop stops the CPU within its cycle. The clock
// ends at the end of the interval.

#include "cpu/cpu.h"

#include <cstdint>
#include <functional>

namespace softplc {

class LockStep {
public:
    explicit LockStep(SimulatedClock& clock, std::int64_t cycleUs = 10'000);

    // Cycle time in microseconds (at least 1 ms); applies from the next
    // cycle due.
    void setCycleUs(std::int64_t us);
    std::int64_t cycleUs() const { return cycleUs_; }

    // Runs the cycles whose start lies in (now, now + dtUs]; returns how
    // many ran.
    int advance(std::int64_t dtUs, const std::function<std::int64_t()>& cycle);

    // The CPU starts (again): its first cycle is the first due after now.
    void restart() { next_ = firstAfter(clock_.nowUs()); }

    // When the next cycle is due (clock time).
    std::int64_t nextCycleUs() const { return next_; }

private:
    std::int64_t firstAfter(std::int64_t t) const;

    SimulatedClock& clock_;
    std::int64_t cycleUs_;
    std::int64_t next_;
};

} // namespace softplc
