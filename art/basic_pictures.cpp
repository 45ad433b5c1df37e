// Pictures of the basic trainer: the motor body that carries each motor's
// gear disc on the field, the emergency-stop glyph of the switchboard and
// the open control cabinet of the overload-relay dialog (drawn by the shared
// cabinet code in picture_helpers.cpp).

#include "artgen.h"
#include "picture_helpers.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

using art::pictures::cylinderShade;
using art::pictures::scaled;
using art::pictures::uprightShade;

// ---------------------------------------------------------------------------
// Motor body, 70 x 50: fan cover on the left, ribbed frame, terminal box on
// top, feet, drive-end shield and shaft on the right, centred on y = 25 where
// the gear disc sits. Plain white around it: the field draws it with white
// as the transparent colour.

QImage drawMotorBody() {
    QImage img(70, 50, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor paint(62, 96, 142);
    const QColor edge(24, 36, 56);

    // Floor shadow under the feet.
    QRadialGradient sh(QPointF(32, 48), 30);
    sh.setColorAt(0, QColor(0, 0, 0, 50));
    sh.setColorAt(1, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sh);
    p.drawEllipse(QPointF(32, 48), 28, 2.5);

    // Feet.
    for (double x : {11.0, 38.0}) {
        QPainterPath foot;
        foot.moveTo(x + 3, 36);
        foot.lineTo(x + 14, 36);
        foot.lineTo(x + 16, 44);
        foot.lineTo(x + 17, 44);
        foot.lineTo(x + 17, 47);
        foot.lineTo(x, 47);
        foot.lineTo(x, 44);
        foot.lineTo(x + 1, 44);
        foot.closeSubpath();
        p.setPen(QPen(edge, 0.8));
        p.setBrush(uprightShade(x, x + 17, scaled(paint, 0.85)));
        p.drawPath(foot);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(20, 24, 30));
        p.drawEllipse(QPointF(x + 3.5, 45.5), 1.1, 0.9);
        p.drawEllipse(QPointF(x + 13.5, 45.5), 1.1, 0.9);
    }

    // Lifting eye.
    p.setPen(QPen(scaled(paint, 0.7), 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(16, 6.5), 2.6, 2.6);
    p.setPen(QPen(edge, 0.6));
    p.drawEllipse(QPointF(16, 6.5), 3.5, 3.5);

    // Terminal box with lid, screws and cable gland.
    const QRectF tb(24, 2, 18, 9);
    p.setPen(QPen(edge, 0.8));
    p.setBrush(uprightShade(tb.left(), tb.right(), paint));
    p.drawRoundedRect(tb, 1.2, 1.2);
    p.setBrush(cylinderShade(1, 4.5, scaled(paint, 1.05)));
    p.drawRoundedRect(QRectF(23, 1, 20, 3.5), 1, 1);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 204, 210));
    for (double x : {25.5, 40.5})
        p.drawEllipse(QPointF(x, 2.7), 0.8, 0.8);
    p.setPen(QPen(QColor(10, 10, 12), 0.6));
    p.setBrush(cylinderShade(5, 9, QColor(50, 52, 56)));
    p.drawRect(QRectF(42, 5, 4, 4));
    p.drawRect(QRectF(46, 5.5, 2, 3));

    // Fan cover: rounded at the left end, with air slots.
    const QRectF fan(1, 12, 11, 26);
    p.setPen(QPen(edge, 0.9));
    p.setBrush(cylinderShade(fan.top(), fan.bottom(), scaled(paint, 0.92)));
    QPainterPath cover;
    cover.moveTo(12, 12);
    cover.lineTo(6, 12);
    cover.cubicTo(2, 12, 1, 16, 1, 25);
    cover.cubicTo(1, 34, 2, 38, 6, 38);
    cover.lineTo(12, 38);
    cover.closeSubpath();
    p.drawPath(cover);
    p.setPen(QPen(QColor(14, 22, 36), 1.0));
    for (double y = 15; y <= 35; y += 3)
        p.drawLine(QPointF(3.5, y), QPointF(10, y));

    // Frame with cooling ribs.
    const QRectF frame(11, 9.5, 44, 31);
    p.setPen(QPen(edge, 0.9));
    p.setBrush(cylinderShade(frame.top(), frame.bottom(), paint));
    p.drawRoundedRect(frame, 2, 2);
    for (double y = frame.top() + 2.5; y < frame.bottom() - 1; y += 3) {
        p.setPen(QPen(QColor(255, 255, 255, 55), 1));
        p.drawLine(QPointF(frame.left() + 2, y), QPointF(frame.right() - 2, y));
        p.setPen(QPen(QColor(0, 0, 20, 90), 1));
        p.drawLine(QPointF(frame.left() + 2, y + 1), QPointF(frame.right() - 2, y + 1));
    }
    // Flange rings at both ends of the frame.
    for (double x : {frame.left() + 1, frame.right() - 3}) {
        p.setPen(QPen(edge, 0.6));
        p.setBrush(cylinderShade(frame.top() - 0.5, frame.bottom() + 0.5, scaled(paint, 1.08)));
        p.drawRect(QRectF(x, frame.top() - 0.5, 2.5, frame.height() + 1));
    }
    // Rating plate.
    p.setPen(QPen(QColor(90, 94, 100), 0.6));
    p.setBrush(QColor(214, 218, 222));
    p.drawRect(QRectF(39, 27, 10, 7));
    p.setPen(QPen(QColor(110, 114, 120), 0.5));
    for (double y : {29.0, 30.8, 32.6})
        p.drawLine(QPointF(40.5, y), QPointF(47.5, y));

    // Drive-end shield and bearing cap.
    QPainterPath shield;
    shield.moveTo(54, 12);
    shield.lineTo(58, 12);
    shield.cubicTo(61.5, 12, 62.5, 17, 62.5, 25);
    shield.cubicTo(62.5, 33, 61.5, 38, 58, 38);
    shield.lineTo(54, 38);
    shield.closeSubpath();
    p.setPen(QPen(edge, 0.9));
    p.setBrush(cylinderShade(12, 38, scaled(paint, 1.05)));
    p.drawPath(shield);
    p.setBrush(cylinderShade(19, 31, scaled(paint, 0.95)));
    p.drawRoundedRect(QRectF(61, 19, 4, 12), 1.5, 1.5);

    // Shaft with its key, running out to the right edge under the gear disc.
    p.setPen(QPen(QColor(70, 74, 80), 0.7));
    p.setBrush(cylinderShade(22, 28, QColor(168, 172, 178)));
    p.drawRect(QRectF(64.5, 22, 6, 6));
    p.setPen(QPen(QColor(90, 94, 100), 0.8));
    p.drawLine(QPointF(66, 23.3), QPointF(70, 23.3));
    p.end();
    // The transparent colour is taken from the bottom-left pixel.
    img.setPixel(0, 49, qRgb(255, 255, 255));
    return img;
}

// ---------------------------------------------------------------------------
// Emergency-stop glyph, 25 x 25: red mushroom head on a yellow plate, grey
// ring around it.

QImage drawEmergencyStop() {
    QImage img(25, 25, QImage::Format_RGB32);
    img.fill(qRgb(191, 191, 191));
    QPainter p(&img);
    // Yellow plate with a bevel.
    p.fillRect(1, 1, 23, 23, QColor(150, 120, 0));
    p.fillRect(1, 1, 22, 22, QColor(255, 236, 110));
    p.fillRect(2, 2, 21, 21, QColor(250, 204, 0));
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(12.5, 12.5);
    // Collar and shadow.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawEllipse(c + QPointF(0.8, 0.9), 9.6, 9.6);
    p.setBrush(QColor(40, 40, 44));
    p.drawEllipse(c, 9.4, 9.4);
    // Mushroom head.
    QRadialGradient g(c - QPointF(2.8, 3.2), 11);
    g.setColorAt(0, QColor(255, 140, 120));
    g.setColorAt(0.35, QColor(235, 30, 20));
    g.setColorAt(1, QColor(120, 0, 0));
    p.setPen(QPen(QColor(90, 0, 0), 0.8));
    p.setBrush(g);
    p.drawEllipse(c, 8, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawEllipse(c - QPointF(3.2, 3.6), 2.2, 1.5);
    p.end();
    return img;
}

void drawBasicPictures(art::Sink& sink) {
    sink.addPng(QStringLiteral("pictures/MOTORBODY.png"), drawMotorBody());
    sink.addPng(QStringLiteral("pictures/EMERGENCYSTOP.png"), drawEmergencyStop());
    sink.addPng(QStringLiteral("pictures/CABINETBASIC.png"), art::pictures::drawCabinet({}));
}

art::Family basicFamily("basic", &drawBasicPictures);

} // namespace
