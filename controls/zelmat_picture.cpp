#include "zelmat_picture.h"

#include "canvas.h"
#include "resources.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

using platform::TColor;

TZMPicture::TZMPicture(QWidget* parent) : QWidget(parent) {
    // Every panel places these controls at 25 x 25, the size of the pictures.
    resize(25, 25);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TZMPicture::~TZMPicture() {
    watchWindow(false);
}

void TZMPicture::SetAutosize(bool on) {
    m_autosize = on;
    if (m_autosize && !m_picture.isNull())
        resize(m_picture.size());
}

void TZMPicture::ResetObservations() {
    m_lastPictureName.clear();
    m_pictureLoads = 0;
    m_frameDraws = 0;
}

bool TZMPicture::LoadPicture(const QString& name) {
    m_lastPictureName = name;
    ++m_pictureLoads;
    QImage loaded = platform::picture(name);
    if (loaded.isNull()) {
        qWarning("panel control: no picture named %s", qPrintable(name));
        return false;
    }
    m_picture = std::move(loaded);
    m_frameInPlace = {};
    if (m_autosize)
        resize(m_picture.size());
    update();
    return true;
}

void TZMPicture::DrawFrame(bool pressed) {
    ++m_frameDraws;
    const int w = width(), h = height();
    // Only LoadPicture and this function change the picture: when the frame
    // asked for is the one last put in place at this size, no pixel changes.
    const FrameState want{pressed ? FramePressed : FrameReleased, w, h};
    if (m_frameInPlace == want)
        return;
    if (m_picture.isNull()) {
        // Nothing loaded yet: the frame goes into a blank picture of the
        // control's size.
        m_picture = QImage(w, h, QImage::Format_RGB32);
        m_picture.fill(platform::toQRgb(PictureBackground));
    }
    const TColor topLeft = pressed ? platform::clGray : PictureBackground;
    const TColor bottomRight = pressed ? platform::clWhite : PictureBackground;

    // The frame is redrawn on every property write of the push button, 40
    // times a second for every button of a panel. When the four lines are
    // already in place, drawing them would change no pixel: skip the drawing
    // and the repaint.
    // After the four lines the top and left edges hold the first colour,
    // except their far ends, which the bottom and right lines overwrite.
    const QRgb tl = platform::toQRgb(topLeft), br = platform::toQRgb(bottomRight);
    auto expected = [&](int x, int y) { return (x == w - 1 || y == h - 1) ? br : tl; };
    const QImage& pic = m_picture;
    const int pw = pic.width(), ph = pic.height();
    const uchar* bits = pic.constBits();
    const qsizetype bpl = pic.bytesPerLine();
    auto same = [&](int x, int y) {
        return x >= pw || y >= ph ||
               (reinterpret_cast<const QRgb*>(bits + y * bpl)[x] | 0xFF000000u) == expected(x, y);
    };
    auto frameInPlace = [&]() {
        for (int x = 0; x < w; ++x)
            if (!same(x, 0) || !same(x, h - 1))
                return false;
        for (int y = 1; y < h - 1; ++y)
            if (!same(0, y) || !same(w - 1, y))
                return false;
        return true;
    };
    if (w <= 0 || h <= 0 || frameInPlace()) {
        m_frameInPlace = want;
        return;
    }

    platform::Canvas canvas(&m_picture);
    canvas.setPenColor(topLeft);
    canvas.line(0, 0, w, 0);
    canvas.line(0, 0, 0, h);
    canvas.setPenColor(bottomRight);
    canvas.line(0, h - 1, w - 1, h - 1);
    canvas.line(w - 1, 0, w - 1, h);
    m_frameInPlace = want;
    update();
}

void TZMPicture::FireMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
}

void TZMPicture::FireMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
}

void TZMPicture::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    FireMouseDown(button, shift, x, y);
}

void TZMPicture::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    FireMouseUp(button, shift, x, y);
}

void TZMPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (m_picture.width() < width() || m_picture.height() < height())
        p.fillRect(rect(), platform::toQColor(PictureBackground));
    if (!m_picture.isNull())
        p.drawImage(0, 0, m_picture);
}

void TZMPicture::press(QMouseEvent* event) {
    event->accept();
    const QPoint pos = event->position().toPoint();
    m_held = true;
    m_heldButton = event->button();
    m_heldPos = pos;
    watchWindow(true);
    MouseDown(event->button(), event->modifiers(), pos.x(), pos.y());
}

void TZMPicture::mousePressEvent(QMouseEvent* event) {
    press(event);
}

// The second press of a double click arrives as a double-click event; it is
// a press like the first.
void TZMPicture::mouseDoubleClickEvent(QMouseEvent* event) {
    press(event);
}

void TZMPicture::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (!m_held)
        return; // already released when the mouse was lost
    const QPoint pos = event->position().toPoint();
    m_held = false;
    watchWindow(false);
    // A click is a left-button click, as everywhere on the desktop; press
    // and release events go on for any button.
    if (event->button() == Qt::LeftButton && rect().contains(pos) && OnClick)
        OnClick(this);
    MouseUp(event->button(), event->modifiers(), pos.x(), pos.y());
}

void TZMPicture::loseMouse() {
    if (!m_held)
        return;
    m_held = false;
    watchWindow(false);
    MouseUp(m_heldButton, QGuiApplication::keyboardModifiers(), m_heldPos.x(), m_heldPos.y());
}

static bool losesMouse(QEvent::Type t) {
    return t == QEvent::WindowBlocked || t == QEvent::WindowDeactivate || t == QEvent::Hide;
}

bool TZMPicture::event(QEvent* event) {
    const bool lost =
        losesMouse(event->type()) || (event->type() == QEvent::EnabledChange && !isEnabled());
    const bool result = QWidget::event(event);
    if (lost)
        loseMouse();
    return result;
}

bool TZMPicture::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_watchedWindow && losesMouse(event->type()))
        loseMouse();
    return QWidget::eventFilter(watched, event);
}

// While held, the control also watches its top-level window, which is the
// one that gets blocked by a modal box or deactivated.
void TZMPicture::watchWindow(bool on) {
    QWidget* top = on ? window() : nullptr;
    if (top == this)
        top = nullptr;
    if (m_watchedWindow == top)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = top;
    if (m_watchedWindow)
        m_watchedWindow->installEventFilter(this);
}
