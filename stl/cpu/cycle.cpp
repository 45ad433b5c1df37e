// One OB 1 cycle: input image, modify jobs and forces, the program,
// cycle time monitoring, output image; and the fingerprint of the CPU's
// state with which a cycle that changed nothing is recognised.

#include "cpu/clockmemory.h"
#include "cpu/machine.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace softplc {

using namespace exec;

bool Cpu::runCycle() {
    if (mode_ == Mode::Stop || !impl_ || inCycle_)
        return false;
    std::copy(inputs_.begin(), inputs_.end(), mem_.begin());
    if (!modify_.empty()) // the checkpoint: modify jobs, then the forces
        applyModifies();
    if (forcing_)
        forces_.inputs.applyTo(mem_.data());
    writeClockMemory();
    const std::int64_t start = clock_.nowUs();
    impl_->cycleStartUs = start;
    impl_->executed = 0;
    impl_->timeRead = false;
    const std::uint64_t stateBefore = idleDetection_ ? stateFingerprint() : 0;
    const Impl* const ran = impl_.get();
    reg_.stw = StatusWord::fromWord(startStw_);
    inCycle_ = true;
    CycleSnapshot* const watch =
        monitor_.enabled()
            ? monitor_.begin(impl_->serial,
                             [this] { return makeMonitorLayout(impl_->prog, impl_->serial); })
            : nullptr;
    impl_->execute(*this, impl_->entryOb1, watch);
    const bool shown = !watch || monitor_.publish();
    inCycle_ = false;
    retired_.reset();
    const bool timeless = impl_.get() == ran && !impl_->timeRead &&
                          std::none_of(impl_->timers.begin(), impl_->timers.end(),
                                       [](const TimerState& t) { return t.running; });
    std::int64_t elapsed = clock_.nowUs() - start;
    const std::int64_t charged =
        elapsed + static_cast<std::int64_t>(impl_->executed) * cfg_.instructionNs / 1000;
    if (mode_ == Mode::Stop && stopCause_ == StopCause::CycleTime) {
        // Stopped by the monitor inside the cycle: the cycle's length is
        // the time the monitor charged, as its message says.
        elapsed = std::max(elapsed, charged);
    } else if (mode_ != Mode::Stop) {
        if (charged > cfg_.cycleLimitUs) {
            elapsed = charged;
            addDiagnostic({clock_.nowUs(),
                           StopCause::CycleTime,
                           impl_->prog.fileName,
                           0,
                           {},
                           "cycle time exceeded: " + std::to_string(charged / 1000) +
                               " ms, limit " + std::to_string(cfg_.cycleLimitUs / 1000) + " ms"});
            changeMode(Mode::Stop, StopCause::CycleTime);
        } else {
            if (forcing_)
                forces_.outputs.applyTo(mem_.data() + ImageBytes);
            std::copy(mem_.begin() + ImageBytes, mem_.begin() + 2 * ImageBytes, outputs_.begin());
        }
    }
    // Compared after the output forces, which the next cycle starts with.
    // A monitored cycle a reader kept from being shown is not a rest: the
    // next one must run to show it.
    repeats_ = idleDetection_ && mode_ != Mode::Stop && timeless && shown &&
               stateFingerprint() == stateBefore;
    stats_.lastUs = elapsed;
    stats_.minUs = stats_.cycles == 0 ? elapsed : std::min(stats_.minUs, elapsed);
    stats_.maxUs = std::max(stats_.maxUs, elapsed);
    ++stats_.cycles;
    stats_.averageUs +=
        (static_cast<double>(elapsed) - stats_.averageUs) / static_cast<double>(stats_.cycles);
    return mode_ != Mode::Stop;
}

void Cpu::setIdleDetection(bool on) {
    idleDetection_ = on;
    repeats_ = false;
}

std::int64_t Cpu::nextClockMemoryChangeUs() const {
    return clockByte_ < 0 ? std::numeric_limits<std::int64_t>::max()
                          : softplc::nextClockMemoryChangeUs(clock_.nowUs());
}

// A 64-bit hash of everything a cycle reads and leaves behind (address
// registers included: they keep their values across cycles), except the
// clock memory byte (the pacer watches its time). Two equal fingerprints at
// the start and the end of a cycle mean the cycle changed nothing.
std::uint64_t Cpu::stateFingerprint() const {
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    auto mix = [&h](std::uint64_t v) {
        h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xFF51AFD7ED558CCDull;
    };
    auto bytes = [&mix](const std::uint8_t* p, std::size_t n) {
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            mix(w);
        }
        std::uint64_t tail = 0;
        if (i < n) // p may be null when n is 0
            std::memcpy(&tail, p + i, n - i);
        mix(tail ^ (n << 56));
    };
    const std::size_t clock = clockByte_ < 0 ? mem_.size() : std::size_t(MarkerBase + clockByte_);
    bytes(mem_.data(), clock);
    if (clock < mem_.size())
        bytes(mem_.data() + clock + 1, mem_.size() - clock - 1);
    mix(std::uint64_t{reg_.accu1} << 32 | reg_.accu2);
    if (!impl_)
        return h;
    mix(std::uint64_t{impl_->ar1} << 32 | impl_->ar2);
    for (const TimerState& t : impl_->timers)
        mix(std::uint64_t(t.startUs) ^ std::uint64_t{t.preset} << 48 ^
            std::uint64_t{t.value} << 32 ^ std::uint64_t{t.base} << 24 ^
            std::uint64_t(t.mode) << 16 ^ std::uint64_t{t.running} << 4 ^ std::uint64_t{t.q} << 3 ^
            std::uint64_t{t.edge} << 2 ^ std::uint64_t{t.frEdge});
    for (const CounterState& c : impl_->counters)
        mix(std::uint64_t{c.value} << 8 | std::uint64_t{c.upEdge} << 3 |
            std::uint64_t{c.downEdge} << 2 | std::uint64_t{c.setEdge} << 1 | c.frEdge);
    const std::vector<std::uint8_t>& db = impl_->dbm.bytes();
    bytes(db.data(), db.size());
    bytes(impl_->lstack.data(), impl_->lstack.size());
    return h;
}

} // namespace softplc
