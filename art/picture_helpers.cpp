/*
 * Paints an open control cabinet on a 272 x 354 image: the enclosure shell and mounting plate,
 * slotted wiring ducts, then four rows of devices on rails, the gland plate, the door's shadow and
 * finally the opened door. Painting order builds the layers: ducts go down before the rows so
 * devices and wires lie over them, and the door comes last over the left edge. The CabinetLayout
 * counts of breakers, coupling relays and motors decide how many devices are drawn and where later
 * devices in a row start; the controller row is fixed. scaled and the two gradient builders supply
 * the shading throughout.
 */
#include "picture_helpers.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <algorithm>
#include <cmath>

namespace art::pictures {

// Multiplies each channel by f, rounds, and clamps to 0..255. Alpha is not carried over, so the
// result is opaque. For example, (100, 50, 200) at 1.2 gives (120, 60, 240); at 1.55 the 200 would
// clamp to 255.
QColor scaled(const QColor& c, double f) {
    auto ch = [f](int v) { return std::clamp(int(std::lround(v * f)), 0, 255); };
    return QColor(ch(c.red()), ch(c.green()), ch(c.blue()));
}

// Vertical shade of a horizontal cylinder seen from the side.
QLinearGradient cylinderShade(double top, double bottom, const QColor& c) {
    // The gradient runs vertically only, so it can shade a shape at any x. Above top and below
    // bottom, the end colours continue under Qt's default pad spread.
    QLinearGradient g(0, top, 0, bottom);
    // A bright highlight near the top, the base colour at 60 percent and half brightness at the
    // bottom, like light from above on a round surface.
    g.setColorAt(0, scaled(c, 1.55));
    g.setColorAt(0.28, scaled(c, 1.2));
    g.setColorAt(0.6, c);
    g.setColorAt(1, scaled(c, 0.5));
    return g;
}

// Horizontal shade of an upright rod or profile.
QLinearGradient uprightShade(double left, double right, const QColor& c) {
    // Brightest at 35 percent from the left and darker at both sides, with the right side darker
    // than the left.
    QLinearGradient g(left, 0, right, 0);
    g.setColorAt(0, scaled(c, 0.75));
    g.setColorAt(0.35, scaled(c, 1.2));
    g.setColorAt(1, scaled(c, 0.6));
    return g;
}

namespace {

// Duct body colour; the lid uses a slightly brighter version of it.
const QColor kDuct(176, 180, 178);

// Slotted wiring duct with its lid.
void duct(QPainter& p, const QRectF& r) {
    // The longer side decides the orientation, so a square rect is treated as upright.
    const bool horizontal = r.width() > r.height();
    p.setPen(QPen(QColor(120, 124, 122), 0.8));
    p.setBrush(kDuct);
    p.drawRect(r);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(128, 132, 130));
    if (horizontal) {
        // Slots every 5 pixels along both long edges, starting 2 in from the end and stopping 2
        // before it. The lid drawn next covers the middle, leaving only these slot rows visible.
        for (double x = r.left() + 2; x < r.right() - 2; x += 5) {
            p.drawRect(QRectF(x, r.top() + 0.5, 2, 2.5));
            p.drawRect(QRectF(x, r.bottom() - 3, 2, 2.5));
        }
        p.setBrush(uprightShade(0, 0, kDuct));
        // The lid strip is inset 3.5 from each long side, so on the 13-pixel runs across it is 6
        // pixels high.
        p.setBrush(cylinderShade(r.top() + 3.5, r.bottom() - 3.5, scaled(kDuct, 1.02)));
        p.drawRect(QRectF(r.left(), r.top() + 3.5, r.width(), r.height() - 7));
    } else {
        for (double y = r.top() + 2; y < r.bottom() - 2; y += 5) {
            p.drawRect(QRectF(r.left() + 0.5, y, 2.5, 2));
            p.drawRect(QRectF(r.right() - 3, y, 2.5, 2));
        }
        // Upright ducts get the same lid turned sideways; on the 14-pixel uprights it is 7 wide.
        p.setBrush(uprightShade(r.left() + 3.5, r.right() - 3.5, scaled(kDuct, 1.02)));
        p.drawRect(QRectF(r.left() + 3.5, r.top(), r.width() - 7, r.height()));
    }
}

// A rail 6 pixels high with its top at y, shaded as a cylinder, with a rounded slot every 12
// pixels starting 4 in from the left.
void dinRail(QPainter& p, double left, double right, double y) {
    p.setPen(QPen(QColor(110, 114, 118), 0.6));
    p.setBrush(cylinderShade(y, y + 6, QColor(176, 180, 186)));
    p.drawRect(QRectF(left, y, right - left, 6));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 92, 96));
    for (double x = left + 4; x < right - 4; x += 12)
        p.drawRoundedRect(QRectF(x, y + 2, 6, 2), 1, 1);
}

// Round head with a horizontal slot reaching 70 percent of the radius each way. r defaults to 1.4.
void screw(QPainter& p, QPointF c, double r = 1.4) {
    p.setPen(QPen(QColor(70, 72, 76), 0.5));
    p.setBrush(QColor(196, 200, 206));
    p.drawEllipse(c, r, r);
    p.setPen(QPen(QColor(80, 82, 86), 0.6));
    p.drawLine(c - QPointF(r * 0.7, 0), c + QPointF(r * 0.7, 0));
}

// Text at a fixed 7-pixel size, centred in r; longer text is not shrunk to fit.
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
    // The control points sit at mid-height directly above or below each end, so the wire leaves a
    // and enters b vertically and bends sideways in the middle. Ends with equal x give a straight
    // line.
    QPainterPath path(a);
    const double my = (a.y() + b.y()) / 2;
    path.cubicTo(QPointF(a.x(), my), QPointF(b.x(), my), b);
    p.drawPath(path);
}

// A device housing in light grey with a soft shade.
void housing(QPainter& p, const QRectF& r, const QColor& c, double radius = 1.5) {
    // The outline is half the brightness of the housing colour.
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
    // The narrow folded rim at x 0 to 8 is painted over the door's free edge.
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
    // Faint blue lines across the papers, slanted to follow the door's perspective.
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
    // The walls fill from x 44 to the right edge. The mounting plate, inset 8 pixels within them,
    // carries every device row.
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
    // Translucent black fades to clear over 10 pixels along the top and 12 along the left, painted
    // over the plate.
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

void drawTopRow(QPainter& p, const CabinetLayout& layout) {
    // Rail at y 52 to 58, behind the middle of the row's devices.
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
    for (int i = 0; i < layout.breakers; ++i) {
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
    // 24 V power supply with vents and its DC-OK light, right of the
    // breakers.
    const double psu = 162 + (layout.breakers - 6) * 9;
    // The supply's x follows the breaker count: 162 for six breakers, which end at 158, plus 9 for
    // each extra breaker, so eight breakers give 180. Its 36-pixel housing plus a 6-pixel gap puts
    // the relays at psu + 42.
    housing(p, QRectF(psu, 32, 36, 52), QColor(196, 200, 204), 2);
    p.setPen(QPen(QColor(110, 114, 118), 1));
    for (double y = 36; y < 50; y += 3)
        p.drawLine(QPointF(psu + 5, y), QPointF(psu + 31, y));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 230, 70));
    p.drawEllipse(QPointF(psu + 6, 58), 1.6, 1.6);
    label(p, QRectF(psu + 2, 60, 32, 9), QStringLiteral("24V DC"));
    for (int i = 0; i < 4; ++i)
        screw(p, QPointF(psu + 6 + i * 8, 78));
    // Coupling relays with their yellow lights.
    const double relays = psu + 42;
    for (int i = 0; i < layout.couplingRelays; ++i) {
        const double x = relays + i * 8;
        housing(p, QRectF(x, 36, 7.5, 46), QColor(60, 64, 70), 1);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(220, 224, 228));
        p.drawRect(QRectF(x + 1, 44, 5.5, 14));
        // Even-indexed relays show a bright light and odd ones a dim one, a fixed alternating
        // pattern.
        p.setBrush(i % 2 == 0 ? QColor(255, 200, 20) : QColor(110, 90, 30));
        p.drawEllipse(QPointF(x + 3.75, 64), 1.3, 1.3);
        screw(p, QPointF(x + 3.75, 39.5), 1.2);
        screw(p, QPointF(x + 3.75, 78.5), 1.2);
    }
    // Wires down into the duct and up into the top duct.
    const QColor blackWire(30, 30, 34), blueWire(30, 80, 200);
    // Each breaker gets one wire down from its bottom at y 82 into the duct that starts at y 92,
    // and one up from its top at y 34 into the top duct, which ends at y 23.
    for (int i = 0; i < layout.breakers; ++i) {
        wire(p, QPointF(108 + i * 9, 82), QPointF(110 + i * 9, 92), blackWire);
        wire(p, QPointF(108 + i * 9, 34), QPointF(106 + i * 9, 24), blackWire);
    }
    // Relay wires leave at pitch 8 and bunch to pitch 6 where they enter the duct.
    for (int i = 0; i < layout.couplingRelays; ++i)
        wire(p, QPointF(relays + 4 + i * 8, 82), QPointF(relays + 2 + i * 6, 92), blueWire, 1);
    for (int i = 0; i < 3; ++i)
        wire(p, QPointF(80 + i * 7, 30), QPointF(82 + i * 6, 24), blackWire, 1.6);
}

void drawPlcRow(QPainter& p) {
    // Profile rail of the controller.
    p.setPen(QPen(QColor(120, 124, 130), 0.7));
    // The gradient spans 108 to 174, slightly beyond the rail's 110 to 172.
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
    // This amber rectangle lands exactly on the fourth status light (116 + 3 * 5 = 131) and
    // repaints it bright.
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
        // Modules sit at a 28-pixel pitch from x 130, each 27 wide, so the fourth ends at x 241
        // inside the rail.
        const double x = 130 + m * 28;
        housing(p, QRectF(x, 112, 27, 58), mod, 1);
        p.setPen(QPen(QColor(40, 42, 48), 0.6));
        p.setBrush(scaled(mod, 1.15));
        p.drawRect(QRectF(x + 2, 122, 23, 44));
        p.setPen(Qt::NoPen);
        for (int ch = 0; ch < 8; ++ch) {
            // A fixed pattern of lit channels. Module 0 lights channels 0, 3, 5 and 7, whose (ch *
            // 3) % 7 values are 0, 2, 1 and 0.
            const bool on = ((m * 5 + ch * 3) % 7) < 3;
            p.setBrush(on ? QColor(50, 250, 80) : QColor(40, 70, 46));
            p.drawRect(QRectF(x + 4, 124.5 + ch * 5, 3, 2));
        }
        p.setBrush(QColor(236, 236, 228));
        p.drawRect(QRectF(x + 9, 123, 14, 40));
        p.setPen(QPen(QColor(140, 140, 140), 0.5));
        for (int ch = 0; ch < 8; ++ch)
            p.drawLine(QPointF(x + 11, 125.5 + ch * 5), QPointF(x + 20, 125.5 + ch * 5));
        // The first two modules are labelled DI and wired in blue below; the other two are DO and
        // wired in red.
        label(p, QRectF(x, 112, 27, 9), m < 2 ? QStringLiteral("DI") : QStringLiteral("DO"),
              Qt::white);
    }
    // Front-connector wiring down into the duct.
    for (int m = 0; m < 4; ++m)
        for (int w = 0; w < 5; ++w)
            wire(p, QPointF(134 + m * 28 + w * 4, 169), QPointF(136 + m * 28 + w * 3, 178),
                 m < 2 ? QColor(30, 80, 200) : QColor(150, 20, 20), 1);
    // Three wires from the power supply module into the same duct.
    for (int w = 0; w < 3; ++w)
        wire(p, QPointF(80 + w * 5, 169), QPointF(82 + w * 4, 178), QColor(30, 80, 200), 1.2);
}

// Starter pitch on the rail: six starters fit at full size; more are drawn
// narrower so they still fit between the ducts.
double starterPitch(const CabinetLayout& layout) {
    // Six starters at 28 fill the 168 pixels from x 74, and more motors share those same 168, so
    // eight get 21 each. Zero motors takes the first branch, so no division happens.
    return layout.motors <= 6 ? 28.0 : 168.0 / layout.motors;
}

void drawStarterRow(QPainter& p, const CabinetLayout& layout) {
    dinRail(p, 70, 246, 210);
    // s scales starter widths only, while heights stay fixed. Pitch 28 gives s = 1, a 24-pixel
    // starter with a 4-pixel gap; pitch 21 gives about 0.71, a 17-pixel starter.
    const double pitch = starterPitch(layout);
    // Horizontal scale of a starter against the full-size 24-pixel one.
    const double s = (pitch - 4) / 24.0;
    for (int i = 0; i < layout.motors; ++i) {
        const double x = 74 + i * pitch;
        // Contactor.
        housing(p, QRectF(x, 192, 24 * s, 38), QColor(150, 154, 160), 2);
        p.setPen(QPen(QColor(70, 72, 76), 0.6));
        p.setBrush(QColor(226, 228, 224));
        p.drawRect(QRectF(x + 4 * s, 203, 16 * s, 14));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 42, 46));
        p.drawRect(QRectF(x + 8 * s, 204.5, 8 * s, 4));
        label(p, QRectF(x + 3 * s, 209, 18 * s, 8), QStringLiteral("K%1").arg(i + 1));
        for (int t = 0; t < 3; ++t) {
            screw(p, QPointF(x + (5 + t * 7) * s, 196));
            screw(p, QPointF(x + (5 + t * 7) * s, 226));
        }
        // Overload relay below it, with its current dial and reset button.
        housing(p, QRectF(x + 1 * s, 231, 22 * s, 27), QColor(128, 132, 138), 1.5);
        // The overload relay from y 231 to 258 sits directly under the contactor; its blue dial
        // has a white pointer straight up.
        p.setPen(QPen(QColor(40, 40, 40), 0.6));
        p.setBrush(QColor(30, 90, 200));
        p.drawEllipse(QPointF(x + 8 * s, 240), 3.4 * s, 3.4 * s);
        p.setPen(QPen(Qt::white, 0.8));
        p.drawLine(QPointF(x + 8 * s, 240), QPointF(x + 8 * s, 240 - 3 * s));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 30, 20));
        p.drawRect(QRectF(x + 14 * s, 236, 6 * s, 4));
        p.setBrush(QColor(40, 120, 210));
        p.drawRect(QRectF(x + 14 * s, 242, 6 * s, 4));
        label(p, QRectF(x + 1 * s, 247, 22 * s, 9), QStringLiteral("F%1").arg(i + 1), Qt::white);
        for (int t = 0; t < 3; ++t) {
            // Three wires rise from the contactor's top screws into the duct at y 176 to 189, and
            // three run from the overload's bottom into the duct at y 262.
            wire(p, QPointF(x + (5 + t * 7) * s, 196), QPointF(x + (4 + t * 7) * s, 188),
                 QColor(30, 30, 34), 1.4);
            wire(p, QPointF(x + (5 + t * 7) * s, 257), QPointF(x + (6 + t * 6) * s, 262),
                 QColor(30, 30, 34), 1.4);
        }
    }
}

void drawTerminalRow(QPainter& p, const CabinetLayout& layout) {
    dinRail(p, 70, 246, 300);
    const double first = 74;
    // 33 terminals at a 5-pixel pitch from x 74 end at x 239. Indices 12 to 17 are blue, and 30 to
    // 32 are green with yellow stripes.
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
        // End brackets sit at x 70 and x 240, one on each side of the terminal block.
        p.setPen(QPen(QColor(40, 40, 40), 0.5));
        p.setBrush(QColor(70, 72, 78));
        p.drawRect(QRectF(x, 288, 3, 30));
    }
    // Wires up into the duct and cables down to the gland plate.
    const QColor up[4] = {QColor(30, 30, 34), QColor(30, 80, 200), QColor(150, 20, 20),
                          QColor(30, 30, 34)};
    for (int i = 0; i < count; ++i) {
        const double x = first + i * 5 + 2.5;
        // Wire colours cycle through four entries by index, overridden to match the blue and green
        // terminals.
        QColor c = up[i % 4];
        if (i >= 12 && i < 18)
            c = QColor(80, 140, 230);
        if (i >= 30)
            c = QColor(40, 150, 40);
        // Each terminal's wire rises to y 274 inside the duct at 262 to 275 and drops to y 336
        // among the cable ends.
        wire(p, QPointF(x, 284), QPointF(x + 1, 274), c, 1.1);
        wire(p, QPointF(x, 322), QPointF(x, 336), c, 1.1);
    }
    // Multi-core cables leaving through the gland plate.
    for (int k = 0; k < layout.motors; ++k) {
        // One cable per motor, spaced at the starter pitch so each lines up 6 pixels right of its
        // starter's left edge.
        const double x = 80 + k * starterPitch(layout);
        p.setPen(Qt::NoPen);
        p.setBrush(uprightShade(x, x + 12, QColor(60, 62, 68)));
        p.drawRoundedRect(QRectF(x, 334, 12, 20), 3, 3);
    }
}

} // namespace

QImage drawCabinet(const CabinetLayout& layout) {
    QImage img(272, 354, QImage::Format_RGB32);
    // Filled white first so any pixel the drawing leaves uncovered still has a defined colour.
    img.fill(Qt::white);
    QPainter p(&img);
    // Antialiasing blends the many half-pixel coordinates used by the helpers.
    p.setRenderHint(QPainter::Antialiasing);
    // The shell goes first, then the ducts, then the rows. Each later layer paints over the
    // earlier ones, which is how wires end up drawn across the ducts.
    drawShell(p);
    // Ducts: two uprights and four runs across.
    duct(p, QRectF(54, 10, 14, 334));
    duct(p, QRectF(248, 10, 14, 334));
    for (double y : {10.0, 92.0, 176.0, 262.0})
        duct(p, QRectF(68, y, 180, 13));
    drawTopRow(p, layout);
    drawPlcRow(p);
    drawStarterRow(p, layout);
    drawTerminalRow(p, layout);
    // Gland plate at the bottom.
    p.setPen(QPen(QColor(60, 62, 66), 0.6));
    p.setBrush(cylinderShade(344, 352, QColor(110, 114, 120)));
    p.drawRect(QRectF(52, 344, 211, 8));
    // The open door casts a soft shadow across the left of the plate.
    QLinearGradient shadow(46, 0, 90, 0);
    // The shadow fades from x 46 to 90 and is painted before the door, so it falls on the plate
    // and ducts but not on the door.
    shadow.setColorAt(0, QColor(0, 0, 0, 70));
    shadow.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(QRectF(46, 0, 44, 354), shadow);
    // The door comes last so it lies over the walls, hinges and the shadow's start.
    drawDoor(p);
    p.end();
    return img;
}

} // namespace art::pictures
