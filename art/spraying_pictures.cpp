// Pictures of the mixing-and-spraying line: the agitators of the two tanks
// (standing and running), the pump and the solenoid valve that sit on the
// field's vertical pipes, and the open control cabinet with a starter and
// overload relay for each of the seven motors.
//
// The field pictures are drawn on plain white, which the field window keys
// out as transparent. They are rendered through renderSmooth, so their
// outline against the white stays hard and no drawn pixel is white.

#include "artgen.h"
#include "frames_helpers.h"
#include "picture_helpers.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace {

using art::frames::Background;
using art::frames::renderSmooth;
using art::pictures::cylinderShade;
using art::pictures::scaled;
using art::pictures::uprightShade;

// The motors' paint and its dark edge, as on the basic trainer's motors.
const QColor kPaint(62, 96, 142);
const QColor kEdge(24, 36, 56);
const QColor kSteel(170, 174, 180);

// The field's pipes are four pixels across: black one-pixel walls and a
// silver channel. A picture sitting on a pipe carries the same run, with its
// left wall at column x, so it joins the field's pipe without a seam.
void pipeRun(QPainter& p, int x, double top, double bottom) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0));
    p.drawRect(QRectF(x, top, 1, bottom - top));
    p.drawRect(QRectF(x + 3, top, 1, bottom - top));
    p.setBrush(QColor(192, 192, 192));
    p.drawRect(QRectF(x + 1, top, 2, bottom - top));
}

// A bolt head seen from the side or front.
void bolt(QPainter& p, QPointF c, double r = 0.8) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(28, 32, 40));
    p.drawEllipse(c, r, r);
    p.setBrush(QColor(210, 214, 220));
    p.drawEllipse(c - QPointF(r * 0.3, r * 0.3), r * 0.45, r * 0.45);
}

// ---------------------------------------------------------------- mixers

// The agitator of a tank, 55 pixels wide and `height` tall: an upright
// motor with a terminal box and running light on a gearbox at the top, a
// long shaft on the vertical centre line (pixel columns 26..28) down into
// the tank, and a two-blade pitched paddle at the bottom. A running mixer
// shows its paddle as a blurred swept band and a ring of motion.
QImage drawMixer(int height, bool running) {
    return renderSmooth(
        55, height,
        [height, running](QPainter& p) {
            const double cx = 27.5;
            const double hubY = height - 7;

            // Shaft from the gearbox down to the paddle hub, with a coupling
            // under the gearbox.
            p.setPen(QPen(QColor(80, 84, 92), 0.5));
            p.setBrush(uprightShade(cx - 1.5, cx + 1.5, kSteel));
            p.drawRect(QRectF(cx - 1.5, 26, 3, hubY - 26));
            p.setPen(QPen(QColor(60, 64, 72), 0.6));
            p.setBrush(uprightShade(cx - 3.5, cx + 3.5, scaled(kSteel, 0.95)));
            p.drawRoundedRect(QRectF(cx - 3.5, 29.5, 7, 5), 0.8, 0.8);
            p.setPen(QPen(QColor(70, 74, 82), 0.6));
            p.drawLine(QPointF(cx - 3.5, 32), QPointF(cx + 3.5, 32));

            // Gearbox: a rounded housing with a parting line and its bolts,
            // and the output flange under it.
            p.setPen(QPen(kEdge, 0.8));
            p.setBrush(uprightShade(cx - 13, cx + 13, scaled(kPaint, 0.95)));
            p.drawRoundedRect(QRectF(cx - 13, 16.5, 26, 8.5), 2.5, 2.5);
            p.setPen(QPen(QColor(255, 255, 255, 60), 0.8));
            p.drawLine(QPointF(cx - 11.5, 20.2), QPointF(cx + 11.5, 20.2));
            p.setPen(QPen(QColor(0, 0, 20, 110), 0.8));
            p.drawLine(QPointF(cx - 11.5, 21), QPointF(cx + 11.5, 21));
            for (double dx : {-10.5, -5.0, 5.0, 10.5})
                bolt(p, QPointF(cx + dx, 20.6), 0.75);
            p.setPen(QPen(kEdge, 0.7));
            p.setBrush(uprightShade(cx - 9, cx + 9, scaled(kPaint, 0.8)));
            p.drawRect(QRectF(cx - 9, 24.5, 18, 2));
            p.setPen(QPen(QColor(50, 54, 62), 0.6));
            p.setBrush(uprightShade(cx - 3.5, cx + 3.5, scaled(kSteel, 0.85)));
            p.drawRect(QRectF(cx - 3.5, 26.5, 7, 2));

            // Terminal box on the right of the motor, with the running light.
            p.setPen(QPen(kEdge, 0.7));
            p.setBrush(uprightShade(cx + 8.5, cx + 15, kPaint));
            p.drawRoundedRect(QRectF(cx + 8.5, 6.5, 6.5, 8), 1, 1);
            p.setBrush(cylinderShade(5.5, 8, scaled(kPaint, 1.05)));
            p.drawRoundedRect(QRectF(cx + 8, 5.5, 7.5, 2.5), 0.8, 0.8);
            p.setPen(QPen(QColor(10, 10, 12), 0.5));
            p.setBrush(cylinderShade(12, 14, QColor(50, 52, 56)));
            p.drawRect(QRectF(cx + 10, 14.5, 3.5, 1.6));
            const QPointF lamp(cx + 11.75, 10.75);
            p.setPen(QPen(QColor(20, 22, 26), 0.6));
            p.setBrush(QColor(40, 42, 46));
            p.drawEllipse(lamp, 2.3, 2.3);
            QRadialGradient glass(lamp - QPointF(0.6, 0.7), 2.4);
            if (running) {
                glass.setColorAt(0, QColor(220, 255, 200));
                glass.setColorAt(0.45, QColor(70, 235, 80));
                glass.setColorAt(1, QColor(10, 140, 30));
            } else {
                glass.setColorAt(0, QColor(190, 196, 190));
                glass.setColorAt(0.45, QColor(120, 128, 122));
                glass.setColorAt(1, QColor(64, 70, 66));
            }
            p.setPen(Qt::NoPen);
            p.setBrush(glass);
            p.drawEllipse(lamp, 1.7, 1.7);

            // Motor frame with upright cooling ribs and flange rings.
            const QRectF frame(cx - 9, 5.5, 18, 11);
            p.setPen(QPen(kEdge, 0.9));
            p.setBrush(uprightShade(frame.left(), frame.right(), kPaint));
            p.drawRoundedRect(frame, 1.5, 1.5);
            for (double x = frame.left() + 2; x < frame.right() - 1.5; x += 2) {
                p.setPen(QPen(QColor(255, 255, 255, 55), 0.8));
                p.drawLine(QPointF(x, frame.top() + 1.5), QPointF(x, frame.bottom() - 1.5));
                p.setPen(QPen(QColor(0, 0, 20, 90), 0.8));
                p.drawLine(QPointF(x + 0.8, frame.top() + 1.5),
                           QPointF(x + 0.8, frame.bottom() - 1.5));
            }
            p.setPen(QPen(kEdge, 0.6));
            p.setBrush(uprightShade(frame.left() - 0.5, frame.right() + 0.5, scaled(kPaint, 1.08)));
            p.drawRect(QRectF(frame.left() - 0.5, frame.top(), frame.width() + 1, 1.6));
            p.drawRect(QRectF(frame.left() - 0.5, frame.bottom() - 1.6, frame.width() + 1, 1.6));

            // Fan cover on top: a rounded cap with air slots.
            QPainterPath cover;
            cover.moveTo(cx - 7, 6);
            cover.lineTo(cx - 7, 3.5);
            cover.cubicTo(cx - 7, 1.2, cx - 5, 0.5, cx - 2.5, 0.5);
            cover.lineTo(cx + 2.5, 0.5);
            cover.cubicTo(cx + 5, 0.5, cx + 7, 1.2, cx + 7, 3.5);
            cover.lineTo(cx + 7, 6);
            cover.closeSubpath();
            p.setPen(QPen(kEdge, 0.9));
            p.setBrush(uprightShade(cx - 7, cx + 7, scaled(kPaint, 0.92)));
            p.drawPath(cover);
            p.setPen(QPen(QColor(14, 22, 36), 0.8));
            for (double x = cx - 4.5; x <= cx + 4.6; x += 1.8)
                p.drawLine(QPointF(x, 2), QPointF(x, 5));

            // Paddle hub with its nut under it.
            auto hub = [&] {
                p.setPen(QPen(QColor(50, 54, 62), 0.6));
                p.setBrush(uprightShade(cx - 3, cx + 3, kSteel));
                p.drawRoundedRect(QRectF(cx - 3, hubY - 3, 6, 6), 1, 1);
                p.setBrush(uprightShade(cx - 2, cx + 2, scaled(kSteel, 0.8)));
                p.drawRect(QRectF(cx - 2, hubY + 3, 4, 1.6));
            };

            // One pitched blade seen from the side, reaching `reach` pixels
            // out from the shaft (negative to the left). A diagonal from the
            // root to the tip parts the face tilted up into the light from
            // the face turned down; the two blades show opposite faces.
            auto blade = [&](double reach, int alpha) {
                const double root = reach < 0 ? -2.5 : 2.5;
                const double in = reach < 0 ? -1.2 : 1.2;
                QPainterPath b;
                b.moveTo(cx + root, hubY - 1.4);
                b.lineTo(cx + reach - in, hubY - 3);
                b.quadTo(cx + reach, hubY - 3, cx + reach, hubY - 1.6);
                b.lineTo(cx + reach, hubY + 1.7);
                b.quadTo(cx + reach, hubY + 3, cx + reach - in, hubY + 3);
                b.lineTo(cx + root, hubY + 1.6);
                b.closeSubpath();
                auto withAlpha = [alpha](QColor c) {
                    c.setAlpha(alpha);
                    return c;
                };
                const bool left = reach < 0;
                QLinearGradient lower(0, hubY - 3, 0, hubY + 3);
                lower.setColorAt(0,
                                 withAlpha(left ? QColor(150, 156, 166) : QColor(128, 134, 146)));
                lower.setColorAt(1, withAlpha(left ? QColor(92, 98, 110) : QColor(70, 76, 88)));
                QLinearGradient upper(cx + root, 0, cx + reach, 0);
                upper.setColorAt(0, withAlpha(QColor(196, 202, 210)));
                upper.setColorAt(1, withAlpha(QColor(232, 236, 242)));
                p.setPen(Qt::NoPen);
                p.setBrush(lower);
                p.drawPath(b);
                QPainterPath lit;
                if (left) {
                    lit.moveTo(cx + root, hubY - 1.4);
                    lit.lineTo(cx + reach - in, hubY - 3);
                    lit.lineTo(cx + reach, hubY - 3);
                    lit.lineTo(cx + reach, hubY + 0.6);
                } else {
                    lit.moveTo(cx + root, hubY - 1.4);
                    lit.lineTo(cx + reach - in, hubY - 3);
                    lit.lineTo(cx + reach, hubY - 3);
                    lit.lineTo(cx + root, hubY + 1.0);
                }
                lit.closeSubpath();
                p.setBrush(upper);
                p.drawPath(lit.intersected(b));
                p.setPen(QPen(withAlpha(QColor(38, 42, 50)), 0.7));
                p.setBrush(Qt::NoBrush);
                p.drawPath(b);
            };

            if (!running) {
                blade(-18.5, 255);
                blade(18.5, 255);
                hub();
                return;
            }

            // Running: the swept band of the blades, denser towards its
            // ends where each blade lingers, faint blade ghosts on it, and
            // a ring of motion round it.
            //
            // Back half of an orbit ring round the paddle, seen from a
            // little above; it passes behind the shaft.
            const QColor orbitInk(56, 68, 88);
            const QRectF orbit(cx - 25, hubY - 5.2, 50, 10.4);
            p.setPen(QPen(orbitInk, 1.2, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            p.drawArc(orbit, 22 * 16, 60 * 16);
            p.drawArc(orbit, 98 * 16, 60 * 16);
            QPainterPath band;
            band.addRoundedRect(QRectF(cx - 19, hubY - 3.2, 38, 6.6), 3, 3);
            QLinearGradient across(cx - 19, 0, cx + 19, 0);
            across.setColorAt(0, QColor(116, 124, 136));
            across.setColorAt(0.12, QColor(156, 164, 174));
            across.setColorAt(0.5, QColor(206, 214, 224));
            across.setColorAt(0.88, QColor(150, 158, 170));
            across.setColorAt(1, QColor(104, 112, 124));
            p.setPen(Qt::NoPen);
            p.setBrush(across);
            p.drawPath(band);
            QLinearGradient down(0, hubY - 3.2, 0, hubY + 3.4);
            down.setColorAt(0, QColor(255, 255, 255, 70));
            down.setColorAt(0.45, QColor(255, 255, 255, 0));
            down.setColorAt(1, QColor(0, 0, 30, 70));
            p.setBrush(down);
            p.drawPath(band);
            for (double r : {18.5, 15.5, 11.0, 6.5}) {
                blade(-r, 60);
                blade(r, 60);
            }
            // Streaks along the band.
            p.setPen(QPen(QColor(236, 242, 248, 160), 0.6, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(cx - 16, hubY - 1.6), QPointF(cx - 5, hubY - 1.6));
            p.drawLine(QPointF(cx + 5, hubY - 1.6), QPointF(cx + 14, hubY - 1.6));
            p.setPen(QPen(QColor(80, 88, 100, 150), 0.6, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(cx - 13, hubY + 1.8), QPointF(cx - 5, hubY + 1.8));
            p.drawLine(QPointF(cx + 5, hubY + 1.8), QPointF(cx + 17, hubY + 1.8));
            hub();
            // Front half of the orbit ring, ending in an arrow head that
            // shows the direction of turning.
            p.setPen(QPen(orbitInk, 1.4, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            p.drawArc(orbit, 192 * 16, 146 * 16);
            const double a = 338.0 * M_PI / 180.0;
            const QPointF tip(cx + orbit.width() / 2 * std::cos(a),
                              hubY - orbit.height() / 2 * std::sin(a));
            p.setPen(Qt::NoPen);
            p.setBrush(orbitInk);
            QPainterPath head;
            head.moveTo(tip + QPointF(2.6, -1.6));
            head.lineTo(tip + QPointF(-1.6, -1.9));
            head.lineTo(tip + QPointF(-0.4, 1.9));
            head.closeSubpath();
            p.drawPath(head);
        },
        Background);
}

// ---------------------------------------------------------------- pump

// A centrifugal pump with its motor, 61 x 47, on a vertical pipe whose walls
// are pixel columns 8 and 11: the round volute casing sits on the pipe axis
// with its flanges, the bearing lantern with the coupling, a ribbed motor
// with its fan cover on the right and a terminal box on top, all on feet and
// a base plate.
QImage drawPump() {
    return renderSmooth(
        61, 47,
        [](QPainter& p) {
            const QPointF c(10, 23);
            const QColor casing = scaled(kPaint, 0.9);

            pipeRun(p, 8, 0, 47);

            // Base plate and feet.
            p.setPen(QPen(QColor(30, 32, 36), 0.7));
            p.setBrush(cylinderShade(39, 43.5, QColor(96, 100, 108)));
            p.drawRect(QRectF(14.5, 39, 46, 4.5));
            for (double x : {19.0, 57.0})
                bolt(p, QPointF(x, 41.2), 0.9);
            p.setPen(QPen(kEdge, 0.7));
            for (double x : {30.0, 44.0}) {
                QPainterPath foot;
                foot.moveTo(x + 1.5, 31);
                foot.lineTo(x + 6.5, 31);
                foot.lineTo(x + 8, 39);
                foot.lineTo(x, 39);
                foot.closeSubpath();
                p.setBrush(uprightShade(x, x + 8, scaled(kPaint, 0.85)));
                p.drawPath(foot);
            }
            // Casing foot: a bracket from the volute down to the plate.
            QPainterPath bracket;
            bracket.moveTo(14, 29);
            bracket.lineTo(19, 29);
            bracket.lineTo(21.5, 39);
            bracket.lineTo(15, 39);
            bracket.closeSubpath();
            p.setBrush(uprightShade(14, 21.5, scaled(casing, 0.9)));
            p.drawPath(bracket);

            // Pipe flanges above and below the casing.
            p.setPen(QPen(QColor(40, 42, 48), 0.6));
            for (double y : {8.0, 36.0}) {
                p.setBrush(cylinderShade(y, y + 3, QColor(150, 154, 160)));
                p.drawRect(QRectF(5, y, 10, 3));
                bolt(p, QPointF(6.3, y + 1.5), 0.55);
                bolt(p, QPointF(13.7, y + 1.5), 0.55);
            }
            // Necks from the flanges into the casing.
            p.setPen(QPen(kEdge, 0.7));
            p.setBrush(uprightShade(7, 13, casing));
            p.drawRect(QRectF(7, 11, 6, 4));
            p.drawRect(QRectF(7, 31.5, 6, 4.5));

            // Bearing lantern with a window onto the shaft and coupling.
            p.setBrush(cylinderShade(17, 29, scaled(casing, 0.95)));
            p.drawRect(QRectF(17, 17.5, 10, 11));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(26, 28, 34));
            p.drawRect(QRectF(20, 19.5, 5.5, 7));
            p.setBrush(cylinderShade(21.5, 24.5, kSteel));
            p.drawRect(QRectF(19.5, 21.8, 7, 2.4));
            p.setPen(QPen(QColor(50, 54, 62), 0.4));
            p.setBrush(cylinderShade(20, 26, QColor(214, 150, 40)));
            p.drawRect(QRectF(21.5, 20.3, 2.6, 5.4));

            // Volute: the casing's radius grows round the impeller towards
            // the outlet at the top.
            auto at = [&](double deg, double r) {
                const double a = deg * M_PI / 180.0;
                return QPointF(c.x() + r * std::cos(a), c.y() - r * std::sin(a));
            };
            QPainterPath volute;
            for (int d = 0; d <= 360; d += 4) {
                const double deg = 100 + d;
                const double r = 8.6 + 1.4 * d / 360.0;
                if (d == 0)
                    volute.moveTo(at(deg, r));
                else
                    volute.lineTo(at(deg, r));
            }
            volute.closeSubpath();
            QRadialGradient shade(c - QPointF(3.5, 4), 14);
            shade.setColorAt(0, scaled(casing, 1.7));
            shade.setColorAt(0.5, casing);
            shade.setColorAt(1, scaled(casing, 0.55));
            p.setPen(QPen(kEdge, 0.9));
            p.setBrush(shade);
            p.drawPath(volute);
            // Cover bolts and the cover with its boss.
            for (int k = 0; k < 6; ++k)
                bolt(p, at(30 + k * 60, 7.7), 0.6);
            QRadialGradient boss(c - QPointF(1.5, 1.7), 6);
            boss.setColorAt(0, scaled(casing, 1.55));
            boss.setColorAt(1, scaled(casing, 0.7));
            p.setPen(QPen(kEdge, 0.7));
            p.setBrush(boss);
            p.drawEllipse(c, 4.2, 4.2);
            p.setBrush(QColor(30, 34, 42));
            p.drawEllipse(c, 1.4, 1.4);
            // Motor frame with cooling ribs and flange rings.
            const QRectF frame(26.5, 13.5, 24, 18.5);
            p.setPen(QPen(kEdge, 0.9));
            p.setBrush(cylinderShade(frame.top(), frame.bottom(), kPaint));
            p.drawRoundedRect(frame, 1.5, 1.5);
            for (double y = frame.top() + 2.2; y < frame.bottom() - 1; y += 2.5) {
                p.setPen(QPen(QColor(255, 255, 255, 55), 0.9));
                p.drawLine(QPointF(frame.left() + 2, y), QPointF(frame.right() - 2, y));
                p.setPen(QPen(QColor(0, 0, 20, 90), 0.9));
                p.drawLine(QPointF(frame.left() + 2, y + 0.9), QPointF(frame.right() - 2, y + 0.9));
            }
            for (double x : {frame.left() + 0.5, frame.right() - 2.5}) {
                p.setPen(QPen(kEdge, 0.6));
                p.setBrush(
                    cylinderShade(frame.top() - 0.5, frame.bottom() + 0.5, scaled(kPaint, 1.08)));
                p.drawRect(QRectF(x, frame.top() - 0.5, 2, frame.height() + 1));
            }
            // Rating plate.
            p.setPen(QPen(QColor(90, 94, 100), 0.5));
            p.setBrush(QColor(214, 218, 222));
            p.drawRect(QRectF(31, 24, 7, 4.5));
            p.setPen(QPen(QColor(110, 114, 120), 0.5));
            for (double y : {25.5, 27.0})
                p.drawLine(QPointF(32, y), QPointF(37, y));

            // Fan cover: rounded at the right end, with air slots.
            QPainterPath cover;
            cover.moveTo(50, 15);
            cover.lineTo(55.5, 15);
            cover.cubicTo(58.8, 15, 59.8, 18, 59.8, 23);
            cover.cubicTo(59.8, 28, 58.8, 31, 55.5, 31);
            cover.lineTo(50, 31);
            cover.closeSubpath();
            p.setPen(QPen(kEdge, 0.9));
            p.setBrush(cylinderShade(15, 31, scaled(kPaint, 0.92)));
            p.drawPath(cover);
            p.setPen(QPen(QColor(14, 22, 36), 0.9));
            for (double y = 17.5; y <= 28.6; y += 2.2)
                p.drawLine(QPointF(52, y), QPointF(57.5, y));

            // Terminal box with lid, screws and cable gland.
            const QRectF tb(33, 8.5, 11, 5.5);
            p.setPen(QPen(kEdge, 0.7));
            p.setBrush(uprightShade(tb.left(), tb.right(), kPaint));
            p.drawRoundedRect(tb, 1, 1);
            p.setBrush(cylinderShade(7.5, 10, scaled(kPaint, 1.05)));
            p.drawRoundedRect(QRectF(32.3, 7.5, 12.4, 2.5), 0.8, 0.8);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(200, 204, 210));
            for (double x : {34.2, 42.8})
                p.drawEllipse(QPointF(x, 8.7), 0.6, 0.6);
            p.setPen(QPen(QColor(10, 10, 12), 0.5));
            p.setBrush(cylinderShade(10, 13, QColor(50, 52, 56)));
            p.drawRect(QRectF(44, 10, 2.5, 3));
        },
        Background);
}

// ---------------------------------------------------------------- valve

// A solenoid valve, 21 x 17, on a vertical pipe whose walls are pixel
// columns 4 and 7: the valve body is the two-triangle symbol along the pipe,
// meeting at row 8, and the solenoid with its plug sits to the right on a
// stem.
QImage drawValve() {
    return renderSmooth(
        21, 17,
        [](QPainter& p) {
            const double ax = 6; // the pipe axis
            const double my = 8.5;
            // The pipe ends above and below the body.
            pipeRun(p, 4, 0, 2.5);
            pipeRun(p, 4, 14.5, 17);

            // Stem from the body to the solenoid.
            p.setPen(QPen(QColor(30, 32, 38), 0.5));
            p.setBrush(cylinderShade(my - 1, my + 1, QColor(150, 154, 160)));
            p.drawRect(QRectF(ax, my - 1, 7, 2));

            // Body: two brass triangles tip to tip, darkened towards the
            // right where the light falls off.
            QLinearGradient brass(0.5, 0, 11.5, 0);
            brass.setColorAt(0, QColor(150, 116, 40));
            brass.setColorAt(0.3, QColor(236, 206, 120));
            brass.setColorAt(0.55, QColor(204, 164, 70));
            brass.setColorAt(1, QColor(120, 88, 28));
            p.setPen(QPen(QColor(40, 30, 10), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            p.setBrush(brass);
            p.drawPolygon(QPolygonF{QPointF(1, 1.5), QPointF(11, 1.5), QPointF(ax, my)});
            p.drawPolygon(QPolygonF{QPointF(1, 15.5), QPointF(11, 15.5), QPointF(ax, my)});

            // Solenoid: a dark coil housing with a lit edge and a name plate,
            // and a grey plug on top.
            const QRectF coil(12.5, 4.5, 7.5, 8.5);
            p.setPen(QPen(QColor(10, 12, 16), 0.9));
            p.setBrush(uprightShade(coil.left(), coil.right(), QColor(62, 68, 80)));
            p.drawRoundedRect(coil, 1, 1);
            p.setPen(QPen(QColor(150, 160, 176), 0.7));
            p.drawLine(QPointF(coil.left() + 1.3, coil.top() + 1.2),
                       QPointF(coil.left() + 1.3, coil.bottom() - 1.2));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(214, 218, 224));
            p.drawRect(QRectF(15, 7, 3.5, 3.5));
            p.setBrush(QColor(30, 34, 42));
            p.drawRect(QRectF(15.5, 8.4, 2.5, 0.7));
            p.setPen(QPen(QColor(30, 32, 38), 0.7));
            p.setBrush(uprightShade(13.5, 19, QColor(176, 180, 186)));
            p.drawRect(QRectF(13.5, 1, 5.5, 3.5));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(40, 42, 48));
            p.drawEllipse(QPointF(16.25, 2.75), 0.8, 0.8);
        },
        Background);
}

void drawSprayingPictures(art::Sink& sink) {
    sink.addPng(QStringLiteral("pictures/MIXERM1OFF.png"), drawMixer(104, false));
    sink.addPng(QStringLiteral("pictures/MIXERM1ON.png"), drawMixer(104, true));
    sink.addPng(QStringLiteral("pictures/MIXERM3OFF.png"), drawMixer(208, false));
    sink.addPng(QStringLiteral("pictures/MIXERM3ON.png"), drawMixer(208, true));
    sink.addPng(QStringLiteral("pictures/PUMP.png"), drawPump());
    sink.addPng(QStringLiteral("pictures/VALVE.png"), drawValve());
    art::pictures::CabinetLayout cabinet;
    cabinet.motors = 7;
    cabinet.breakers = 7;
    cabinet.couplingRelays = 4;
    sink.addPng(QStringLiteral("pictures/CABINETSPRAYING.png"),
                art::pictures::drawCabinet(cabinet));
}

const art::Family sprayingFamily("spraying", &drawSprayingPictures);

} // namespace
