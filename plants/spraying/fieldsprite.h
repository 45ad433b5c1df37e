#pragma once
// A sprite of the spraying field that lets the view behind it show through:
// the pixels of its frames that have the frames' plain background colour
// are not painted, so a spray cone over a workpiece, or a hook on the
// chain, hides only what it really covers. Everything else (frames, timer,
// index, flags, automatic sizing) is the ordinary sprite.
//
// The paint event shows the frame drawn last (by the timer or by an index
// write), never the one the index has already moved on to.

#include "dsprite.h"

#include <QList>

class FieldSprite : public sprites::TdSprite {
    Q_OBJECT
public:
    explicit FieldSprite(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    const QImage& keyed(int index);

    // Keyed copies of the frames (ARGB, background see-through), by index;
    // rebuilt when the collection changes size.
    QList<QImage> m_keyed;
    const void* m_keyedFor = nullptr;
};
