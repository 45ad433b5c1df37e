#include "inputqueue.h"

#include <algorithm>

namespace softplc {

namespace {

// Whether some bit changes from a to b and changes back from b to c.
bool changesTwice(const InputQueue::Image& a, const InputQueue::Image& b,
                  const InputQueue::Image& c) {
    for (std::size_t i = 0; i < a.size(); ++i)
        if ((a[i] ^ b[i]) & (b[i] ^ c[i]))
            return true;
    return false;
}

} // namespace

void InputQueue::write(int first, std::span<const std::uint8_t> bytes) {
    if (first < 0 || first >= Bytes)
        return;
    Image next = latest();
    const std::size_t n = std::min(bytes.size(), std::size_t(Bytes - first));
    std::copy_n(bytes.begin(), n, next.begin() + first);
    if (count_ == 0) {
        if (next != taken_) {
            at(0) = next;
            count_ = 1;
        }
        return;
    }
    // The newest waiting image and the one the cycle before it will read:
    // between the two lie all the changes that cycle will show.
    Image& newest = at(count_ - 1);
    const Image& before = count_ > 1 ? at(count_ - 2) : taken_;
    if (count_ == Capacity || !changesTwice(before, newest, next)) {
        // When full, the newest image follows the signals, and goes when
        // they are back where the image before it was: no cycle is spent
        // on an image that shows no change.
        if (next == before)
            --count_;
        else
            newest = next;
        return;
    }
    at(count_) = next;
    ++count_;
}

InputQueue::Image InputQueue::take() {
    if (count_ > 0) {
        taken_ = at(0);
        head_ = (head_ + 1) % Capacity;
        --count_;
    }
    return taken_;
}

void InputQueue::restart(const Image& seen) {
    const Image now = latest();
    taken_ = seen;
    head_ = 0;
    count_ = 0;
    if (now != seen) {
        at(0) = now;
        count_ = 1;
    }
}

} // namespace softplc
