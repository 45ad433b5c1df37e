// Pictures of the basic trainer: the motor body that carries each motor's
// gear disc on the field, the emergency-stop glyph of the switchboard and
// the open control cabinet of the overload-relay dialog.

#include "artgen.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

namespace {

QColor scaled(const QColor& c, double f) {
    auto ch = [f](int v) { return std::clamp(int(std::lround(v * f)), 0, 255); };
    return QColor(ch(c.red()), ch(c.green()), ch(c.blue()));
}

// Vertical shade of a horizontal cylinder seen from the side.
QLinearGradient cylinderShade(double top, double bottom, const QColor& c) {
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0, scaled(c, 1.55));
    g.setColorAt(0.28, scaled(c, 1.2));
    g.setColorAt(0.6, c);
    g.setColorAt(1, scaled(c, 0.5));
    return g;
}

// Horizontal shade of an upright rod or profile.
QLinearGradient uprightShade(double left, double right, const QColor& c) {
    QLinearGradient g(left, 0, right, 0);
    g.setColorAt(0, scaled(c, 0.75));
    g.setColorAt(0.35, scaled(c, 1.2));
    g.setColorAt(1, scaled(c, 0.6));
    return g;
}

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

// ---------------------------------------------------------------------------
// Open control cabinet, 272 x 354, seen from the front with its door
// swung open to the left.

const QColor kDuct(176, 180, 178);

// Slotted wiring duct with its lid.
void duct(QPainter& p, const QRectF& r) {
    const bool horizontal = r.width() > r.height();
    p.setPen(QPen(QColor(120, 124, 122), 0.8));
    p.setBrush(kDuct);
    p.drawRect(r);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(128, 132, 130));
    if (horizontal) {
        for (double x = r.left() + 2; x < r.right() - 2; x += 5) {
            p.drawRect(QRectF(x, r.top() + 0.5, 2, 2.5));
            p.drawRect(QRectF(x, r.bottom() - 3, 2, 2.5));
        }
        p.setBrush(uprightShade(0, 0, kDuct));
        p.setBrush(cylinderShade(r.top() + 3.5, r.bottom() - 3.5, scaled(kDuct, 1.02)));
        p.drawRect(QRectF(r.left(), r.top() + 3.5, r.width(), r.height() - 7));
    } else {
        for (double y = r.top() + 2; y < r.bottom() - 2; y += 5) {
            p.drawRect(QRectF(r.left() + 0.5, y, 2.5, 2));
            p.drawRect(QRectF(r.right() - 3, y, 2.5, 2));
        }
        p.setBrush(uprightShade(r.left() + 3.5, r.right() - 3.5, scaled(kDuct, 1.02)));
        p.drawRect(QRectF(r.left() + 3.5, r.top(), r.width() - 7, r.height()));
    }
}

void dinRail(QPainter& p, double left, double right, double y) {
    p.setPen(QPen(QColor(110, 114, 118), 0.6));
    p.setBrush(cylinderShade(y, y + 6, QColor(176, 180, 186)));
    p.drawRect(QRectF(left, y, right - left, 6));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 92, 96));
    for (double x = left + 4; x < right - 4; x += 12)
        p.drawRoundedRect(QRectF(x, y + 2, 6, 2), 1, 1);
}

void screw(QPainter& p, QPointF c, double r = 1.4) {
    p.setPen(QPen(QColor(70, 72, 76), 0.5));
    p.setBrush(QColor(196, 200, 206));
    p.drawEllipse(c, r, r);
    p.setPen(QPen(QColor(80, 82, 86), 0.6));
    p.drawLine(c - QPointF(r * 0.7, 0), c + QPointF(r * 0.7, 0));
}

void label(QPainter& p, const QRectF& r, const QString& text, const QColor& ink = Qt::black) {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(7);
    p.setFont(f);
    p.setPen(ink);
    p.drawText(r, Qt::AlignCenter, text);
}

void wire(QPainter& p, QPointF a, QPointF b, const QColor& c, double w = 1.2) {
    p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath path(a);
    const double my = (a.y() + b.y()) / 2;
    path.cubicTo(QPointF(a.x(), my), QPointF(b.x(), my), b);
    p.drawPath(path);
}

// A device housing in light grey with a soft shade.
void housing(QPainter& p, const QRectF& r, const QColor& c, double radius = 1.5) {
    p.setPen(QPen(scaled(c, 0.5), 0.7));
    p.setBrush(uprightShade(r.left(), r.right(), c));
    p.drawRoundedRect(r, radius, radius);
}

void drawDoor(QPainter& p) {
    // Inner face of the door, seen at an angle: taller at its free edge.
    const QPolygonF door{QPointF(46, 2), QPointF(3, -8), QPointF(3, 362), QPointF(46, 352)};
    QLinearGradient g(3, 0, 46, 0);
    g.setColorAt(0, QColor(222, 224, 218));
    g.setColorAt(1, QColor(160, 164, 158));
    p.setPen(QPen(QColor(110, 112, 108), 1));
    p.setBrush(g);
    p.drawPolygon(door);
    // Folded rim along the free edge.
    p.setPen(Qt::NoPen);
    p.setBrush(uprightShade(0, 8, QColor(200, 202, 196)));
    p.drawPolygon(QPolygonF{QPointF(0, -10), QPointF(8, -8), QPointF(8, 362), QPointF(0, 364)});
    // Gasket near the hinge.
    p.setPen(QPen(QColor(30, 30, 32), 2));
    p.drawLine(QPointF(40, 8), QPointF(40, 346));
    // Locking rod.
    p.setPen(QPen(QColor(150, 154, 160), 2));
    p.drawLine(QPointF(12, 10), QPointF(12, 344));
    // Pocket with the circuit diagrams.
    const QPolygonF pocket{QPointF(16, 120), QPointF(36, 124), QPointF(36, 226), QPointF(16, 232)};
    const QPolygonF papers{QPointF(18, 104), QPointF(34, 110), QPointF(34, 140), QPointF(18, 140)};
    p.setPen(QPen(QColor(150, 150, 150), 0.6));
    p.setBrush(QColor(246, 246, 240));
    p.drawPolygon(papers);
    p.setPen(QPen(QColor(120, 140, 180), 0.6));
    for (double y = 114; y < 124; y += 3)
        p.drawLine(QPointF(21, y), QPointF(31, y + 1.5));
    p.setPen(QPen(QColor(50, 52, 56), 0.8));
    p.setBrush(QColor(80, 84, 90));
    p.drawPolygon(pocket);
    p.setPen(QPen(QColor(120, 124, 130), 1));
    p.drawLine(QPointF(17, 124), QPointF(35, 127.5));
}

void drawShell(QPainter& p) {
    // Enclosure walls around the opening.
    const QColor wall(205, 208, 203);
    p.setPen(QPen(QColor(120, 122, 118), 1));
    p.setBrush(wall);
    p.drawRect(QRectF(44, 0, 227, 353));
    // Mounting plate.
    QLinearGradient plate(52, 8, 262, 344);
    plate.setColorAt(0, QColor(226, 222, 206));
    plate.setColorAt(1, QColor(196, 192, 176));
    p.setBrush(plate);
    p.setPen(QPen(QColor(130, 128, 118), 1));
    p.drawRect(QRectF(52, 8, 211, 338));
    // Depth: the inner walls shade the plate along the top and left.
    QLinearGradient top(0, 8, 0, 18);
    top.setColorAt(0, QColor(0, 0, 0, 90));
    top.setColorAt(1, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.fillRect(QRectF(52, 8, 211, 10), top);
    QLinearGradient left(52, 0, 64, 0);
    left.setColorAt(0, QColor(0, 0, 0, 80));
    left.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(QRectF(52, 8, 12, 338), left);
    // Hinges on the left wall.
    for (double y : {40.0, 170.0, 310.0}) {
        p.setBrush(uprightShade(42, 50, QColor(60, 62, 66)));
        p.drawRoundedRect(QRectF(42, y, 8, 20), 2, 2);
    }
}

void drawTopRow(QPainter& p) {
    dinRail(p, 70, 246, 52);
    // Main switch with its red handle on the yellow plate.
    housing(p, QRectF(74, 30, 26, 56), QColor(90, 94, 100));
    p.setPen(QPen(QColor(120, 100, 0), 0.7));
    p.setBrush(QColor(250, 204, 0));
    p.drawRect(QRectF(76, 40, 22, 22));
    p.setPen(QPen(QColor(90, 0, 0), 0.8));
    p.setBrush(cylinderShade(47, 55, QColor(210, 24, 16)));
    p.drawRoundedRect(QRectF(78, 47.5, 18, 7), 3, 3);
    p.setBrush(QColor(170, 10, 6));
    p.drawEllipse(QPointF(87, 51), 4, 4);
    label(p, QRectF(74, 64, 26, 9), QStringLiteral("-Q0"), Qt::white);
    for (int i = 0; i < 3; ++i) {
        screw(p, QPointF(80 + i * 7, 34));
        screw(p, QPointF(80 + i * 7, 81));
    }
    // Circuit breakers.
    for (int i = 0; i < 6; ++i) {
        const double x = 104 + i * 9;
        housing(p, QRectF(x, 34, 8.5, 48), QColor(236, 236, 232), 1);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 40, 44));
        p.drawRect(QRectF(x + 2, 51, 4.5, 8));
        p.setBrush(QColor(20, 20, 24));
        p.drawRect(QRectF(x + 2, 51, 4.5, 3.5));
        p.setBrush(QColor(30, 90, 200));
        p.drawRect(QRectF(x + 1.5, 64, 5.5, 3));
        screw(p, QPointF(x + 4.25, 38), 1.3);
        screw(p, QPointF(x + 4.25, 78), 1.3);
    }
    // 24 V power supply with vents and its DC-OK light.
    housing(p, QRectF(162, 32, 36, 52), QColor(196, 200, 204), 2);
    p.setPen(QPen(QColor(110, 114, 118), 1));
    for (double y = 36; y < 50; y += 3)
        p.drawLine(QPointF(167, y), QPointF(193, y));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 230, 70));
    p.drawEllipse(QPointF(168, 58), 1.6, 1.6);
    label(p, QRectF(164, 60, 32, 9), QStringLiteral("24V DC"));
    for (int i = 0; i < 4; ++i)
        screw(p, QPointF(168 + i * 8, 78));
    // Coupling relays with their yellow lights.
    for (int i = 0; i < 5; ++i) {
        const double x = 204 + i * 8;
        housing(p, QRectF(x, 36, 7.5, 46), QColor(60, 64, 70), 1);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(220, 224, 228));
        p.drawRect(QRectF(x + 1, 44, 5.5, 14));
        p.setBrush(i % 2 == 0 ? QColor(255, 200, 20) : QColor(110, 90, 30));
        p.drawEllipse(QPointF(x + 3.75, 64), 1.3, 1.3);
        screw(p, QPointF(x + 3.75, 39.5), 1.2);
        screw(p, QPointF(x + 3.75, 78.5), 1.2);
    }
    // Wires down into the duct and up into the top duct.
    const QColor blackWire(30, 30, 34), blueWire(30, 80, 200);
    for (int i = 0; i < 6; ++i) {
        wire(p, QPointF(108 + i * 9, 82), QPointF(110 + i * 9, 92), blackWire);
        wire(p, QPointF(108 + i * 9, 34), QPointF(106 + i * 9, 24), blackWire);
    }
    for (int i = 0; i < 5; ++i)
        wire(p, QPointF(208 + i * 8, 82), QPointF(206 + i * 6, 92), blueWire, 1);
    for (int i = 0; i < 3; ++i)
        wire(p, QPointF(80 + i * 7, 30), QPointF(82 + i * 6, 24), blackWire, 1.6);
}

void drawPlcRow(QPainter& p) {
    // Profile rail of the controller.
    p.setPen(QPen(QColor(120, 124, 130), 0.7));
    p.setBrush(cylinderShade(108, 174, QColor(184, 188, 194)));
    p.drawRect(QRectF(70, 110, 176, 62));
    const QColor mod(70, 74, 82);
    // Power supply module.
    housing(p, QRectF(74, 112, 22, 58), QColor(96, 100, 108), 1);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 230, 70));
    p.drawEllipse(QPointF(85, 120), 1.5, 1.5);
    p.setBrush(QColor(20, 20, 22));
    p.drawRect(QRectF(81, 128, 8, 10));
    p.setBrush(QColor(220, 220, 220));
    p.drawRect(QRectF(82, 129, 6, 4));
    label(p, QRectF(74, 156, 22, 9), QStringLiteral("PS"), Qt::white);
    // CPU with status lights, mode switch and memory card.
    housing(p, QRectF(98, 112, 30, 58), mod, 1);
    const QColor leds[5] = {QColor(60, 70, 60), QColor(60, 70, 60), QColor(40, 240, 70),
                            QColor(90, 70, 30), QColor(60, 70, 60)};
    for (int i = 0; i < 5; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(leds[i]);
        p.drawRect(QRectF(101, 116 + i * 5, 4, 2.5));
    }
    p.setBrush(QColor(255, 200, 40));
    p.drawRect(QRectF(101, 131, 4, 2.5));
    p.setBrush(QColor(30, 30, 34));
    p.drawRoundedRect(QRectF(110, 118, 14, 10), 2, 2);
    p.setBrush(QColor(200, 200, 204));
    p.drawRect(QRectF(115, 120, 4, 6));
    p.setBrush(QColor(40, 110, 60));
    p.drawRect(QRectF(109, 134, 16, 4));
    p.setBrush(QColor(30, 30, 34));
    p.drawRect(QRectF(106, 146, 14, 8));
    label(p, QRectF(98, 156, 30, 9), QStringLiteral("CPU"), Qt::white);
    // Four signal modules with channel lights and label strips.
    for (int m = 0; m < 4; ++m) {
        const double x = 130 + m * 28;
        housing(p, QRectF(x, 112, 27, 58), mod, 1);
        p.setPen(QPen(QColor(40, 42, 48), 0.6));
        p.setBrush(scaled(mod, 1.15));
        p.drawRect(QRectF(x + 2, 122, 23, 44));
        p.setPen(Qt::NoPen);
        for (int ch = 0; ch < 8; ++ch) {
            const bool on = ((m * 5 + ch * 3) % 7) < 3;
            p.setBrush(on ? QColor(50, 250, 80) : QColor(40, 70, 46));
            p.drawRect(QRectF(x + 4, 124.5 + ch * 5, 3, 2));
        }
        p.setBrush(QColor(236, 236, 228));
        p.drawRect(QRectF(x + 9, 123, 14, 40));
        p.setPen(QPen(QColor(140, 140, 140), 0.5));
        for (int ch = 0; ch < 8; ++ch)
            p.drawLine(QPointF(x + 11, 125.5 + ch * 5), QPointF(x + 20, 125.5 + ch * 5));
        label(p, QRectF(x, 112, 27, 9), m < 2 ? QStringLiteral("DI") : QStringLiteral("DO"),
              Qt::white);
    }
    // Front-connector wiring down into the duct.
    for (int m = 0; m < 4; ++m)
        for (int w = 0; w < 5; ++w)
            wire(p, QPointF(134 + m * 28 + w * 4, 169), QPointF(136 + m * 28 + w * 3, 178),
                 m < 2 ? QColor(30, 80, 200) : QColor(150, 20, 20), 1);
    for (int w = 0; w < 3; ++w)
        wire(p, QPointF(80 + w * 5, 169), QPointF(82 + w * 4, 178), QColor(30, 80, 200), 1.2);
}

void drawStarterRow(QPainter& p) {
    dinRail(p, 70, 246, 210);
    for (int i = 0; i < 6; ++i) {
        const double x = 74 + i * 28;
        // Contactor.
        housing(p, QRectF(x, 192, 24, 38), QColor(150, 154, 160), 2);
        p.setPen(QPen(QColor(70, 72, 76), 0.6));
        p.setBrush(QColor(226, 228, 224));
        p.drawRect(QRectF(x + 4, 203, 16, 14));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 42, 46));
        p.drawRect(QRectF(x + 8, 204.5, 8, 4));
        label(p, QRectF(x + 3, 209, 18, 8), QStringLiteral("K%1").arg(i + 1));
        for (int t = 0; t < 3; ++t) {
            screw(p, QPointF(x + 5 + t * 7, 196));
            screw(p, QPointF(x + 5 + t * 7, 226));
        }
        // Overload relay below it, with its current dial and reset button.
        housing(p, QRectF(x + 1, 231, 22, 27), QColor(128, 132, 138), 1.5);
        p.setPen(QPen(QColor(40, 40, 40), 0.6));
        p.setBrush(QColor(30, 90, 200));
        p.drawEllipse(QPointF(x + 8, 240), 3.4, 3.4);
        p.setPen(QPen(Qt::white, 0.8));
        p.drawLine(QPointF(x + 8, 240), QPointF(x + 8, 237));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 30, 20));
        p.drawRect(QRectF(x + 14, 236, 6, 4));
        p.setBrush(QColor(40, 120, 210));
        p.drawRect(QRectF(x + 14, 242, 6, 4));
        label(p, QRectF(x + 1, 247, 22, 9), QStringLiteral("F%1").arg(i + 1), Qt::white);
        for (int t = 0; t < 3; ++t) {
            wire(p, QPointF(x + 5 + t * 7, 196), QPointF(x + 4 + t * 7, 188), QColor(30, 30, 34),
                 1.4);
            wire(p, QPointF(x + 5 + t * 7, 257), QPointF(x + 6 + t * 6, 262), QColor(30, 30, 34),
                 1.4);
        }
    }
}

void drawTerminalRow(QPainter& p) {
    dinRail(p, 70, 246, 300);
    const double first = 74;
    const int count = 33;
    for (int i = 0; i < count; ++i) {
        const double x = first + i * 5;
        QColor c(150, 154, 158);
        if (i >= 12 && i < 18)
            c = QColor(60, 110, 200); // neutral and 0 V terminals
        if (i >= 30)
            c = QColor(60, 150, 60); // protective earth
        p.setPen(QPen(scaled(c, 0.55), 0.5));
        p.setBrush(uprightShade(x, x + 5, c));
        p.drawRect(QRectF(x, 280, 5, 46));
        if (i >= 30) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(240, 210, 20));
            for (double y = 284; y < 324; y += 6)
                p.drawRect(QRectF(x + 0.5, y, 4, 2.5));
        }
        screw(p, QPointF(x + 2.5, 285), 1.5);
        screw(p, QPointF(x + 2.5, 321), 1.5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(246, 246, 240));
        p.drawRect(QRectF(x + 0.5, 292, 4, 6));
    }
    // End brackets.
    for (double x : {first - 4, first + count * 5 + 1}) {
        p.setPen(QPen(QColor(40, 40, 40), 0.5));
        p.setBrush(QColor(70, 72, 78));
        p.drawRect(QRectF(x, 288, 3, 30));
    }
    // Wires up into the duct and cables down to the gland plate.
    const QColor up[4] = {QColor(30, 30, 34), QColor(30, 80, 200), QColor(150, 20, 20),
                          QColor(30, 30, 34)};
    for (int i = 0; i < count; ++i) {
        const double x = first + i * 5 + 2.5;
        QColor c = up[i % 4];
        if (i >= 12 && i < 18)
            c = QColor(80, 140, 230);
        if (i >= 30)
            c = QColor(40, 150, 40);
        wire(p, QPointF(x, 284), QPointF(x + 1, 274), c, 1.1);
        wire(p, QPointF(x, 322), QPointF(x, 336), c, 1.1);
    }
    // Multi-core cables leaving through the gland plate.
    for (int k = 0; k < 6; ++k) {
        const double x = 80 + k * 28;
        p.setPen(Qt::NoPen);
        p.setBrush(uprightShade(x, x + 12, QColor(60, 62, 68)));
        p.drawRoundedRect(QRectF(x, 334, 12, 20), 3, 3);
    }
}

QImage drawCabinet() {
    QImage img(272, 354, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    drawShell(p);
    // Ducts: two uprights and four runs across.
    duct(p, QRectF(54, 10, 14, 334));
    duct(p, QRectF(248, 10, 14, 334));
    for (double y : {10.0, 92.0, 176.0, 262.0})
        duct(p, QRectF(68, y, 180, 13));
    drawTopRow(p);
    drawPlcRow(p);
    drawStarterRow(p);
    drawTerminalRow(p);
    // Gland plate at the bottom.
    p.setPen(QPen(QColor(60, 62, 66), 0.6));
    p.setBrush(cylinderShade(344, 352, QColor(110, 114, 120)));
    p.drawRect(QRectF(52, 344, 211, 8));
    // The open door casts a soft shadow across the left of the plate.
    QLinearGradient shadow(46, 0, 90, 0);
    shadow.setColorAt(0, QColor(0, 0, 0, 70));
    shadow.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(QRectF(46, 0, 44, 354), shadow);
    drawDoor(p);
    p.end();
    return img;
}

void drawBasicPictures(art::Sink& sink) {
    sink.addPng(QStringLiteral("pictures/MOTORBODY.png"), drawMotorBody());
    sink.addPng(QStringLiteral("pictures/EMERGENCYSTOP.png"), drawEmergencyStop());
    sink.addPng(QStringLiteral("pictures/CABINETBASIC.png"), drawCabinet());
}

art::Family basicFamily("basic", &drawBasicPictures);

} // namespace
