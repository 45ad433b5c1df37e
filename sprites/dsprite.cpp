#include "dsprite.h"

#include "bmp.h"

#include <QBuffer>
#include <QFile>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <climits>

namespace sprites {

using platform::TColor;

TdIndexError::TdIndexError(int index)
    : TdError(QStringLiteral("List index out of bounds (%1)").arg(index)) {}

// ---------------------------------------------------------------- filers

void TdValueWriter::DefineBinaryProperty(const QString& name, const Reader&, const Writer& write,
                                         bool hasData) {
    if (!hasData)
        return;
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    write(buf);
    values.append({name, bytes});
}

void TdValueReader::DefineBinaryProperty(const QString& name, const Reader& read, const Writer&,
                                         bool) {
    for (const auto& [key, bytes] : values) {
        if (key != name)
            continue;
        QByteArray copy = bytes;
        QBuffer buf(&copy);
        buf.open(QIODevice::ReadOnly);
        read(buf);
        return;
    }
}

// ---------------------------------------------------------------- TdPersistent

void TdPersistent::EndUpdate() {
    if (m_updateCount > 0)
        --m_updateCount;
    Changed();
}

void TdPersistent::Changed() {
    if (m_updateCount == 0 && OnChange)
        OnChange(this);
}

bool TdPersistent::AssignTo(TdPersistent*) const {
    return false;
}
void TdPersistent::DefineProperties(TdFiler&) {}
void TdPersistent::Assign(const TdPersistent* source) {
    if (source)
        source->AssignTo(this);
}

// ---------------------------------------------------------------- TdBitmaps

namespace {

quint32 le32(const QByteArray& b) {
    const auto* p = reinterpret_cast<const uchar*>(b.constData());
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

QByteArray le32Bytes(quint32 v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// The name as it is stored: Latin-1 bytes, checked.
QByteArray storedName(const QString& name) {
    if (name.size() > TdBitmaps::MaxNameLength)
        throw TdError(QStringLiteral("Frame name too long: %1 characters, at most %2")
                          .arg(name.size())
                          .arg(TdBitmaps::MaxNameLength));
    for (const QChar c : name) {
        if (c.unicode() == 0)
            throw TdError(QStringLiteral("Frame name \"%1\" holds a zero character")
                              .arg(QString(name).replace(QChar(0), QChar('?'))));
        if (c.unicode() > 0xFF)
            throw TdError(QStringLiteral("Frame name \"%1\" is not an 8-bit name").arg(name));
    }
    return name.toLatin1();
}

} // namespace

TdBitmaps::~TdBitmaps() {
    OnChange = nullptr;
    m_frames.clear();
    m_names.clear();
}

const QImage& TdBitmaps::Items(int index) const {
    if (index < 0 || index >= m_frames.size())
        throw TdIndexError(index);
    return m_frames[index];
}

int TdBitmaps::Add(const QString& name, const QImage& bitmap) {
    storedName(name);
    // QImage shares pixels until either side writes: a later change by the
    // caller detaches its copy, so the stored frame stays as it was.
    m_frames.append(bitmap);
    m_names.append(name);
    Changed();
    return Count() - 1;
}

void TdBitmaps::Clear() {
    TdUpdateBracket bracket(*this);
    m_frames.clear();
    m_names.clear();
}

void TdBitmaps::Assign(const TdPersistent* source) {
    if (!source) {
        Clear();
        return;
    }
    if (source == this)
        return;
    const auto* other = dynamic_cast<const TdBitmaps*>(source);
    if (!other)
        return;
    TdUpdateBracket bracket(*this);
    Clear();
    for (int i = 0; i < other->Count(); ++i)
        Add(other->m_names[i], other->m_frames[i]);
}

void TdBitmaps::DefineProperties(TdFiler& filer) {
    filer.DefineBinaryProperty(
        QStringLiteral("Bitmaps"), [this](QIODevice& d) { ReadData(d); },
        [this](QIODevice& d) { WriteData(d); }, Count() > 0);
}

void TdBitmaps::LoadFromStream(QIODevice& stream) {
    qint64 offset = 0; // from the start of this collection stream
    auto readField = [&](qint64 n, const QString& what) {
        const QByteArray b = stream.read(n);
        if (b.size() != n)
            throw TdError(QStringLiteral("Stream read error: the stream ends inside %1 (offset %2)")
                              .arg(what)
                              .arg(offset));
        offset += n;
        return b;
    };

    {
        const QByteArray sig = stream.read(4);
        if (sig.size() != 4 || le32(sig) != Signature)
            throw TdError(QStringLiteral("Invalid file format"));
        offset = 4;
    }
    const qint32 count = qint32(le32(readField(4, QStringLiteral("the frame count"))));
    for (qint32 i = 0; i < count; ++i) {
        const qint64 recordStart = offset;
        const qint32 len =
            qint32(le32(readField(4, QStringLiteral("the name length of frame %1").arg(i))));
        if (len < 1 || len > MaxNameLength + 1)
            throw TdError(QStringLiteral("Invalid name length %1 of frame %2 (offset %3)")
                              .arg(len)
                              .arg(i)
                              .arg(recordStart));
        const QByteArray raw = readField(len, QStringLiteral("the name of frame %1").arg(i));
        const int zero = raw.indexOf('\0');
        const QByteArray nameBytes = zero < 0 ? raw : raw.left(zero);
        if (nameBytes.size() > MaxNameLength)
            throw TdError(QStringLiteral("Name of frame %1 is not terminated (offset %2)")
                              .arg(i)
                              .arg(recordStart + 4));
        const QString name = QString::fromLatin1(nameBytes);
        QImage frame;
        QString err;
        qint64 length = 0;
        if (!platform::readBmp(stream, &frame, &err, &length))
            throw TdError(QStringLiteral("Invalid bitmap in frame %1 \"%2\" at offset %3: %4")
                              .arg(i)
                              .arg(name)
                              .arg(offset)
                              .arg(err));
        offset += length;
        Add(name, frame);
    }
}

void TdBitmaps::SaveToStream(QIODevice& stream) const {
    QByteArray out = le32Bytes(Signature) + le32Bytes(quint32(Count()));
    for (int i = 0; i < Count(); ++i) {
        const QByteArray name = storedName(m_names[i]);
        out += le32Bytes(quint32(name.size() + 1));
        out += name;
        out += '\0';
        out += platform::encodeBmp(m_frames[i]);
    }
    if (stream.write(out) != out.size())
        throw TdError(QStringLiteral("Stream write error: %1").arg(stream.errorString()));
}

void TdBitmaps::LoadFromFile(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw TdError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
    LoadFromStream(f);
}

void TdBitmaps::SaveToFile(const QString& fileName) const {
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw TdError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, f.errorString()));
    SaveToStream(f);
}

void TdBitmaps::ReadData(QIODevice& stream) {
    TdUpdateBracket bracket(*this);
    Clear();
    LoadFromStream(stream);
}

void TdBitmaps::WriteData(QIODevice& stream) {
    TdUpdateBracket bracket(*this);
    SaveToStream(stream);
}

QByteArray TdBitmaps::toStreamBytes() const {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    SaveToStream(buf);
    return bytes;
}

void TdBitmaps::loadFromBytes(const QByteArray& bytes) {
    QByteArray copy = bytes;
    QBuffer buf(&copy);
    buf.open(QIODevice::ReadOnly);
    LoadFromStream(buf);
}

// ---------------------------------------------------------------- pixel helpers

namespace {

constexpr QRgb Opaque = 0xFF000000u;

// Copies the area src of a frame (any format) into dst at (dx, dy), clipped
// to both images.
void blit(QImage& dst, int dx, int dy, const QImage& src, QRect area) {
    area &= src.rect();
    QRect target(dx + (area.x()), dy + (area.y()), area.width(), area.height());
    // dx, dy is where src's (0, 0) lands.
    const QRect clipped = target & dst.rect();
    if (clipped.isEmpty())
        return;
    const int sx0 = clipped.x() - dx;
    const int sy0 = clipped.y() - dy;
    const bool rgb = src.format() == QImage::Format_RGB32 || src.format() == QImage::Format_ARGB32;
    for (int row = 0; row < clipped.height(); ++row) {
        QRgb* d = reinterpret_cast<QRgb*>(dst.scanLine(clipped.y() + row)) + clipped.x();
        const int sy = sy0 + row;
        if (rgb) {
            const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(sy)) + sx0;
            for (int c = 0; c < clipped.width(); ++c)
                d[c] = s[c] | Opaque;
        } else {
            for (int c = 0; c < clipped.width(); ++c)
                d[c] = src.pixel(sx0 + c, sy) | Opaque;
        }
    }
}

QRgb transparentColour(const QImage& frame) {
    return frame.pixel(0, frame.height() - 1) & 0x00FFFFFFu;
}

} // namespace

// ---------------------------------------------------------------- TdBitmapList

TdBitmapList::TdBitmapList(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_bitmaps.OnChange = [this](TdPersistent*) { BitmapsChanged(); };
    resize(100, 100);
}

TdBitmapList::~TdBitmapList() {
    m_bitmaps.OnChange = nullptr;
    m_active = false;
    if (m_timer)
        m_timer->stop();
}

void TdBitmapList::applyTimer() {
    if (!m_timer) {
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, [this] {
            if (m_realign) {
                m_realign = false;
                m_timer->start(int(std::min<quint32>(m_interval, INT_MAX)));
            }
            AnimationTick();
        });
    }
    m_parked = false;
    m_realign = false;
    m_timer->setInterval(int(std::min<quint32>(m_interval, INT_MAX)));
    // An interval of 0 would fire whenever the event loop is idle; like the
    // classic timer, such a timer exists but never fires.
    if (m_interval > 0) {
        m_timer->start();
        m_phase.start();
    }
}

bool TdBitmapList::resting() const {
    const int n = m_bitmaps.Count();
    const int last = m_playReverseOrder ? 0 : n - 1;
    return n > 0 && !m_playLoop && m_bitmapIndex == last && m_drawnIndex == last &&
           m_surfaceCurrent && m_limitSwitchRev == (last == 0) &&
           m_limitSwitchFwd == (last == n - 1);
}

// Restarts a parked timer so that its next step falls where it would have
// fallen had it run on.
void TdBitmapList::unpark() {
    if (!m_parked)
        return;
    m_parked = false;
    if (!m_active || !m_timer || m_interval == 0 || !m_phase.isValid())
        return;
    const qint64 interval = qint64(std::min<quint32>(m_interval, INT_MAX));
    m_realign = true;
    m_timer->start(int(interval - m_phase.elapsed() % interval));
}

void TdBitmapList::SetPlayLoop(bool value) {
    if (value == m_playLoop)
        return;
    m_playLoop = value;
    unpark();
}

void TdBitmapList::SetPlayReverseOrder(bool value) {
    if (value == m_playReverseOrder)
        return;
    m_playReverseOrder = value;
    unpark();
}

void TdBitmapList::SetLimitSwitchFwd(bool value) {
    if (value == m_limitSwitchFwd)
        return;
    m_limitSwitchFwd = value;
    unpark();
}

void TdBitmapList::SetLimitSwitchRev(bool value) {
    if (value == m_limitSwitchRev)
        return;
    m_limitSwitchRev = value;
    unpark();
}

void TdBitmapList::SetActive(bool value) {
    if (value == m_active)
        return;
    m_active = value;
    m_parked = false;
    // The timer object is kept and only stopped: Active := false may come
    // from inside the timer's own tick, where deleting it is not allowed.
    if (m_timer)
        m_timer->stop();
    if (value)
        applyTimer();
    else
        Invalidate();
}

void TdBitmapList::SetInterval(quint32 ms) {
    if (ms == m_interval)
        return;
    m_interval = ms;
    if (m_active && m_timer) {
        m_timer->stop();
        applyTimer();
    }
}

void TdBitmapList::SetBitmapIndex(int index) {
    if (index == m_bitmapIndex || index < 0 || index >= m_bitmaps.Count())
        return;
    m_bitmapIndex = index;
    DrawBitmap(index);
    unpark();
}

void TdBitmapList::SetTransparent(bool value) {
    if (value == m_transparent)
        return;
    m_transparent = value;
    m_surfaceCurrent = false;
    Invalidate();
}

void TdBitmapList::SetColor(TColor c) {
    if (c == m_color)
        return;
    m_color = c;
    m_surfaceCurrent = false;
    Invalidate();
}

void TdBitmapList::SetAutoSize(bool value) {
    if (value == m_autoSize)
        return;
    m_autoSize = value;
    if (value)
        SetBounds(Left(), Top(), Width(), Height());
}

bool TdBitmapList::Visible() const {
    return !isHidden() || !testAttribute(Qt::WA_WState_ExplicitShowHide);
}

void TdBitmapList::SetBounds(int left, int top, int w, int h) {
    if (m_autoSize) {
        int aw = 0, ah = 0;
        if (CanAutoSize(&aw, &ah)) {
            w = aw;
            h = ah;
        }
    }
    setGeometry(left, top, std::max(0, w), std::max(0, h));
}

bool TdBitmapList::CanAutoSize(int* w, int* h) const {
    if (m_bitmaps.Count() == 0 || m_bitmapIndex < 0 || m_bitmapIndex >= m_bitmaps.Count())
        return false;
    const QImage& f = m_bitmaps.Items(m_bitmapIndex);
    *w = f.width();
    *h = f.height();
    return true;
}

QImage& TdBitmapList::SurfaceForDrawing() {
    // Whoever asks for the surface may draw on it.
    m_surfaceCurrent = false;
    if (m_surface.size() != size()) {
        QImage next(size(), QImage::Format_RGB32);
        next.fill(platform::toQRgb(m_color));
        if (!m_surface.isNull())
            blit(next, 0, 0, m_surface, m_surface.rect());
        m_surface = next;
    }
    return m_surface;
}

void TdBitmapList::fillSurface() {
    SurfaceForDrawing().fill(platform::toQRgb(m_color));
    Invalidate();
}

void TdBitmapList::DrawBitmap(int index) {
    // A resting animation draws its end frame again on every step; when the
    // surface already shows exactly that frame there is nothing to draw or
    // show, only the flags to set.
    if (index != m_drawnIndex || !m_surfaceCurrent || index < 0 || index >= m_bitmaps.Count()) {
        drawFrame(index);
        m_surfaceCurrent = true;
    }
    m_drawnIndex = index;
    m_limitSwitchRev = index == 0;
    m_limitSwitchFwd = index == m_bitmaps.Count() - 1;
}

void TdBitmapList::drawFrame(int index) {
    const QImage& frame = m_bitmaps.Items(index); // throws before drawing
    if (!frame.isNull()) {
        QImage& surface = SurfaceForDrawing();
        if (m_transparent) {
            // Composed off-screen, copied in one step.
            QImage off(frame.size(), QImage::Format_RGB32);
            const QRgb fill = platform::toQRgb(m_color);
            const QRgb t = transparentColour(frame);
            const QImage src = frame.convertToFormat(QImage::Format_RGB32);
            for (int y = 0; y < off.height(); ++y) {
                const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
                QRgb* d = reinterpret_cast<QRgb*>(off.scanLine(y));
                for (int x = 0; x < off.width(); ++x)
                    d[x] = (s[x] & 0x00FFFFFFu) == t ? fill : (s[x] | Opaque);
            }
            blit(surface, 0, 0, off, off.rect());
        } else {
            blit(surface, 0, 0, frame, frame.rect());
        }
        Invalidate(QRect(QPoint(0, 0), frame.size()));
    }
}

void TdBitmapList::AnimationTick() {
    const int n = m_bitmaps.Count();
    if (n == 0) {
        SetActive(false);
        return;
    }
    int& i = m_bitmapIndex;
    if (i < 0 || i >= n)
        i = std::clamp(i, 0, n - 1);
    if (!m_bitmaps.Items(i).isNull())
        DrawBitmap(i);
    if (m_playReverseOrder) {
        if (i > 0)
            --i;
        else if (m_playLoop)
            i = n - 1;
    } else {
        if (i < n - 1)
            ++i;
        else if (m_playLoop)
            i = 0;
    }
    // At the end of a stroke further steps would change nothing: the timer
    // rests until a property write gives it something to do.
    if (m_active && m_timer && m_timer->isActive() && resting()) {
        m_timer->stop();
        m_parked = true;
    }
}

void TdBitmapList::BitmapsChanged() {
    m_drawnIndex = -1;
    m_surfaceCurrent = false;
    unpark();
    const int n = m_bitmaps.Count();
    if (n > 0) {
        int w = 0, h = 0;
        for (int i = 0; i < n; ++i) {
            w = std::max(w, m_bitmaps.Items(i).width());
            h = std::max(h, m_bitmaps.Items(i).height());
        }
        if (m_bitmapIndex > n - 1)
            SetBitmapIndex(n - 1);
        SetWidth(w);
        SetHeight(h);
    } else {
        SetBitmapIndex(0);
        SetWidth(50);
        SetHeight(50);
    }
    if (isVisible() && !m_inPaint)
        repaint();
}

// A repaint shows the frame the last step drew (the timer has already moved
// the index on to the next one) and leaves the end-position flags alone:
// they follow the frame steps only, so a window being shown or covered
// never moves a limit switch.
void TdBitmapList::Paint() {
    const int n = m_bitmaps.Count();
    const int index = m_drawnIndex >= 0 && m_drawnIndex < n ? m_drawnIndex : m_bitmapIndex;
    if (n > 0 && index >= 0 && index < n) {
        drawFrame(index);
        m_surfaceCurrent = index == m_drawnIndex;
    } else {
        fillSurface();
    }
}

bool TdBitmapList::AssignTo(QObject*) const {
    return false;
}

void TdBitmapList::MouseEnter() {
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TdBitmapList::MouseLeave() {
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void TdBitmapList::Invalidate(const QRect& r) {
    if (m_inPaint)
        return;
    if (r.isNull())
        update();
    else
        update(r);
}

void TdBitmapList::paintEvent(QPaintEvent*) {
    m_inPaint = true;
    try {
        Paint();
    } catch (const TdError&) {
        // Paint only draws indices inside the list; nothing to report.
    }
    m_inPaint = false;
    QPainter p(this);
    p.drawImage(0, 0, m_surface); // Paint has sized it
}

void TdBitmapList::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    SurfaceForDrawing();
}

void TdBitmapList::enterEvent(QEnterEvent* e) {
    QWidget::enterEvent(e);
    MouseEnter();
}

void TdBitmapList::leaveEvent(QEvent* e) {
    QWidget::leaveEvent(e);
    MouseLeave();
}

// ---------------------------------------------------------------- TdSpriteObj

TdSpriteObj::TdSpriteObj(TdSprite* sprite) : Sprite(sprite) {}

TdSpriteObj::~TdSpriteObj() {
    if (Host)
        Host->unregister(this);
    for (TdSpriteObj* leader : m_leaders)
        leader->Followers.removeIf([this](const TdFollower& f) { return f.follower == this; });
    for (const TdFollower& f : Followers)
        f.follower->m_leaders.removeAll(this);
}

int TdSpriteObj::CompareZOrder(const TdSpriteObj* a, const TdSpriteObj* b) {
    return a->ZOrder > b->ZOrder ? 1 : a->ZOrder < b->ZOrder ? -1 : 0;
}

void TdSpriteObj::Compose(QImage& dst, int dx, int dy, const TdSpriteObj& obj, const QRect& src) {
    if (obj.Image.isNull())
        return;
    QRect area = src & obj.Image.rect();
    // Where obj's (0, 0) lands in dst.
    const int ox = dx - src.x();
    const int oy = dy - src.y();
    const QRect target =
        QRect(area.x() + ox, area.y() + oy, area.width(), area.height()) & dst.rect();
    for (int row = 0; row < target.height(); ++row) {
        const int sy = target.y() + row - oy;
        const int sx = target.x() - ox;
        QRgb* d = reinterpret_cast<QRgb*>(dst.scanLine(target.y() + row)) + target.x();
        const QRgb* m = reinterpret_cast<const QRgb*>(obj.Mask.constScanLine(sy)) + sx;
        const QRgb* im = reinterpret_cast<const QRgb*>(obj.Image.constScanLine(sy)) + sx;
        for (int c = 0; c < target.width(); ++c)
            d[c] = ((d[c] & m[c]) ^ im[c]) | Opaque;
    }
}

void TdSpriteObj::SetImage(const QImage& frame) {
    Source = frame;
    Image = Mask = Buffer = Under = QImage();
    Width = frame.width();
    Height = frame.height();
    if (frame.isNull()) {
        Width = Height = 0;
        return;
    }
    const QRgb t = transparentColour(frame);
    Image = frame.convertToFormat(QImage::Format_RGB32).copy();
    Mask = QImage(Width, Height, QImage::Format_RGB32);
    for (int y = 0; y < Height; ++y) {
        QRgb* im = reinterpret_cast<QRgb*>(Image.scanLine(y));
        QRgb* m = reinterpret_cast<QRgb*>(Mask.scanLine(y));
        for (int x = 0; x < Width; ++x) {
            if ((im[x] & 0x00FFFFFFu) == t) {
                im[x] = Opaque;
                m[x] = 0xFFFFFFFFu;
            } else {
                im[x] |= Opaque;
                m[x] = Opaque;
            }
        }
    }
    const QRgb fill = platform::toQRgb(Host ? Host->Color() : platform::clWhite);
    Buffer = QImage(Width, Height, QImage::Format_RGB32);
    Buffer.fill(fill);
    Under = Buffer.copy();
}

void TdSpriteObj::Render() {
    if (!Host)
        return;
    const QList<TdSpriteObj*> list = Host->m_spriteList;
    const QRect mine = Rect();
    for (TdSpriteObj* o : list) {
        // A collision handler may have changed the list.
        if (!Host || !Host->m_spriteList.contains(o))
            continue;
        if (o == this) {
            Compose(Buffer, 0, 0, *this, QRect(0, 0, Width, Height));
        } else if (o->Shown && o->Rect().intersects(mine)) {
            Compose(Buffer, o->X - X, o->Y - Y, *o, QRect(0, 0, o->Width, o->Height));
            if (OnCollision)
                OnCollision(this, o);
        }
    }
    if (!Host)
        return;
    blit(Host->SurfaceForDrawing(), X, Y, Buffer, Buffer.rect());
    Host->Invalidate(mine);
}

void TdSpriteObj::RestoreArea(int sx, int sy, int w, int h, int x, int y) {
    if (!Host || w <= 0 || h <= 0)
        return;
    const QRect r(x, y, w, h);
    if (OnRestoreArea)
        OnRestoreArea(r);
    for (TdSpriteObj* o : Host->m_spriteList) {
        if (o == this || !o->Shown || !o->Rect().intersects(r))
            continue;
        const QRect i = o->Rect() & r;
        Compose(Under, sx + (i.x() - x), sy + (i.y() - y), *o,
                QRect(i.x() - o->X, i.y() - o->Y, i.width(), i.height()));
    }
    QImage& surface = Host->SurfaceForDrawing();
    // Under's (sx, sy) lands at (x, y).
    blit(surface, x - sx, y - sy, Under, QRect(sx, sy, w, h));
    Host->Invalidate(r);
}

void TdSpriteObj::MoveTo(int nx, int ny) {
    if (Source.isNull() || !Host)
        return;
    if (Shown) {
        // Old rectangle A, new rectangle B, exclusive right and bottom.
        const int ar = X + Width, ab = Y + Height;
        const QRect a(X, Y, Width, Height);
        const QRect b(nx, ny, Width, Height);
        if (!a.intersects(b)) {
            RestoreArea(0, 0, Width, Height, X, Y);
        } else {
            const QRect i = a & b;
            const int il = i.x(), it = i.y(), ir = i.x() + i.width(), ib = i.y() + i.height();
            // Horizontal strip D (uncovered columns), vertical strip E (rows).
            const QRect d = nx > X ? QRect(QPoint(X, Y), QPoint(il - 1, ab - 1))
                                   : QRect(QPoint(ir, Y), QPoint(ar - 1, ab - 1));
            const QRect e = ny < Y ? QRect(QPoint(X, ib), QPoint(ar - 1, ab - 1))
                                   : QRect(QPoint(X, Y), QPoint(ar - 1, it - 1));
            if (ny != Y)
                RestoreArea(e.x() - X, e.y() - Y, e.width(), e.height(), e.x(), e.y());
            if (nx != X)
                RestoreArea(d.x() - X, d.y() - Y, d.width(), d.height(), d.x(), d.y());
        }
    }
    const int hostCount = Host->Bitmaps().Count();
    const int hostIndex = Host->BitmapIndex();
    if (hostCount > 0 && hostIndex >= 0 && hostIndex < hostCount) {
        Under.fill(platform::toQRgb(Host->Color()));
        blit(Under, -nx, -ny, Host->Bitmaps().Items(hostIndex), QRect(nx, ny, Width, Height));
    }
    Buffer = Under.copy();
    OldX = X;
    OldY = Y;
    X = nx;
    Y = ny;
    if (OnChangePos)
        OnChangePos(OldX, OldY, nx, ny);
    Render();
    if (!Followers.isEmpty())
        MoveFollowers();
    Shown = true;
}

void TdSpriteObj::SetPos(int nx, int ny) {
    if (nx == X && ny == Y)
        return;
    if (Shown) {
        MoveTo(nx, ny);
        return;
    }
    OldX = X;
    OldY = Y;
    X = nx;
    Y = ny;
    if (OnChangePos)
        OnChangePos(OldX, OldY, nx, ny);
    if (!Followers.isEmpty())
        MoveFollowers();
}

void TdSpriteObj::MoveFollowers() {
    const int dx = OldX == NoPos ? 0 : X - OldX;
    const int dy = OldX == NoPos ? 0 : Y - OldY;
    const QList<TdFollower> list = Followers;
    for (const TdFollower& f : list) {
        if (!Followers.contains(f))
            continue;
        if (f.follower->Shown && f.mode != 0)
            f.follower->MoveTo(f.follower->X + ((f.mode & 1) ? dx : 0),
                               f.follower->Y + ((f.mode & 2) ? dy : 0));
    }
}

bool TdSpriteObj::leads(const TdSpriteObj* other) const {
    for (const TdFollower& f : Followers)
        if (f.follower == other || f.follower->leads(other))
            return true;
    return false;
}

bool TdSpriteObj::AddFollower(TdSpriteObj* follower, int mode) {
    if (!follower || follower == this || follower->leads(this))
        return false;
    for (TdFollower& f : Followers) {
        if (f.follower == follower) {
            f.mode = mode;
            return true;
        }
    }
    Followers.append({follower, mode});
    follower->m_leaders.append(this);
    return true;
}

void TdSpriteObj::RemoveFollower(TdSpriteObj* follower) {
    if (Followers.removeIf([follower](const TdFollower& f) { return f.follower == follower; }))
        follower->m_leaders.removeAll(this);
}

// ---------------------------------------------------------------- TdSprite

TdSprite::TdSprite(QWidget* parent) : TdBitmapList(parent) {
    m_spriteObj = std::make_unique<TdSpriteObj>(this);
    m_spriteObj->OnChangePos = [this](int ox, int oy, int nx, int ny) {
        DoChangePos(ox, oy, nx, ny);
    };
    m_spriteObj->OnCollision = [this](TdSpriteObj* o, TdSpriteObj* other) {
        DoCollision(o, other);
    };
}

TdSprite::~TdSprite() {
    SetActive(false);
    // Every sprite drawn on this one loses its background.
    const QList<TdSpriteObj*> hosted = m_spriteList;
    for (TdSpriteObj* o : hosted)
        if (o->Sprite && o->Sprite != this)
            o->Sprite->Notification(this);
    m_spriteObj.reset();
    m_spriteList.clear();
}

void TdSprite::unregister(TdSpriteObj* obj) {
    m_spriteList.removeAll(obj);
}

void TdSprite::SetBackground(TdSprite* value) {
    if (value == this)
        return;
    TdSpriteObj* obj = m_spriteObj.get();
    const bool changed = value != m_background;
    m_background = value;
    if (obj->Host)
        obj->Host->unregister(obj);
    obj->Host = value;
    // On a new background nothing of this sprite has been drawn yet, so
    // its first move must not restore anything from the old one.
    if (changed)
        obj->Shown = false;
    if (!value)
        return;
    value->m_spriteList.removeAll(obj);
    value->m_spriteList.append(obj);
    std::sort(value->m_spriteList.begin(), value->m_spriteList.end(),
              [](const TdSpriteObj* a, const TdSpriteObj* b) {
                  return TdSpriteObj::CompareZOrder(a, b) < 0;
              });
    const int n = Bitmaps().Count();
    if (n > 0 && BitmapIndex() >= 0 && BitmapIndex() < n)
        obj->SetImage(Bitmaps().Items(BitmapIndex()));
}

void TdSprite::SetZOrder(int value) {
    m_zOrder = value;
    m_spriteObj->ZOrder = value;
}

void TdSprite::SetPosition(int top, int left) {
    if (m_background) {
        m_spriteObj->SetPos(left, top);
    } else {
        SetTop(top);
        SetLeft(left);
    }
}

void TdSprite::DrawBitmap(int index) {
    if (!m_background) {
        TdBitmapList::DrawBitmap(index);
        return;
    }
    const QImage& frame = Bitmaps().Items(index);
    m_spriteObj->SetImage(frame);
    if (m_spriteObj->Shown)
        m_spriteObj->MoveTo(m_spriteObj->X, m_spriteObj->Y);
}

void TdSprite::Paint() {
    if (OnBeginPaint)
        OnBeginPaint(this);
    TdBitmapList::Paint();
    const QList<TdSpriteObj*> list = m_spriteList;
    for (TdSpriteObj* o : list)
        if (m_spriteList.contains(o) && o->Shown)
            o->MoveTo(o->X, o->Y);
    if (OnEndPaint)
        OnEndPaint(this);
}

void TdSprite::Loaded() {
    TdBitmapList::Loaded();
    if (Bitmaps().Count() == 0) {
        QImage back;
        if (Width() > 0 && Height() > 0) {
            back = QImage(Width(), Height(), QImage::Format_RGB32);
            back.fill(platform::toQRgb(Color()));
            if (m_background) {
                const QRgb black = qRgb(0, 0, 0);
                for (int x = 0; x < Width(); ++x) {
                    back.setPixel(x, 0, black);
                    back.setPixel(x, Height() - 1, black);
                }
                for (int y = 0; y < Height(); ++y) {
                    back.setPixel(0, y, black);
                    back.setPixel(Width() - 1, y, black);
                }
            }
        }
        Bitmaps().Add(QStringLiteral("Back"), back);
        if (m_background)
            SetBackground(m_background);
    }
    if (m_background) {
        const int px = Left() - m_background->Left();
        const int py = Top() - m_background->Top();
        if (Visible())
            m_spriteObj->MoveTo(px, py);
        else
            m_spriteObj->SetPos(px, py);
        setVisible(false);
    }
}

bool TdSprite::AssignTo(QObject* dest) const {
    auto* d = qobject_cast<TdSprite*>(dest);
    if (!d)
        return TdBitmapList::AssignTo(dest);
    if (d == this)
        return true;
    d->SetBackground(m_background);
    d->SetZOrder(m_zOrder);
    d->SetActive(Active());
    d->SetInterval(Interval());
    d->SetTransparent(Transparent());
    d->Bitmaps().Assign(&Bitmaps());
    d->SetBitmapIndex(BitmapIndex());
    d->OnMouseEnter = OnMouseEnter;
    d->OnMouseLeave = OnMouseLeave;
    return true;
}

void TdSprite::Notification(QObject* component) {
    if (component && component == m_background)
        SetBackground(nullptr);
}

void TdSprite::DoChangePos(int oldX, int oldY, int newX, int newY) {
    if (OnChangePos)
        OnChangePos(oldX, oldY, newX, newY);
}

void TdSprite::DoCollision(TdSpriteObj* obj, TdSpriteObj* other) {
    if (OnCollision)
        OnCollision(obj->Sprite, other->Sprite);
}

// ---------------------------------------------------------------- loading

void LoadSprite(TdSprite& s, const TdSpriteSettings& v) {
    s.SetBounds(v.left, v.top, v.width, v.height);
    s.SetActive(v.active);
    s.SetInterval(v.interval);
    s.SetTransparent(v.transparent);
    if (!v.bitmaps.isEmpty()) {
        TdValueReader reader({{QStringLiteral("Bitmaps"), v.bitmaps}});
        s.Bitmaps().DefineProperties(reader);
    }
    s.SetBitmapIndex(v.bitmapIndex);
    s.SetPlayLoop(v.playLoop);
    s.SetPlayReverseOrder(v.playReverseOrder);
    s.SetLimitSwitchFwd(v.limitSwitchFwd);
    s.SetLimitSwitchRev(v.limitSwitchRev);
    s.SetAutoSize(v.autoSize);
    s.SetColor(v.color);
    s.SetZOrder(v.zOrder);
    if (v.visible != s.Visible())
        s.SetVisible(v.visible);
    if (v.background)
        s.SetBackground(v.background);
    s.Loaded();
}

} // namespace sprites
