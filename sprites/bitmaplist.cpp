// The animated bitmap-list control: frame steps on its own timer, the
// end-position flags, drawing and repaints.

#include "dsprite.h"
#include "pixels.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <climits>

namespace sprites {

using platform::TColor;
using namespace pixels;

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
        if (!s_clockDriven)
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
    if (!m_active || !m_timer || m_interval == 0 || !m_phase.isValid() || s_clockDriven)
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
    if (m_active && m_timer && (m_timer->isActive() || s_clockDriven) && resting()) {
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

} // namespace sprites
