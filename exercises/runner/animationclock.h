#pragma once
// The animations' timers on the simulated clock: every active sprite steps
// at its own interval, phased from the moment it became active (as its
// timer would be), in time order (sprites due at the same moment in list
// order). The sprites' real timers are kept stopped, so an event loop
// cannot add steps of its own.

#include "dsprite.h"

#include <QHash>
#include <QList>

namespace exercises {

class AnimationClock {
public:
    explicit AnimationClock(QList<sprites::TdSprite*> sprites);
    qint64 now() const { return m_now; }
    // Takes note of sprites started or stopped since the last call.
    void sync();
    // Runs every animation step due up to now + ms.
    void advance(qint64 ms);

private:
    QList<sprites::TdSprite*> m_sprites;
    QHash<sprites::TdSprite*, qint64> m_due;
    qint64 m_now = 0;
};

} // namespace exercises
