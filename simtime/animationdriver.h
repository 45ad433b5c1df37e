#pragma once
// The animated controls' frame timers on the simulated clock: every active
// control (sprites::TdBitmapList and its kinds: cylinders, mixers, fans,
// sprites) under a root window steps at its own interval, phased from the
// tick at which it was first seen active. The controls' own timers are not
// started while the clock drives them (TdBitmapList::SetClockDriven); a
// control resting at the end of its frames is skipped and keeps its phase.

#include "simclock.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace sprites {
class TdBitmapList;
}

namespace simtime {

class AnimationDriver {
public:
    explicit AnimationDriver(QWidget* root);
    // Runs the frame steps due in (fromMs, toMs].
    void advance(std::int64_t fromMs, std::int64_t toMs);

private:
    void sync(std::int64_t nowMs);

    QPointer<QWidget> root_;
    QList<sprites::TdBitmapList*> controls_;
    FrameTimers timers_;
};

} // namespace simtime
