#include "cpu/lockstep.h"

#include <algorithm>

namespace softplc {

namespace {
constexpr std::int64_t MinCycleUs = 1'000;
}

LockStep::LockStep(SimulatedClock& clock, std::int64_t cycleUs)
    : clock_(clock), cycleUs_(std::max(cycleUs, MinCycleUs)), next_(firstAfter(clock.nowUs())) {}

std::int64_t LockStep::firstAfter(std::int64_t t) const {
    // The first multiple of the cycle time after t.
    std::int64_t k = t / cycleUs_;
    if (k * cycleUs_ > t)
        --k; // negative times round towards zero
    return (k + 1) * cycleUs_;
}

void LockStep::setCycleUs(std::int64_t us) {
    us = std::max(us, MinCycleUs);
    if (us == cycleUs_)
        return;
    cycleUs_ = us;
    next_ = firstAfter(clock_.nowUs());
}

int LockStep::advance(std::int64_t dtUs, const std::function<std::int64_t()>& cycle) {
    const std::int64_t end = clock_.nowUs() + std::max<std::int64_t>(dtUs, 0);
    // A cycle due before now was skipped (the CPU stood in STOP): the next
    // one is the first due from now on.
    if (next_ <= clock_.nowUs())
        next_ = firstAfter(clock_.nowUs());
    int ran = 0;
    while (next_ <= end) {
        const std::int64_t start = std::max(clock_.nowUs(), next_);
        clock_.set(start);
        const std::int64_t length = cycle();
        if (length < 0) {
            next_ = firstAfter(end);
            break;
        }
        ++ran;
        // The next cycle starts once this one has ended (its length as
        // charged, or the clock if a __SLEEP moved it further).
        const std::int64_t ended = std::max(start + length, clock_.nowUs());
        next_ = firstAfter(std::max(start, ended - 1));
    }
    clock_.set(std::max(clock_.nowUs(), end));
    return ran;
}

} // namespace softplc
