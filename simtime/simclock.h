#pragma once
// The trainer's simulated clock, free of Qt: simulated time advances only in
// whole scan ticks of 25 ms. A tick runs the scan cycle at its time T (the
// PLC's cycles, the plant, the trace), then the animated controls' frame
// timers due in (T, T + 25 ms], in time order, ties in the order the timers
// were started. This is the order of the 25 ms scan tick and the controls'
// frame timers at speed 1, so an end position reached by a frame step is
// seen by the same tick at every speed.
//
// Speed only says how many ticks a wake-up of the driver runs and how often
// it wakes; pausing stops the wake-ups from running ticks, and a single tick
// runs one tick whether paused or not. With the same operator actions on the
// same ticks the run is the same at any speed.
//
//   simtime::SimClock clock;
//   clock.onTick = [&] { frame.ScanCycle(); };
//   clock.onFrames = [&](std::int64_t from, std::int64_t to) { driver.advance(from, to); };
//   clock.setSpeedIndex(simtime::SimClock::indexOf("1/10"));
//   clock.wake();   // from a wall-clock timer every wakeIntervalMs()

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace simtime {

// One speed of the choice: num/den of real time; num 0 is "as fast as
// possible".
struct Speed {
    int num;
    int den;
    std::string_view label;
};

inline constexpr std::array<Speed, 8> Speeds{{{1, 10, "1/10"},
                                              {1, 4, "1/4"},
                                              {1, 2, "1/2"},
                                              {1, 1, "1"},
                                              {2, 1, "2"},
                                              {5, 1, "5"},
                                              {10, 1, "10"},
                                              {0, 1, "as fast as possible"}}};

// Frame timers on the simulated clock, each with its own interval and its
// phase from the moment it started.
class FrameTimers {
public:
    using Key = const void*;
    // Starts the timer unless it runs: its first step is due at now + interval.
    void start(Key key, std::int64_t intervalMs, std::int64_t nowMs);
    void stop(Key key);
    bool running(Key key) const;
    // Keeps only the timers `keep` says yes to.
    void retain(const std::function<bool(Key)>& keep);
    // Fires every step due up to toMs, in time order (ties in start order);
    // fire may start and stop timers, the one fired included.
    void advance(std::int64_t toMs, const std::function<void(Key, std::int64_t whenMs)>& fire);
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        Key key;
        std::int64_t intervalMs;
        std::int64_t dueMs;
        std::uint64_t order;
    };
    std::vector<Entry> entries_;
    std::uint64_t started_ = 0;
};

class SimClock {
public:
    static constexpr std::int64_t TickMs = 25;
    static constexpr int NormalSpeed = 3;
    static constexpr int FastestSpeed = int(Speeds.size()) - 1;

    // The scan tick at time nowMs().
    std::function<void()> onTick;
    // The frame timers due in (fromMs, toMs].
    std::function<void(std::int64_t fromMs, std::int64_t toMs)> onFrames;
    // Pause or speed changed (what shows the time reads it after wake-ups).
    std::function<void()> onChanged;

    std::int64_t nowMs() const { return nowMs_; }
    std::int64_t ticks() const { return ticks_; }

    int speedIndex() const { return speed_; }
    const Speed& speed() const { return Speeds[std::size_t(speed_)]; }
    void setSpeedIndex(int index);
    void slower() { setSpeedIndex(speed_ - 1); }
    void faster() { setSpeedIndex(speed_ + 1); }
    bool asFastAsPossible() const { return speed().num == 0; }
    static int indexOf(std::string_view label);

    bool paused() const { return paused_; }
    void setPaused(bool paused);

    // The driver's pacing: a wake-up every wakeIntervalMs() of wall time
    // running ticksPerWake() ticks (25 ms at 1/1: one tick; at 1/10 every
    // 250 ms one tick; at 10 every 25 ms ten ticks). As fast as possible the
    // driver wakes whenever idle and runs ticks for its own time budget.
    int wakeIntervalMs() const;
    int ticksPerWake() const;

    // One wake-up of the driver: its ticks, none while paused. Returns how
    // many ran.
    int wake();
    // One tick: the scan tick at now + 25 ms, then its frame timers.
    void tick();
    // A single tick asked for by the user: pauses and runs one tick.
    void singleTick();

    // "t = 12.3 s", with milliseconds while paused.
    std::string timeText() const;
    // "x1", "x1/10", "max", "paused".
    std::string speedText() const;

private:
    void changed() {
        if (onChanged)
            onChanged();
    }

    std::int64_t nowMs_ = 0;
    std::int64_t ticks_ = 0;
    int speed_ = NormalSpeed;
    bool paused_ = false;
};

} // namespace simtime
