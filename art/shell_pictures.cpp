// Pictures of the trainer shell: the seven toolbar pictures of the main
// window and the start picture of the splash window.
//
// The toolbar pictures are 16 x 16 pixel art on a transparent background.
// Their transparent pixels carry the button-face colour, so that a loader
// which drops the alpha channel still shows them on the toolbar's own face.
// The start picture is a JPEG, because the splash window decodes it with
// libjpeg.

#include "artgen.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <jpeglib.h>
#include <numbers>

namespace {

// ---------------------------------------------------------------------------
// Toolbar pictures

constexpr QRgb kFace = qRgb(240, 240, 240); // button face behind the toolbar

QImage newIcon() {
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// Straight alpha, transparent pixels in the face colour, part-covered
// pixels pre-blended onto the face so that they look right either way.
QImage finishIcon(const QImage& drawn) {
    QImage out = drawn.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            const int a = qAlpha(p);
            if (a == 255)
                continue;
            if (a == 0) {
                line[x] = qRgba(qRed(kFace), qGreen(kFace), qBlue(kFace), 0);
                continue;
            }
            auto mix = [a](int c, int f) { return (c * a + f * (255 - a) + 127) / 255; };
            line[x] = qRgba(mix(qRed(p), qRed(kFace)), mix(qGreen(p), qGreen(kFace)),
                            mix(qBlue(p), qBlue(kFace)), a);
        }
    }
    return out;
}

void fill(QPainter& p, int x, int y, int w, int h, const QColor& c) {
    p.fillRect(x, y, w, h, c);
}
void dot(QPainter& p, int x, int y, const QColor& c) {
    p.fillRect(x, y, 1, 1, c);
}
const QColor kOutline(48, 48, 56);

// 0: connect to PLCSIM - a plug about to go into its socket.
QImage iconConnect() {
    QImage img = newIcon();
    QPainter p(&img);
    // Cable into the plug, from the left.
    fill(p, 0, 7, 3, 3, kOutline);
    fill(p, 0, 8, 3, 1, QColor(96, 96, 104));
    // Plug body with a grip.
    fill(p, 2, 4, 6, 9, kOutline);
    fill(p, 3, 5, 4, 7, QColor(100, 104, 112));
    fill(p, 3, 5, 4, 1, QColor(150, 154, 162));
    fill(p, 3, 5, 1, 7, QColor(136, 140, 148));
    dot(p, 4, 7, QColor(70, 72, 80));
    dot(p, 4, 9, QColor(70, 72, 80));
    // Brass prongs.
    for (int y : {6, 9}) {
        fill(p, 8, y, 3, 2, QColor(120, 90, 20));
        fill(p, 8, y, 3, 1, QColor(236, 196, 80));
    }
    // Socket, green rim: ready to connect.
    fill(p, 11, 3, 4, 11, QColor(20, 100, 40));
    fill(p, 12, 4, 3, 9, QColor(60, 180, 80));
    fill(p, 12, 4, 3, 1, QColor(150, 230, 160));
    fill(p, 12, 6, 1, 2, kOutline);
    fill(p, 12, 9, 1, 2, kOutline);
    // Cable out of the socket to the right.
    fill(p, 15, 7, 1, 3, kOutline);
    p.end();
    return finishIcon(img);
}

// 1: show field - a machine gear.
QImage iconField() {
    QImage img = newIcon();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath gear;
    const int teeth = 8;
    const double ro = 7.4, ri = 5.4;
    for (int i = 0; i < teeth * 4; ++i) {
        const double a = (i - 0.5) * std::numbers::pi * 2 / (teeth * 4);
        const double r = (i % 4 == 1 || i % 4 == 2) ? ro : ri;
        const QPointF pt(8 + r * std::cos(a), 8 + r * std::sin(a));
        if (i == 0)
            gear.moveTo(pt);
        else
            gear.lineTo(pt);
    }
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(QPointF(8, 8), 2.1, 2.1);
    gear = gear.subtracted(hole);
    QLinearGradient g(2, 2, 14, 14);
    g.setColorAt(0, QColor(200, 204, 212));
    g.setColorAt(1, QColor(96, 102, 116));
    p.setPen(QPen(kOutline, 1.0));
    p.setBrush(g);
    p.drawPath(gear);
    p.setPen(QPen(QColor(255, 255, 255, 140), 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(8, 8), 3.9, 3.9);
    p.end();
    return finishIcon(img);
}

// 2: show switchboard - a panel with push buttons and a selector.
QImage iconSwitchboard() {
    QImage img = newIcon();
    QPainter p(&img);
    fill(p, 0, 1, 16, 14, kOutline);
    fill(p, 1, 2, 14, 12, QColor(196, 198, 200));
    fill(p, 1, 2, 14, 1, QColor(240, 240, 242));
    fill(p, 1, 2, 1, 12, QColor(232, 232, 234));
    fill(p, 1, 13, 14, 1, QColor(150, 152, 156));
    auto button = [&p](int x, int y, QColor c) {
        const QColor dark = c.darker(170);
        fill(p, x, y, 4, 4, dark);
        fill(p, x, y, 3, 3, c);
        dot(p, x, y, c.lighter(150));
        dot(p, x + 3, y, QColor(196, 198, 200));
        dot(p, x, y + 3, QColor(196, 198, 200));
        dot(p, x + 3, y + 3, QColor(196, 198, 200));
    };
    button(2, 3, QColor(0, 200, 40));
    button(6, 3, QColor(230, 30, 30));
    button(10, 3, QColor(250, 210, 0));
    // Selector: black knob with a white bar.
    fill(p, 2, 8, 4, 4, QColor(20, 20, 24));
    dot(p, 2, 8, QColor(196, 198, 200));
    dot(p, 5, 8, QColor(196, 198, 200));
    dot(p, 2, 11, QColor(196, 198, 200));
    dot(p, 5, 11, QColor(196, 198, 200));
    fill(p, 3, 9, 2, 2, QColor(235, 235, 235));
    dot(p, 4, 8, QColor(235, 235, 235));
    button(6, 8, QColor(30, 90, 220));
    button(10, 8, QColor(250, 250, 250));
    p.end();
    return finishIcon(img);
}

// 3: show PLC - a module rack on its rail, with status LEDs.
QImage iconPlc() {
    QImage img = newIcon();
    QPainter p(&img);
    // Rail.
    fill(p, 0, 12, 16, 3, QColor(90, 92, 96));
    fill(p, 0, 12, 16, 1, QColor(200, 202, 206));
    auto module = [&p](int x, int w) {
        fill(p, x, 1, w, 13, kOutline);
        fill(p, x + 1, 2, w - 2, 11, QColor(96, 100, 110));
        fill(p, x + 1, 2, w - 2, 1, QColor(150, 154, 164));
        fill(p, x + 1, 2, 1, 11, QColor(126, 130, 140));
    };
    module(0, 4);  // power supply
    module(4, 6);  // CPU
    module(10, 6); // I/O module
    // Power supply: switch.
    fill(p, 1, 6, 2, 3, QColor(20, 20, 20));
    dot(p, 1, 6, QColor(220, 220, 220));
    // CPU: RUN green, STOP off, SF red; key switch.
    fill(p, 6, 3, 2, 1, QColor(40, 255, 60));
    fill(p, 6, 5, 2, 1, QColor(60, 64, 60));
    fill(p, 6, 7, 2, 1, QColor(255, 60, 40));
    fill(p, 5, 9, 4, 3, QColor(40, 42, 46));
    fill(p, 6, 10, 2, 1, QColor(200, 200, 200));
    // I/O module: a column of channel LEDs.
    const bool on[5] = {true, false, true, true, false};
    for (int i = 0; i < 5; ++i)
        fill(p, 11, 3 + 2 * i, 2, 1, on[i] ? QColor(40, 255, 60) : QColor(50, 70, 50));
    fill(p, 13, 3, 2, 9, QColor(200, 200, 196)); // label strip
    for (int i = 0; i < 4; ++i)
        dot(p, 13, 4 + 2 * i, QColor(120, 120, 120));
    p.end();
    return finishIcon(img);
}

// 4: show I/O list - a listing with marked input and output rows.
QImage iconIoList() {
    QImage img = newIcon();
    QPainter p(&img);
    const QColor edge(80, 84, 96);
    // Page with a folded corner.
    fill(p, 2, 0, 9, 1, edge);
    fill(p, 2, 0, 1, 16, edge);
    fill(p, 2, 15, 12, 1, edge);
    fill(p, 13, 4, 1, 12, edge);
    fill(p, 3, 1, 8, 14, Qt::white);
    fill(p, 3, 4, 10, 11, Qt::white);
    for (int i = 0; i < 4; ++i)
        dot(p, 10 + i, i, edge); // diagonal of the fold
    fill(p, 10, 1, 1, 3, QColor(200, 204, 212));
    fill(p, 10, 3, 3, 1, edge);
    fill(p, 11, 2, 1, 1, QColor(200, 204, 212));
    // Rows: coloured marks (inputs green, outputs red), then text.
    const QColor marks[5] = {QColor(0, 170, 40), QColor(0, 170, 40), QColor(0, 170, 40),
                             QColor(220, 40, 30), QColor(220, 40, 30)};
    const int lens[5] = {5, 7, 4, 6, 5};
    for (int i = 0; i < 5; ++i) {
        const int y = 4 + 2 * i;
        fill(p, 4, y, 2, 1, marks[i]);
        fill(p, 7, y, lens[i] > 5 ? 5 : lens[i], 1, QColor(70, 74, 84));
    }
    fill(p, 4, 3, 6, 1, QColor(30, 60, 160)); // title row
    p.end();
    return finishIcon(img);
}

// 5: About - the information sign.
QImage iconAbout() {
    QImage img = newIcon();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(6, 5), 10);
    g.setColorAt(0, QColor(110, 170, 255));
    g.setColorAt(1, QColor(10, 60, 170));
    p.setPen(QPen(QColor(10, 40, 120), 1.0));
    p.setBrush(g);
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    p.setRenderHint(QPainter::Antialiasing, false);
    fill(p, 7, 3, 2, 2, Qt::white);
    fill(p, 6, 6, 3, 1, Qt::white);
    fill(p, 7, 6, 2, 6, Qt::white);
    fill(p, 6, 11, 4, 1, Qt::white);
    p.end();
    return finishIcon(img);
}

// 6: show Cabinet - a control cabinet with its door, handle and
// voltage warning sign.
QImage iconCabinet() {
    QImage img = newIcon();
    QPainter p(&img);
    const QColor body(206, 208, 204), shade(160, 164, 160);
    fill(p, 2, 0, 12, 15, kOutline);
    fill(p, 3, 1, 10, 13, body);
    fill(p, 3, 1, 10, 1, QColor(240, 240, 238));
    fill(p, 12, 1, 1, 13, shade);
    fill(p, 3, 13, 10, 1, shade);
    // Hinges on the left, handle on the right.
    dot(p, 3, 3, QColor(90, 90, 90));
    dot(p, 3, 11, QColor(90, 90, 90));
    fill(p, 10, 8, 2, 4, QColor(20, 20, 24));
    dot(p, 10, 8, QColor(120, 120, 130));
    // Voltage warning triangle.
    const QColor yel(255, 204, 0), blk(20, 20, 20);
    for (int row = 0; row < 5; ++row) {
        const int y = 2 + row, x0 = 7 - row, w = 2 * row + 1;
        fill(p, x0, y, w, 1, row == 4 ? blk : yel);
        dot(p, x0, y, blk);
        dot(p, x0 + w - 1, y, blk);
    }
    fill(p, 7, 3, 1, 2, blk);
    // Vent slots and plinth.
    fill(p, 4, 9, 5, 1, shade);
    fill(p, 4, 11, 5, 1, shade);
    fill(p, 2, 15, 12, 1, QColor(30, 30, 34));
    p.end();
    return finishIcon(img);
}

// ---------------------------------------------------------------------------
// Start picture: an automated production line.

QColor shadeOf(const QColor& c, double f) {
    auto ch = [f](int v) { return std::clamp(int(std::lround(v * f)), 0, 255); };
    return QColor(ch(c.red()), ch(c.green()), ch(c.blue()));
}

// A box in oblique projection: front face at (x, y) w x h, depth vector d.
void box(QPainter& p, QPointF o, double w, double h, QPointF d, const QColor& c) {
    const QPointF a = o, b = o + QPointF(w, 0), cc = o + QPointF(w, h), e = o + QPointF(0, h);
    QLinearGradient fg(a, e);
    fg.setColorAt(0, shadeOf(c, 1.05));
    fg.setColorAt(1, shadeOf(c, 0.85));
    p.setPen(QPen(shadeOf(c, 0.45), 0.8));
    p.setBrush(fg);
    p.drawPolygon(QPolygonF{a, b, cc, e});
    p.setBrush(shadeOf(c, 1.3));
    p.drawPolygon(QPolygonF{a, b, b + d, a + d});
    p.setBrush(shadeOf(c, 0.7));
    p.drawPolygon(QPolygonF{b, b + d, cc + d, cc});
}

// A robot arm link from a to b, w wide, shaded across its width.
void limb(QPainter& p, QPointF a, QPointF b, double w, const QColor& c) {
    const QPointF v = b - a;
    const double len = std::hypot(v.x(), v.y());
    const double ang = std::atan2(v.y(), v.x()) * 180 / std::numbers::pi;
    p.save();
    p.translate(a);
    p.rotate(ang);
    QLinearGradient g(0, -w / 2, 0, w / 2);
    g.setColorAt(0, shadeOf(c, 1.25));
    g.setColorAt(0.35, c);
    g.setColorAt(1, shadeOf(c, 0.62));
    p.setPen(QPen(shadeOf(c, 0.45), 1));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(-w * 0.2, -w / 2, len + w * 0.4, w), w * 0.45, w * 0.45);
    p.restore();
}

void joint(QPainter& p, QPointF c, double r, const QColor& col) {
    QRadialGradient g(c - QPointF(r * 0.35, r * 0.4), r * 1.3);
    g.setColorAt(0, shadeOf(col, 1.5));
    g.setColorAt(1, shadeOf(col, 0.6));
    p.setPen(QPen(shadeOf(col, 0.4), 1));
    p.setBrush(g);
    p.drawEllipse(c, r, r);
}

// A horizontal or vertical pipe with a round-looking shade.
void pipe(QPainter& p, QRectF r, bool horizontal, const QColor& c) {
    QLinearGradient g = horizontal ? QLinearGradient(0, r.top(), 0, r.bottom())
                                   : QLinearGradient(r.left(), 0, r.right(), 0);
    g.setColorAt(0, shadeOf(c, 0.7));
    g.setColorAt(0.3, shadeOf(c, 1.25));
    g.setColorAt(1, shadeOf(c, 0.55));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRect(r);
}

void flange(QPainter& p, QPointF c, bool horizontalPipe, double size, const QColor& col) {
    const QRectF r = horizontalPipe ? QRectF(c.x() - 2, c.y() - size / 2, 4, size)
                                    : QRectF(c.x() - size / 2, c.y() - 2, size, 4);
    pipe(p, r, horizontalPipe, shadeOf(col, 0.9));
}

void drawSplashBackground(QPainter& p) {
    // Hall wall.
    QLinearGradient wall(0, 0, 0, 176);
    wall.setColorAt(0, QColor(176, 190, 204));
    wall.setColorAt(1, QColor(216, 224, 230));
    p.fillRect(0, 0, 390, 176, wall);
    // Row of high windows with mullions.
    for (int i = 0; i < 6; ++i) {
        const QRectF w(8 + i * 64, 8, 56, 38);
        QLinearGradient glass(w.topLeft(), w.bottomRight());
        glass.setColorAt(0, QColor(236, 246, 255));
        glass.setColorAt(0.55, QColor(178, 210, 236));
        glass.setColorAt(1, QColor(206, 226, 244));
        p.setPen(QPen(QColor(110, 120, 132), 2));
        p.setBrush(glass);
        p.drawRect(w);
        p.setPen(QPen(QColor(120, 130, 142), 1.4));
        p.drawLine(QPointF(w.center().x(), w.top()), QPointF(w.center().x(), w.bottom()));
        p.drawLine(QPointF(w.left(), w.center().y()), QPointF(w.right(), w.center().y()));
        p.setPen(QPen(QColor(255, 255, 255, 120), 3));
        p.drawLine(QPointF(w.left() + 6, w.bottom() - 4), QPointF(w.left() + 20, w.top() + 4));
    }
    // Steel columns of the hall.
    for (int x : {0, 268}) {
        QLinearGradient g(x, 0, x + 12, 0);
        g.setColorAt(0, QColor(70, 84, 100));
        g.setColorAt(0.4, QColor(130, 146, 164));
        g.setColorAt(1, QColor(60, 72, 88));
        p.fillRect(QRectF(x, 0, 12, 176), g);
    }
    // Skirting and floor.
    p.fillRect(QRectF(0, 170, 390, 6), QColor(120, 128, 134));
    QLinearGradient floor(0, 176, 0, 320);
    floor.setColorAt(0, QColor(168, 178, 176));
    floor.setColorAt(1, QColor(206, 212, 210));
    p.fillRect(QRectF(0, 176, 390, 144), floor);
    // Floor joints in perspective towards the vanishing point.
    p.setPen(QPen(QColor(120, 130, 130, 90), 1));
    const QPointF vp(195, 40);
    for (int i = -6; i <= 12; ++i) {
        const double xb = -260 + i * 80;
        const double t = (176 - vp.y()) / (320 - vp.y());
        p.drawLine(QPointF(vp.x() + (xb - vp.x()) * t, 176), QPointF(xb, 320));
    }
    for (double y : {184.0, 196.0, 214.0, 240.0, 276.0})
        p.drawLine(QPointF(0, y), QPointF(390, y));
    // Walkway marking.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(236, 196, 20));
    p.drawRect(QRectF(0, 274, 390, 4));
}

void drawPipes(QPainter& p) {
    const QColor steel(190, 196, 204), air(40, 110, 200);
    // Two supply lines along the wall.
    pipe(p, QRectF(0, 56, 300, 8), true, steel);
    pipe(p, QRectF(0, 70, 264, 6), true, air);
    for (int x : {34, 110, 186, 262})
        flange(p, QPointF(x, 60), true, 13, steel);
    // Air drop line to a maintenance unit behind the line.
    pipe(p, QRectF(152, 76, 6, 80), false, air);
    p.setPen(Qt::NoPen);
    p.setBrush(shadeOf(air, 0.8));
    p.drawEllipse(QPointF(155, 73), 5, 5);
    // Filter-regulator: bowl and gauge.
    p.setPen(QPen(QColor(60, 60, 70), 1));
    p.setBrush(QColor(200, 204, 210));
    p.drawRect(QRectF(148, 118, 20, 12));
    QLinearGradient bowl(148, 0, 168, 0);
    bowl.setColorAt(0, QColor(170, 200, 220, 230));
    bowl.setColorAt(0.4, QColor(240, 250, 255, 230));
    bowl.setColorAt(1, QColor(140, 170, 190, 230));
    p.setBrush(bowl);
    p.drawRoundedRect(QRectF(150, 130, 16, 20), 5, 5);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(174, 124), 5, 5);
    p.setPen(QPen(QColor(200, 20, 20), 1));
    p.drawLine(QPointF(174, 124), QPointF(176.5, 121.5));
    // Main line drops into the cabinet roof, with a hand valve.
    pipe(p, QRectF(292, 56, 8, 8), true, steel);
    pipe(p, QRectF(292, 60, 8, 28), false, steel);
    p.setPen(QPen(QColor(120, 20, 20), 1));
    p.setBrush(QColor(220, 40, 30));
    p.drawEllipse(QPointF(296, 72), 7, 3);
    p.setPen(QPen(QColor(90, 90, 90), 2));
    p.drawLine(QPointF(296, 72), QPointF(296, 76));
}

void drawCabinet(QPainter& p) {
    const QColor body(214, 216, 210);
    const QPointF d(14, -10);
    const QRectF front(300, 88, 70, 148);
    // Side and roof.
    p.setPen(QPen(QColor(120, 124, 120), 1));
    p.setBrush(shadeOf(body, 0.72));
    p.drawPolygon(QPolygonF{front.topRight(), front.topRight() + d, front.bottomRight() + d,
                            front.bottomRight()});
    p.setBrush(shadeOf(body, 1.08));
    p.drawPolygon(
        QPolygonF{front.topLeft(), front.topLeft() + d, front.topRight() + d, front.topRight()});
    // Two doors.
    QLinearGradient g(front.left(), 0, front.right(), 0);
    g.setColorAt(0, shadeOf(body, 1.04));
    g.setColorAt(1, shadeOf(body, 0.86));
    p.setBrush(g);
    p.drawRect(front);
    p.setPen(QPen(QColor(130, 134, 130), 1));
    p.drawLine(QPointF(335, 90), QPointF(335, 234));
    // Handles.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 44));
    p.drawRoundedRect(QRectF(329, 150, 3, 16), 1.5, 1.5);
    p.drawRoundedRect(QRectF(338, 150, 3, 16), 1.5, 1.5);
    // Operator panel: screen with a process picture, buttons.
    p.setPen(QPen(QColor(40, 44, 50), 1));
    p.setBrush(QColor(56, 60, 66));
    p.drawRect(QRectF(305, 98, 26, 22));
    QLinearGradient scr(0, 100, 0, 118);
    scr.setColorAt(0, QColor(30, 80, 150));
    scr.setColorAt(1, QColor(16, 40, 90));
    p.setBrush(scr);
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(307, 100, 22, 18));
    p.setBrush(QColor(80, 220, 120));
    p.drawRect(QRectF(309, 110, 4, 6));
    p.drawRect(QRectF(315, 106, 4, 10));
    p.setBrush(QColor(250, 200, 40));
    p.drawRect(QRectF(321, 108, 4, 8));
    p.setBrush(QColor(220, 230, 240));
    p.drawRect(QRectF(309, 102, 14, 2));
    auto lampAt = [&p](QPointF c, QColor col) {
        QRadialGradient rg(c - QPointF(1, 1), 4);
        rg.setColorAt(0, shadeOf(col, 1.6));
        rg.setColorAt(1, shadeOf(col, 0.7));
        p.setPen(QPen(QColor(40, 40, 40), 0.8));
        p.setBrush(rg);
        p.drawEllipse(c, 3.2, 3.2);
    };
    lampAt(QPointF(309, 130), QColor(20, 190, 40));
    lampAt(QPointF(318, 130), QColor(220, 30, 20));
    lampAt(QPointF(327, 130), QColor(240, 240, 240));
    // Emergency stop on its yellow plate.
    p.setPen(QPen(QColor(120, 100, 0), 0.8));
    p.setBrush(QColor(250, 210, 10));
    p.drawRect(QRectF(312, 138, 12, 12));
    lampAt(QPointF(318, 144), QColor(210, 20, 10));
    // Warning sign on the right door.
    QPolygonF tri{QPointF(352, 98), QPointF(360, 112), QPointF(344, 112)};
    p.setPen(QPen(QColor(20, 20, 20), 1.2));
    p.setBrush(QColor(255, 204, 0));
    p.drawPolygon(tri);
    p.setPen(QPen(QColor(20, 20, 20), 1.2));
    p.drawPolyline(QPolygonF{QPointF(353, 102), QPointF(350.5, 106.5), QPointF(353.5, 106.5),
                             QPointF(351, 110.5)});
    // Vent grilles.
    p.setPen(QPen(QColor(150, 154, 150), 1));
    for (int i = 0; i < 5; ++i) {
        p.drawLine(QPointF(342, 206 + i * 4), QPointF(364, 206 + i * 4));
        p.drawLine(QPointF(306, 206 + i * 4), QPointF(328, 206 + i * 4));
    }
    // Plinth and its shadow on the floor.
    p.setPen(Qt::NoPen);
    QRadialGradient sh(QPointF(344, 244), 60);
    sh.setColorAt(0, QColor(30, 40, 40, 90));
    sh.setColorAt(1, QColor(30, 40, 40, 0));
    p.setBrush(sh);
    p.drawEllipse(QPointF(344, 244), 58, 8);
    p.setBrush(QColor(40, 42, 46));
    p.drawRect(QRectF(300, 236, 70, 7));
    p.drawPolygon(
        QPolygonF{QPointF(370, 236), QPointF(384, 226), QPointF(384, 233), QPointF(370, 243)});
    // Stack light on the roof: green lit.
    const double sx = 360, sy = 30;
    p.setBrush(QColor(60, 60, 64));
    p.drawRect(QRectF(sx - 1.5, sy + 36, 3, 12));
    p.drawRect(QRectF(sx - 5, sy + 33, 10, 4));
    struct Seg {
        QColor c;
        bool lit;
    };
    const Seg segs[3] = {
        {QColor(220, 30, 20), false}, {QColor(240, 180, 0), false}, {QColor(20, 210, 60), true}};
    for (int i = 0; i < 3; ++i) {
        const QRectF r(sx - 5, sy + i * 11, 10, 11);
        QLinearGradient lg(r.left(), 0, r.right(), 0);
        const QColor c = segs[i].lit ? segs[i].c : shadeOf(segs[i].c, 0.6);
        lg.setColorAt(0, shadeOf(c, 0.8));
        lg.setColorAt(0.35, shadeOf(c, segs[i].lit ? 1.5 : 1.2));
        lg.setColorAt(1, shadeOf(c, 0.6));
        p.setBrush(lg);
        p.drawRect(r);
    }
    QRadialGradient glow(QPointF(sx, sy + 27.5), 16);
    glow.setColorAt(0, QColor(120, 255, 140, 110));
    glow.setColorAt(1, QColor(120, 255, 140, 0));
    p.setBrush(glow);
    p.drawEllipse(QPointF(sx, sy + 27.5), 16, 16);
    p.setBrush(QColor(50, 50, 54));
    p.drawRect(QRectF(sx - 5, sy - 3, 10, 3));
    // Cable duct from the cabinet to the line, along the floor.
    p.setBrush(QColor(150, 156, 160));
    p.drawRect(QRectF(262, 218, 38, 8));
    p.setBrush(QColor(186, 190, 194));
    p.drawRect(QRectF(262, 216, 38, 3));
}

void drawRobot(QPainter& p) {
    const QColor orange(240, 136, 20);
    const QColor dark(70, 72, 80);
    // Pedestal behind the conveyor.
    box(p, QPointF(196, 176), 40, 34, QPointF(10, -7), QColor(110, 116, 124));
    // Base and turntable.
    QLinearGradient bg(198, 0, 236, 0);
    bg.setColorAt(0, shadeOf(orange, 0.8));
    bg.setColorAt(0.35, shadeOf(orange, 1.2));
    bg.setColorAt(1, shadeOf(orange, 0.6));
    p.setPen(QPen(shadeOf(orange, 0.45), 1));
    p.setBrush(bg);
    QPainterPath base;
    base.moveTo(200, 160);
    base.lineTo(200, 176);
    base.arcTo(QRectF(200, 170, 40, 12), 180, 180);
    base.lineTo(240, 160);
    base.closeSubpath();
    p.drawPath(base);
    p.setBrush(shadeOf(orange, 1.15));
    p.drawEllipse(QRectF(200, 154, 40, 12));
    // Shoulder housing.
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(208, 134, 24, 26), 5, 5);
    const QPointF shoulder(222, 144), elbow(252, 98), wrist(196, 150);
    // Counter-weight and motor behind the elbow.
    limb(p, elbow, elbow + QPointF(22, -4), 14, dark);
    limb(p, shoulder, elbow, 17, orange);
    joint(p, shoulder, 9, dark);
    joint(p, shoulder, 4, QColor(200, 200, 205));
    limb(p, elbow, wrist, 13, orange);
    joint(p, elbow, 9, orange);
    joint(p, elbow, 4, QColor(200, 200, 205));
    // Wrist, flange and gripper pointing down at the workpiece.
    joint(p, wrist, 6.5, dark);
    limb(p, wrist, wrist + QPointF(0, 18), 8, QColor(170, 176, 184));
    p.setPen(QPen(QColor(40, 40, 44), 1));
    p.setBrush(QColor(90, 94, 102));
    p.drawRect(QRectF(wrist.x() - 9, wrist.y() + 18, 18, 5));
    // The part it has just picked up.
    box(p, QPointF(wrist.x() - 11, wrist.y() + 27), 20, 12, QPointF(5, -3.5), QColor(40, 100, 190));
    p.setPen(QPen(QColor(40, 40, 44), 1));
    p.setBrush(QColor(200, 204, 210));
    p.drawRect(QRectF(wrist.x() - 9, wrist.y() + 23, 3, 10));
    p.drawRect(QRectF(wrist.x() + 6, wrist.y() + 23, 3, 10));
    // Hose along the arm.
    p.setPen(QPen(QColor(30, 30, 34), 2));
    p.setBrush(Qt::NoBrush);
    QPainterPath hose;
    hose.moveTo(226, 132);
    hose.cubicTo(236, 108, 246, 90, 258, 90);
    hose.cubicTo(248, 96, 210, 120, 200, 142);
    p.drawPath(hose);
}

// Conveyor: belt from the left edge towards the robot and the cabinet.
constexpr double kBeltFront = 226, kBeltLeft = -6, kBeltRight = 284;
const QPointF kBeltDepth(22, -16);

void drawConveyorBack(QPainter& p) {
    // Shadow on the floor.
    QRadialGradient sh(QPointF(140, 282), 170);
    sh.setColorAt(0, QColor(40, 50, 50, 70));
    sh.setColorAt(1, QColor(40, 50, 50, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sh);
    p.drawEllipse(QPointF(140, 280), 170, 12);
    // Rear legs.
    for (double x : {20.0, 140.0, 258.0}) {
        const QRectF r(x + kBeltDepth.x(), kBeltFront + kBeltDepth.y() + 10, 7, 46);
        pipe(p, r, false, QColor(150, 156, 162));
    }
}

void drawConveyorFront(QPainter& p) {
    const QPointF fl(kBeltLeft, kBeltFront), fr(kBeltRight, kBeltFront);
    const QPointF bl = fl + kBeltDepth, br = fr + kBeltDepth;
    // Belt surface.
    QLinearGradient belt(0, bl.y(), 0, fl.y());
    belt.setColorAt(0, QColor(44, 46, 50));
    belt.setColorAt(1, QColor(74, 78, 84));
    p.setPen(Qt::NoPen);
    p.setBrush(belt);
    p.drawPolygon(QPolygonF{fl, fr, br, bl});
    p.setPen(QPen(QColor(90, 94, 100, 120), 1));
    for (double x = kBeltLeft + 8; x < kBeltRight; x += 12)
        p.drawLine(QPointF(x, kBeltFront - 1), QPointF(x + kBeltDepth.x(), bl.y() + 1));
    // Rear side rail, above the belt.
    pipe(p, QRectF(bl.x(), bl.y() - 4, br.x() - bl.x(), 5), true, QColor(180, 186, 192));
}

void drawConveyorFrame(QPainter& p) {
    const QPointF fr(kBeltRight, kBeltFront);
    // Front side profile with its groove.
    const QRectF side(kBeltLeft, kBeltFront - 2, kBeltRight - kBeltLeft, 14);
    QLinearGradient g(0, side.top(), 0, side.bottom());
    g.setColorAt(0, QColor(236, 240, 244));
    g.setColorAt(0.45, QColor(184, 190, 198));
    g.setColorAt(1, QColor(120, 126, 134));
    p.setPen(QPen(QColor(90, 96, 104), 0.8));
    p.setBrush(g);
    p.drawRect(side);
    p.setPen(QPen(QColor(110, 116, 124), 1));
    p.drawLine(QPointF(side.left(), side.center().y()), QPointF(side.right(), side.center().y()));
    // Drive end: side plate and the geared motor.
    p.setPen(QPen(QColor(90, 96, 104), 0.8));
    p.setBrush(QColor(150, 156, 164));
    p.drawPolygon(QPolygonF{fr + QPointF(0, -2), fr + kBeltDepth + QPointF(0, -6),
                            fr + kBeltDepth + QPointF(0, 8), fr + QPointF(0, 12)});
    box(p, QPointF(kBeltRight - 36, kBeltFront + 12), 24, 14, QPointF(6, -4), QColor(60, 110, 170));
    p.setPen(QPen(QColor(30, 60, 100), 0.8));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(kBeltRight - 33 + i * 5, kBeltFront + 14),
                   QPointF(kBeltRight - 33 + i * 5, kBeltFront + 24));
    // Front legs with feet.
    for (double x : {20.0, 140.0, 258.0}) {
        pipe(p, QRectF(x, kBeltFront + 12, 8, 44), false, QColor(170, 176, 182));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 40, 44));
        p.drawRect(QRectF(x - 2, kBeltFront + 55, 12, 3));
    }
    // Light barrier on the rail.
    p.setBrush(QColor(250, 200, 20));
    p.setPen(QPen(QColor(90, 70, 0), 0.8));
    p.drawRect(QRectF(160, kBeltFront - 8, 6, 8));
    p.setBrush(QColor(255, 60, 40));
    p.drawEllipse(QPointF(163, kBeltFront - 5), 1.4, 1.4);
}

// Workpieces on the belt, front-left corner at belt position x.
void drawWorkpiece(QPainter& p, double x, const QColor& c) {
    const double depthIn = 0.22;
    const QPointF o(x + kBeltDepth.x() * depthIn, kBeltFront + kBeltDepth.y() * depthIn - 17);
    const QPointF d = kBeltDepth * 0.55;
    box(p, o, 26, 17, d, c);
    // A bore in the top face.
    p.setPen(QPen(shadeOf(c, 0.4), 0.6));
    p.setBrush(shadeOf(c, 0.35));
    p.drawEllipse(o + QPointF(13 + d.x() / 2, d.y() / 2), 5, 2.3);
}

void drawPress(QPainter& p) {
    const QColor alu(196, 202, 208);
    const double x0 = 50, x1 = 118, top = 112;
    // Posts stand on the side rail.
    pipe(p, QRectF(x0, top + 8, 7, kBeltFront - top - 8), false, alu);
    pipe(p, QRectF(x1 - 7, top + 8, 7, kBeltFront - top - 8), false, alu);
    // Cross beam with depth.
    box(p, QPointF(x0 - 4, top), x1 - x0 + 8, 10, QPointF(12, -8), alu);
    // Valve terminal on the beam.
    box(p, QPointF(92, top - 10), 18, 9, QPointF(5, -3), QColor(40, 90, 170));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 200, 40));
    p.drawRect(QRectF(95, top - 7, 3, 2));
    p.drawRect(QRectF(101, top - 7, 3, 2));
    // Cylinder pointing down at the workpiece below.
    const double cx = 84;
    pipe(p, QRectF(cx - 8, top + 10, 16, 36), false, QColor(210, 214, 220));
    pipe(p, QRectF(cx - 10, top + 10, 20, 5), false, QColor(120, 126, 136));
    pipe(p, QRectF(cx - 10, top + 42, 20, 5), false, QColor(120, 126, 136));
    pipe(p, QRectF(cx - 2.5, top + 47, 5, 28), false, QColor(236, 238, 242));
    box(p, QPointF(cx - 11, top + 75), 22, 5, QPointF(5, -3), QColor(90, 96, 106));
    // Air hoses from the valve terminal.
    p.setPen(QPen(QColor(30, 110, 220), 1.6));
    p.setBrush(Qt::NoBrush);
    QPainterPath h1, h2;
    h1.moveTo(98, top - 1);
    h1.cubicTo(100, top + 8, 95, top + 18, cx + 8, top + 18);
    h2.moveTo(104, top - 1);
    h2.cubicTo(108, top + 20, 100, top + 40, cx + 8, top + 40);
    p.drawPath(h1);
    p.drawPath(h2);
}

void drawTitle(QPainter& p) {
    const QString text = QStringLiteral("ZELMAT TRENVIK");
    QFont f(QStringLiteral("Liberation Sans"));
    f.setBold(true);
    f.setPixelSize(40);
    // Largest size that leaves a margin on the right.
    while (QFontMetrics(f).horizontalAdvance(text) > 300)
        f.setPixelSize(f.pixelSize() - 1);
    QPainterPath path;
    path.addText(QPointF(10, 310), f, text);
    p.setPen(QPen(QColor(255, 255, 255, 200), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 128, 128));
    p.drawPath(path);
}

QImage drawSplash() {
    QImage img(390, 320, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    drawSplashBackground(p);
    drawPipes(p);
    drawCabinet(p);
    drawConveyorBack(p);
    drawRobot(p);
    drawConveyorFront(p);
    // Workpieces on the belt, one of them under the press.
    for (double x : {10.0, 68.0, 132.0})
        drawWorkpiece(p, x, QColor(40, 100, 190));
    drawPress(p);
    drawConveyorFrame(p);
    // Soft light from the windows, darker corners.
    QRadialGradient light(QPointF(160, 60), 330);
    light.setColorAt(0, QColor(255, 255, 240, 40));
    light.setColorAt(0.6, QColor(255, 255, 255, 0));
    light.setColorAt(1, QColor(0, 10, 20, 60));
    p.setPen(Qt::NoPen);
    p.setBrush(light);
    p.drawRect(img.rect());
    drawTitle(p);
    p.end();
    return img;
}

// Baseline JPEG, no chroma subsampling so the lettering stays crisp.
QByteArray encodeJpeg(const QImage& source, int quality) {
    const QImage img = source.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(img.width());
    cinfo.image_height = JDIMENSION(img.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    for (int i = 0; i < cinfo.num_components; ++i) {
        cinfo.comp_info[i].h_samp_factor = 1;
        cinfo.comp_info[i].v_samp_factor = 1;
    }
    cinfo.optimize_coding = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(img.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray bytes(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return bytes;
}

void drawShellPictures(art::Sink& sink) {
    sink.addPng(QStringLiteral("pictures/TBCONNECT.png"), iconConnect());
    sink.addPng(QStringLiteral("pictures/TBFIELD.png"), iconField());
    sink.addPng(QStringLiteral("pictures/TBSWITCHBOARD.png"), iconSwitchboard());
    sink.addPng(QStringLiteral("pictures/TBPLC.png"), iconPlc());
    sink.addPng(QStringLiteral("pictures/TBIOLIST.png"), iconIoList());
    sink.addPng(QStringLiteral("pictures/TBABOUT.png"), iconAbout());
    sink.addPng(QStringLiteral("pictures/TBCABINET.png"), iconCabinet());
    sink.add(QStringLiteral("pictures/SPLASH.jpg"), encodeJpeg(drawSplash(), 90));
}

art::Family shellFamily("shell", &drawShellPictures);

} // namespace
