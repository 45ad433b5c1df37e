#pragma once
// The input signals a trainer writes, held between two cycle starts so that
// a click shorter than a cycle is not lost.
//
// A trainer writes its input image at every tick. A press and release
// inside one cycle arrive as two images before the next cycle start, and a
// cycle that read only the newest would never see the press. The queue keeps
// the images the program still has to see, one per cycle:
//
//   - a written image replaces the newest waiting one when none of the bits
//     it changes changed there already: reading only the result loses
//     nothing, so nothing is delayed;
//   - otherwise it waits behind it for the next cycle. A bit that rose and
//     fell (or fell and rose) is thus seen for exactly one cycle, and a
//     double click as two presses.
//
//   softplc::InputQueue q;
//   q.write(1, on);       // E 1.0 = 1 (on = {0x01})
//   q.write(1, off);      // E 1.0 = 0, before the next cycle start
//   q.take();             // this cycle reads the press,
//   q.take();             // the next one the release
//
// At most Capacity images wait. Beyond that the newest waiting image follows
// every further write (the changes it held are lost, the latest signals
// never are): a client that floods the link costs no memory and no time,
// and the program lags at most Capacity cycles behind it.
//
// Not thread-safe: SoftPlc guards it with its image lock.

#include <array>
#include <cstdint>
#include <span>

namespace softplc {

class InputQueue {
public:
    static constexpr int Bytes = 16;
    static constexpr int Capacity = 64;
    using Image = std::array<std::uint8_t, Bytes>;

    // Patches bytes first.. of the latest signals and queues the result. A
    // write past byte 15 is cut there; one that starts outside 0..15 is
    // ignored.
    void write(int first, std::span<const std::uint8_t> bytes);

    // At a cycle start: the image this cycle reads.
    Image take();

    // The CPU restarts from STOP with `seen` in its input image. It read
    // nothing while stopped, so the changes written meanwhile are not
    // replayed: the first cycle reads the latest signals.
    void restart(const Image& seen);

    // The signals as last written.
    const Image& latest() const { return count_ ? at(count_ - 1) : taken_; }
    // Images written but not read by a cycle yet.
    int waiting() const { return count_; }

private:
    const Image& at(int i) const { return ring_[std::size_t((head_ + i) % Capacity)]; }
    Image& at(int i) { return ring_[std::size_t((head_ + i) % Capacity)]; }

    Image taken_{}; // what the last cycle read
    std::array<Image, Capacity> ring_{};
    int head_ = 0;
    int count_ = 0;
};

} // namespace softplc
