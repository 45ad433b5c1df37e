#include "simclock.h"

#include <algorithm>
#include <cstdio>

namespace simtime {

void FrameTimers::start(Key key, std::int64_t intervalMs, std::int64_t nowMs) {
    if (intervalMs <= 0 || running(key))
        return;
    entries_.push_back({key, intervalMs, nowMs + intervalMs, started_++});
}

void FrameTimers::stop(Key key) {
    std::erase_if(entries_, [key](const Entry& e) { return e.key == key; });
}

bool FrameTimers::running(Key key) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [key](const Entry& e) { return e.key == key; });
}

void FrameTimers::retain(const std::function<bool(Key)>& keep) {
    std::erase_if(entries_, [&](const Entry& e) { return !keep(e.key); });
}

void FrameTimers::advance(std::int64_t toMs, const std::function<void(Key, std::int64_t)>& fire) {
    for (;;) {
        const Entry* next = nullptr;
        for (const Entry& e : entries_)
            if (e.dueMs <= toMs && (!next || e.dueMs < next->dueMs ||
                                    (e.dueMs == next->dueMs && e.order < next->order)))
                next = &e;
        if (!next)
            return;
        const Key key = next->key;
        const std::int64_t when = next->dueMs;
        // The next step is due one interval on; the step itself may stop
        // or restart the timer.
        for (Entry& e : entries_)
            if (e.key == key)
                e.dueMs += e.intervalMs;
        fire(key, when);
    }
}

void SimClock::setSpeedIndex(int index) {
    index = std::clamp(index, 0, FastestSpeed);
    if (index == speed_)
        return;
    speed_ = index;
    changed();
}

int SimClock::indexOf(std::string_view label) {
    for (std::size_t i = 0; i < Speeds.size(); ++i)
        if (Speeds[i].label == label)
            return int(i);
    return NormalSpeed;
}

void SimClock::setPaused(bool paused) {
    if (paused == paused_)
        return;
    paused_ = paused;
    changed();
}

int SimClock::wakeIntervalMs() const {
    const Speed& s = speed();
    if (s.num == 0)
        return 0;
    // Slower than real time: one tick per wake-up, further apart.
    return s.num >= s.den ? int(TickMs) : int(TickMs * s.den / s.num);
}

int SimClock::ticksPerWake() const {
    const Speed& s = speed();
    return s.num >= s.den ? s.num / s.den : 1;
}

int SimClock::wake() {
    if (paused_)
        return 0;
    const int n = ticksPerWake();
    for (int i = 0; i < n; ++i)
        tick();
    return n;
}

void SimClock::tick() {
    nowMs_ += TickMs;
    ++ticks_;
    if (onTick)
        onTick();
    if (onFrames)
        onFrames(nowMs_, nowMs_ + TickMs);
}

void SimClock::singleTick() {
    setPaused(true);
    tick();
}

std::string SimClock::timeText() const {
    char buf[48];
    if (paused_)
        std::snprintf(buf, sizeof buf, "t = %lld.%03lld s", static_cast<long long>(nowMs_ / 1000),
                      static_cast<long long>(nowMs_ % 1000));
    else
        std::snprintf(buf, sizeof buf, "t = %lld.%lld s", static_cast<long long>(nowMs_ / 1000),
                      static_cast<long long>(nowMs_ % 1000 / 100));
    return buf;
}

std::string SimClock::speedText() const {
    if (paused_)
        return "paused";
    if (asFastAsPossible())
        return "max";
    return "x" + std::string(speed().label);
}

} // namespace simtime
