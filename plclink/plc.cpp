#include "plc.h"

#include "canvas.h"
#include "global.h"

#include <QPaintEvent>
#include <QPainter>

using platform::TColor;

namespace {

constexpr TColor FaceColour = platform::rgb(0, 64, 64);
const QRect RunLedRect(20, 44, 9, 9);
const QRect StopLedRect(20, 60, 9, 9);

// Left edge of each pair of columns; even bytes in the upper row (top 2),
// odd bytes in the lower row (top 70).
constexpr int ColumnLeft[8] = {136, 168, 204, 236, 272, 304, 340, 372};

// A shape of the classic class library: outline with a black one-pixel pen,
// inside with the fill colour.
void drawShape(QPainter& p, const QRect& r, TColor fill) {
    p.fillRect(r, platform::toQColor(platform::clBlack));
    p.fillRect(r.adjusted(1, 1, -1, -1), platform::toQColor(fill));
}

} // namespace

TfrmPLC::TfrmPLC(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Siemens S7-300 PLC  inputs & outputs"));
    setFixedSize(ClientWidth, ClientHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(platform::pixelFont(QStringLiteral("MS Sans Serif"), 11));
    for (auto& img : m_images) {
        img = QImage(ByteImageWidth, ByteImageHeight, QImage::Format_RGB32);
        img.fill(platform::toQRgb(FaceColour));
    }
    FormCreate();
}

QRect TfrmPLC::ByteImageRect(int n) {
    if (n < 0 || n > 15)
        return {};
    return QRect(ColumnLeft[n / 2], n % 2 == 0 ? 2 : 70, ByteImageWidth, ByteImageHeight);
}

QString TfrmPLC::ByteImageName(int n) {
    return (n < 8 ? QStringLiteral("imgEB") : QStringLiteral("imgAB")) + QString::number(n);
}

void TfrmPLC::DrawByteBackground(QImage& image, int byteNo) {
    // Opaque, of the image's size.
    if (image.size() != QSize(ByteImageWidth, ByteImageHeight) ||
        image.format() != QImage::Format_RGB32)
        image = QImage(ByteImageWidth, ByteImageHeight, QImage::Format_RGB32);
    const int w = image.width(), h = image.height();
    platform::Canvas c(&image);
    c.fillRect(0, 0, w, h, FaceColour);
    c.setPenColor(platform::clBlack);
    c.line(w - 1, 0, w - 1, h - 1);

    const QFont small = platform::pixelFont(QStringLiteral("Arial"), platform::pointsToPixels(5));
    const QFont big = platform::pixelFont(QStringLiteral("Arial"), platform::pointsToPixels(8));
    c.setFont(small);
    c.setFontColor(platform::clTeal);
    c.setTextBackground(true, FaceColour);
    c.setBrushColor(FaceColour);
    for (int b = 0; b < 8; ++b) {
        const int y = 2 + 8 * b;
        c.rectangle(4, y, 10, y + 6);
        if (b == 0) {
            c.setFont(big);
            c.textOut(19, 2, QString::number(byteNo));
            c.setFont(small);
        }
        c.textOut(12, y - 1, QString::number(b));
    }
}

void TfrmPLC::DrawByteLeds(QImage& image, std::uint8_t value, TColor on) {
    platform::Canvas c(&image);
    c.setPenColor(platform::clBlack);
    for (int b = 0; b < 8; ++b) {
        c.setBrushColor((value >> b) & 1 ? on : platform::clGray);
        c.rectangle(4, 2 + 8 * b, 10, 8 + 8 * b);
    }
}

void TfrmPLC::FormCreate() {
    for (int n = 0; n < 16; ++n)
        DrawByteBackground(m_images[std::size_t(n)], n);
    for (int n = 0; n < 8; ++n)
        global::ShownInputs[n] = std::uint8_t(~global::InputImage[n]);
    for (int n = 0; n < 16; ++n)
        global::ShownOutputs[n] = std::uint8_t(~global::OutputImage[n]);
    update();
}

void TfrmPLC::redrawColumn(int n, std::uint8_t value) {
    DrawByteLeds(m_images[std::size_t(n)], value, platform::clLime);
    ++m_columnRedraws;
    if (OnColumnRedrawn)
        OnColumnRedrawn(n);
    update(ByteImageRect(n));
}

void TfrmPLC::UpdateLeds() {
    // The caches were complemented at creation, so the first update redraws
    // every column; a column is also redrawn on the first update when its
    // byte happened to change to exactly that complement in between.
    const bool refresh = global::RefreshLeds || !m_updatedOnce;
    global::RefreshLeds = false;
    m_updatedOnce = true;
    for (int n = 0; n < 8; ++n) {
        const std::uint8_t v = global::InputImage[n];
        if (v != global::ShownInputs[n] || refresh) {
            redrawColumn(n, v);
            global::ShownInputs[n] = v;
        }
    }
    for (int n = 8; n < 16; ++n) {
        const std::uint8_t v = global::OutputImage[n];
        if (v != global::ShownOutputs[n] || refresh) {
            redrawColumn(n, v);
            global::ShownOutputs[n] = v;
        }
    }
}

void TfrmPLC::SetRunLed(TColor colour) {
    if (colour == m_runLed)
        return;
    m_runLed = colour;
    update(RunLedRect);
}

void TfrmPLC::SetStopLed(TColor colour) {
    if (colour == m_stopLed)
        return;
    m_stopLed = colour;
    update(StopLedRect);
}

void TfrmPLC::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setClipRegion(event->region());
    p.fillRect(rect(), platform::toQColor(platform::clSilver));

    // The CPU face.
    drawShape(p, QRect(6, 2, 127, 137), FaceColour);

    // The badge: a raised panel in teal with its caption centred.
    const QRect badge(14, 14, 61, 17);
    p.fillRect(badge, platform::toQColor(platform::clTeal));
    p.setPen(platform::toQColor(platform::clWhite));
    p.drawLine(badge.left(), badge.top(), badge.right() - 1, badge.top());
    p.drawLine(badge.left(), badge.top(), badge.left(), badge.bottom() - 1);
    p.setPen(platform::toQColor(platform::clGray));
    p.drawLine(badge.left(), badge.bottom(), badge.right(), badge.bottom());
    p.drawLine(badge.right(), badge.top(), badge.right(), badge.bottom());
    p.setPen(platform::toQColor(platform::clWhite));
    p.setFont(platform::pixelFont(QStringLiteral("Arial"), 11, true));
    p.drawText(badge, Qt::AlignCenter, QStringLiteral("SIEMENS"));

    // Status LEDs and their labels.
    drawShape(p, RunLedRect, m_runLed);
    drawShape(p, StopLedRect, m_stopLed);
    p.setFont(platform::pixelFont(QStringLiteral("Arial"), 8));
    p.drawText(QRect(36, 44, 18, 10), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
               QStringLiteral("RUN"));
    p.drawText(QRect(36, 60, 21, 10), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
               QStringLiteral("STOP"));

    for (int n = 0; n < 16; ++n)
        p.drawImage(ByteImageRect(n).topLeft(), m_images[std::size_t(n)]);
}
