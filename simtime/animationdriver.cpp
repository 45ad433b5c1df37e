#include "animationdriver.h"

#include "dsprite.h"

namespace simtime {

using sprites::TdBitmapList;

AnimationDriver::AnimationDriver(QWidget* root) : root_(root) {}

void AnimationDriver::sync(std::int64_t nowMs) {
    auto runs = [](const TdBitmapList* b) { return b->Active() && b->Interval() > 0; };
    timers_.retain([&](FrameTimers::Key k) {
        auto* b = static_cast<TdBitmapList*>(const_cast<void*>(k));
        return controls_.contains(b) && runs(b);
    });
    for (TdBitmapList* b : std::as_const(controls_))
        if (runs(b))
            timers_.start(b, b->Interval(), nowMs);
}

void AnimationDriver::advance(std::int64_t fromMs, std::int64_t toMs) {
    controls_ = root_ ? root_->findChildren<TdBitmapList*>() : QList<TdBitmapList*>();
    sync(fromMs);
    timers_.advance(toMs, [this](FrameTimers::Key k, std::int64_t when) {
        auto* b = static_cast<TdBitmapList*>(const_cast<void*>(k));
        if (!b->Parked())
            b->AnimationTick();
        sync(when);
    });
}

} // namespace simtime
