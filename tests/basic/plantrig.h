#pragma once
// Drives the basic trainer's windows without the wall clock: a simulated
// millisecond clock steps every sprite's animation at its own interval,
// phased from the moment the sprite became active (as its timer would be),
// and the 25 ms scan tick runs the plant step, the lamps and the sprites'
// steps in between. The sprites' real timers are kept stopped so that an
// event loop run by a test cannot add steps of its own.

#include "dsprite.h"
#include "field.h"
#include "global.h"
#include "swboard.h"

#include <QHash>
#include <QTimer>
#include <QtGlobal>
#include <limits>

namespace basictest {

class AnimationClock {
public:
    explicit AnimationClock(QList<sprites::TdSprite*> sprites) : m_sprites(std::move(sprites)) {
        sync();
    }

    qint64 now() const { return m_now; }

    // Takes note of sprites started or stopped since the last call.
    void sync() {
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

    // Runs every animation step due up to now + ms, in time order (sprites
    // due at the same moment in list order).
    void advance(qint64 ms) {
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

private:
    QList<sprites::TdSprite*> m_sprites;
    QHash<sprites::TdSprite*, qint64> m_due;
    qint64 m_now = 0;
};

// One scan tick of the plant side, as the frame runs it after the outputs
// have been read: the plant step, the lamps, then 25 ms of animation.
inline void plantTick(TfrmField& field, TfrmSwitchboard* board, AnimationClock& clock) {
    field.UpdatePlant();
    if (board)
        board->UpdateLamps();
    clock.sync();
    clock.advance(25);
}

inline char motorChar(TfrmField::MotorState s) {
    switch (s) {
    case TfrmField::MotorState::Forward:
        return 'F';
    case TfrmField::MotorState::Reverse:
        return 'R';
    default:
        return '.';
    }
}

// The plant's observable state as named values: M (motors M1..M6 as
// '.', 'F', 'R'), C1..C7 (cylinder frame index), E6 and E7 (hex).
inline QHash<QString, QString> observe(const TfrmField& field) {
    QHash<QString, QString> v;
    QString m;
    for (int i = 1; i <= TfrmField::MotorCount; ++i)
        m += QLatin1Char(motorChar(field.Motor(i)));
    v.insert(QStringLiteral("M"), m);
    for (int c = 1; c <= TfrmField::CylinderCount; ++c)
        v.insert(QStringLiteral("C%1").arg(c), QString::number(field.CylinderPosition(c)));
    v.insert(QStringLiteral("E6"),
             QStringLiteral("%1").arg(global::InputImage[6], 2, 16, QLatin1Char('0')));
    v.insert(QStringLiteral("E7"),
             QStringLiteral("%1").arg(global::InputImage[7], 2, 16, QLatin1Char('0')));
    return v;
}

} // namespace basictest
