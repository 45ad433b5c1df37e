#include "animationclock.h"

#include <QTimer>
#include <limits>

namespace exercises {

AnimationClock::AnimationClock(QList<sprites::TdSprite*> sprites) : m_sprites(std::move(sprites)) {
    sync();
}

void AnimationClock::sync() {
    for (sprites::TdSprite* s : m_sprites) {
        if (s->Active()) {
            if (QTimer* t = s->Timer())
                t->stop();
            if (!m_due.contains(s))
                m_due.insert(s, m_now + qint64(s->Interval()));
        } else {
            m_due.remove(s);
        }
    }
}

void AnimationClock::advance(qint64 ms) {
    const qint64 end = m_now + ms;
    for (;;) {
        sprites::TdSprite* next = nullptr;
        qint64 when = std::numeric_limits<qint64>::max();
        for (sprites::TdSprite* s : m_sprites) {
            auto it = m_due.constFind(s);
            if (it != m_due.constEnd() && *it < when) {
                when = *it;
                next = s;
            }
        }
        if (!next || when > end)
            break;
        m_now = when;
        m_due[next] = when + qint64(next->Interval());
        next->AnimationTick();
        sync();
    }
    m_now = end;
}

} // namespace exercises
