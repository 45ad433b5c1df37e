#include "fieldsprite.h"

#include "canvas.h"
#include "framesets.h"

#include <QPainter>

FieldSprite::FieldSprite(QWidget* parent) : sprites::TdSprite(parent) {
    // Not opaque: Qt paints the parent (and lower siblings) first.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

const QImage& FieldSprite::keyed(int index) {
    const sprites::TdBitmaps& frames = Bitmaps();
    // The collection's first frame identifies the set: a new set (or a
    // changed count) starts the cache afresh.
    const void* id = frames.Count() > 0 ? frames.Items(0).constBits() : nullptr;
    if (m_keyed.size() != frames.Count() || m_keyedFor != id) {
        m_keyed = QList<QImage>(frames.Count());
        m_keyedFor = id;
    }
    QImage& k = m_keyed[index];
    if (k.isNull()) {
        k = platform::seeThrough(frames.Items(index), platform::toQRgb(sprites::FrameBackground));
    }
    return k;
}

void FieldSprite::paintEvent(QPaintEvent*) {
    const int n = Bitmaps().Count();
    if (n == 0)
        return;
    const int drawn = DrawnIndex();
    const int index = drawn >= 0 && drawn < n ? drawn : std::clamp(BitmapIndex(), 0, n - 1);
    QPainter p(this);
    p.drawImage(0, 0, keyed(index));
}
