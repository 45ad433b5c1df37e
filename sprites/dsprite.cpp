// Sprites and the sprite engine that draws them on a background sprite.

#include "dsprite.h"
#include "pixels.h"

#include <QPainter>
#include <algorithm>

namespace sprites {

using platform::TColor;
using namespace pixels;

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
