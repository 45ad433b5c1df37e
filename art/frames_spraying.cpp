// Frame sets of the mixing-and-spraying line: the pouring streams, the spray
// cones, the two dryer blowers and the conveyor carriers.

#include "frames_helpers.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace art::frames {

namespace {

// Local alias for the shared background colour. Every frame in this set is rendered on it, and the
// pixel-map and board frames leave it showing wherever nothing else is set.
const QRgb Back = Background;

// Zero-pads n to width digits after the prefix, so prefix "flow" with n 3 and width 2 gives
// "flow03". A number wider than width is not cut.
QString numbered(const QString& prefix, int n, int width) {
    return prefix + QStringLiteral("%1").arg(n, width, 10, QChar('0'));
}

// A small deterministic generator for droplet and grain placement.
struct Lcg {
    // The caller seeds this by brace initialisation. Two generators with the same seed return the
    // same sequence, which is what keeps droplets and knots in place from frame to frame.
    quint32 state;
    double next() {
        // One linear congruential step. The multiply and add wrap modulo 2^32 because quint32 is
        // unsigned.
        state = state * 1664525u + 1013904223u;
        // Drops the low 8 bits and scales the remaining 24 by 1/2^24, so the result lies in [0, 1)
        // and never reaches 1.
        return double(state >> 8) / double(1u << 24);
    }
};

// ---------------------------------------------------------------- flow

// A pale blue-green stream falling from the top edge, narrowing as it
// speeds up. Its ripples and light streaks move down 8 pixels per phase, so
// four phases loop seamlessly.
QImage flowFrame(int phase) {
    // The 12 x 32 canvas matches the coordinates below: the stream is centred near x 6 and runs
    // from y 0 to y 32.
    return renderSmooth(
        12, 32,
        [phase](QPainter& p) {
            // Phases 0 to 3 shift by 0, 8, 16 and 24. A shift of 32 would put both the ripple
            // (period 16) and the wobble (period 32) back where phase 0 began, which is why four
            // phases close the loop.
            const double shift = phase * 8.0;
            // Taper from 3.2 at the top to 2.4 at the bottom, plus a ±0.3 ripple with a 16-pixel
            // period that slides down with shift.
            auto halfWidth = [&](double y) {
                return 3.2 - 0.8 * y / 32.0 + 0.3 * std::sin((y - shift) * 2 * M_PI / 16.0);
            };
            // Sideways wobble of ±0.2 around x 6 with a 32-pixel period, also sliding down with
            // shift.
            auto centre = [&](double y) {
                return 6.0 + 0.2 * std::sin((y - shift) * 2 * M_PI / 32.0 + 1.0);
            };
            QPainterPath body;
            body.moveTo(centre(0) - halfWidth(0), 0);
            // Traces the left edge top to bottom, then the right edge back up, so the outline is
            // one closed loop sampled every half pixel.
            for (double y = 0; y <= 32.0; y += 0.5)
                body.lineTo(centre(y) - halfWidth(y), y);
            for (double y = 32.0; y >= 0; y -= 0.5)
                body.lineTo(centre(y) + halfWidth(y), y);
            body.closeSubpath();
            // Horizontal gradient from x 2 to 10 with its brightest stop left of centre, so the
            // stream looks rounded and lit from the left.
            QLinearGradient across(2, 0, 10, 0);
            across.setColorAt(0, QColor(110, 186, 178));
            across.setColorAt(0.3, QColor(176, 230, 222));
            across.setColorAt(0.6, QColor(146, 214, 204));
            across.setColorAt(1, QColor(88, 160, 152));
            p.setPen(Qt::NoPen);
            p.setBrush(across);
            p.drawPath(body);
            // Light streaks travelling down with the liquid.
            p.setBrush(QColor(226, 248, 244));
            for (double y0 : {2.0, 13.0, 23.0}) {
                // Wrapping by 32 brings a streak that runs off the bottom back in at the top. For
                // example, phase 3 moves the streak at 23 to 47, which wraps to 15.
                const double y = std::fmod(y0 + shift, 32.0);
                p.drawEllipse(QPointF(centre(y) - 0.9, y + 1.5), 0.6, 2.2);
            }
            // Darker streaks right of the centre line, placed and wrapped the same way as the
            // light ones.
            p.setBrush(QColor(96, 170, 160));
            for (double y0 : {7.0, 19.0, 28.0}) {
                const double y = std::fmod(y0 + shift, 32.0);
                p.drawEllipse(QPointF(centre(y) + 1.4, y + 1.0), 0.5, 1.6);
            }
        },
        Back);
}

// ---------------------------------------------------------------- spray

// A nozzle at the top spraying a cone downwards. Droplets run outwards
// along the cone; five phases move each one a fifth of the way on.
QImage sprayFrame(int phase) {
    // 36 x 32 canvas whose nozzle axis is x 18.
    return renderSmooth(
        36, 32,
        [phase](QPainter& p) {
            // The cone starts just above the nozzle head's lower edge at y 8, so the nozzle covers
            // the cone's start.
            const QPointF tip(18, 7.5);
            // The cone's half-width grows 0.6 per pixel below the tip: 1.5 at y 7.5, 11.4 at y 24
            // and 16.2 at y 32. The bottom therefore spans x 1.8 to 34.2.
            auto halfWidth = [](double y) { return 1.5 + (y - 7.5) * 0.6; };
            // Mist cone.
            QPainterPath cone;
            cone.moveTo(tip.x() - 1.5, tip.y());
            // Each edge carries a ±0.6 sine whose phase moves 1.3 radians per frame, so the mist
            // outline flickers. The two sides use different frequencies and opposite phase
            // directions.
            for (double y = tip.y(); y <= 32.0; y += 0.5)
                cone.lineTo(18 - halfWidth(y) - 0.6 * std::sin(y * 0.9 + phase * 1.3), y);
            for (double y = 32.0; y >= tip.y(); y -= 0.5)
                cone.lineTo(18 + halfWidth(y) + 0.6 * std::sin(y * 0.8 - phase * 1.3), y);
            cone.closeSubpath();
            QLinearGradient down(0, tip.y(), 0, 32);
            down.setColorAt(0, QColor(168, 202, 236));
            down.setColorAt(1, QColor(226, 238, 250));
            p.setPen(Qt::NoPen);
            p.setBrush(down);
            p.drawPath(cone);
            // Jets fanning out from the orifice, broken up further down.
            for (int k = -3; k <= 3; ++k) {
                const double spread = k / 3.0;
                QLinearGradient jet(0, tip.y(), 0, 32);
                jet.setColorAt(0, QColor(120, 170, 222));
                jet.setColorAt(1, QColor(196, 220, 244));
                p.setPen(QPen(QBrush(jet), 0.7));
                p.drawLine(QPointF(18 + spread * 1.0, tip.y() + 0.5),
                           QPointF(18 + spread * (halfWidth(24) - 1.5), 24));
            }
            p.setPen(Qt::NoPen);
            // Droplets.
            Lcg rng{12345};
            for (int k = 0; k < 40; ++k) {
                const double u = rng.next() * 2 - 1;
                // Adding phase/5 and wrapping to [0, 1) moves each droplet a fifth of the way per
                // frame, so it returns to its start after five frames. A droplet that passes the
                // end reappears near the nozzle.
                const double t = std::fmod(rng.next() + phase / 5.0, 1.0);
                // t maps to y 9.5 to 31.5, from just below the nozzle to just above the bottom
                // edge.
                const double y = tip.y() + 2.0 + t * 22.0;
                // Staying 1.2 inside the local half-width keeps droplets within the mist cone.
                const double x = 18 + u * (halfWidth(y) - 1.2);
                // Droplets grow as they travel, from radius 0.35 at the nozzle to 0.75 at the far
                // end.
                const double r = 0.35 + 0.4 * t;
                // Every droplet whose index is divisible by 3 uses the darker blue.
                p.setBrush(k % 3 ? QColor(104, 156, 214) : QColor(70, 122, 192));
                p.drawEllipse(QPointF(x, y), r, r);
            }
            // Nozzle body on its feed pipe.
            QLinearGradient metal(13, 0, 23, 0);
            // The nozzle is painted after the cone, jets and droplets so it covers the point where
            // the jets begin.
            metal.setColorAt(0, QColor(90, 96, 106));
            metal.setColorAt(0.35, QColor(206, 210, 216));
            metal.setColorAt(1, QColor(70, 76, 86));
            p.setBrush(metal);
            p.setPen(QPen(QColor(40, 44, 52), 0.6));
            // Feed pipe, 5 wide, from the top edge down to y 2.5 where the head begins.
            p.drawRect(QRectF(15.5, 0, 5, 2.5));
            // The head tapers from x 13..23 at y 2.5 to x 16.5..19.5 at y 8.
            QPainterPath head;
            head.moveTo(13, 2.5);
            head.lineTo(23, 2.5);
            head.lineTo(21, 6.5);
            head.lineTo(19.5, 8);
            head.lineTo(16.5, 8);
            head.lineTo(15, 6.5);
            head.closeSubpath();
            p.drawPath(head);
        },
        Back);
}

// ---------------------------------------------------------------- blowers

// A radial blower seen from the side: a volute housing whose outlet duct
// leaves to the left along the top, an impeller behind a round opening,
// and a foot. Two impeller positions, half a blade apart.
QImage fanWestFrame(int position) {
    return renderSmooth(
        48, 48,
        [position](QPainter& p) {
            // Impeller centre; the housing spiral and the blades are both laid out around it.
            const QPointF c(26, 26);
            // Returns the point at deg degrees counter-clockwise from the positive x axis. Screen
            // y grows downwards, so y is subtracted and 90 degrees points up.
            auto at = [&](double deg, double r) {
                const double a = deg * M_PI / 180.0;
                return QPointF(c.x() + r * std::cos(a), c.y() - r * std::sin(a));
            };
            // The volute radius grows linearly by 8 pixels per full turn: 13 at 120 degrees and
            // about 20.3 at 450.
            auto radius = [](double deg) { return 13.0 + 8.0 * (deg - 120.0) / 360.0; };
            // Foot.
            p.setPen(QPen(QColor(36, 40, 48), 0.8));
            p.setBrush(QColor(78, 84, 96));
            QPainterPath foot;
            foot.moveTo(17, 38);
            foot.lineTo(35, 38);
            foot.lineTo(39, 46.5);
            foot.lineTo(13, 46.5);
            foot.closeSubpath();
            p.drawPath(foot);
            // Housing.
            QPainterPath housing;
            // The spiral runs from 120 degrees through the bottom and right to 450, which is
            // straight up. It then runs left to the image edge at the top's height and returns at
            // the tongue's height. With the top near (26, 5.7) and the tongue near (19.5, 14.7),
            // the outlet duct spans y 5.7 to 14.7.
            const QPointF tongue = at(120, radius(120));
            housing.moveTo(tongue);
            for (double d = 120; d <= 450; d += 2)
                housing.lineTo(at(d, radius(d)));
            const QPointF top = at(450, radius(450));
            housing.lineTo(0, top.y());
            housing.lineTo(0, tongue.y());
            housing.closeSubpath();
            QLinearGradient shade(8, 6, 40, 44);
            shade.setColorAt(0, QColor(150, 176, 200));
            shade.setColorAt(1, QColor(70, 94, 124));
            p.setPen(QPen(QColor(34, 44, 60), 1.0));
            p.setBrush(shade);
            p.drawPath(housing);
            // Outlet flange.
            p.setBrush(QColor(60, 78, 104));
            // The flange covers the duct mouth at x 0 to 2.5 and reaches 1.2 beyond the duct's top
            // and bottom.
            p.drawRect(QRectF(0, top.y() - 1.2, 2.5, tongue.y() - top.y() + 2.4));
            // Rim highlight on the upper left.
            p.setPen(QPen(QColor(200, 218, 234), 1.0, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            QPainterPath rim;
            // The highlight follows the spiral 1.6 inside it, from 150 to 230 degrees, across the
            // upper-left of the housing.
            rim.moveTo(at(150, radius(150) - 1.6));
            for (double d = 150; d <= 230; d += 2)
                rim.lineTo(at(d, radius(d) - 1.6));
            p.drawPath(rim);
            // Impeller opening and wheel.
            p.setPen(QPen(QColor(30, 34, 42), 0.8));
            p.setBrush(QColor(44, 50, 62));
            // The dark opening is painted before the blades so they show against it.
            p.drawEllipse(c, 10.5, 10.5);
            p.setPen(QPen(QColor(206, 212, 222), 1.5, Qt::SolidLine, Qt::RoundCap));
            for (int k = 0; k < 8; ++k) {
                // Eight blades sit 45 degrees apart. Position 1 turns them by 22.5, half a blade
                // spacing, so alternating the two frames suggests rotation.
                const double a0 = k * 45.0 + position * 22.5;
                QPainterPath blade;
                blade.moveTo(at(a0, 3.2));
                // Each blade's angle grows 4 degrees per pixel of radius, which curves it
                // backwards. It ends inside the 10.5 opening.
                for (double r = 4; r <= 9.4; r += 0.6)
                    blade.lineTo(at(a0 + (r - 3.2) * 4.0, r));
                p.drawPath(blade);
            }
            p.setPen(Qt::NoPen);
            // The gradient centre is offset up and left, so the hub looks lit from the upper left.
            QRadialGradient hub(c - QPointF(0.8, 0.8), 3.5);
            hub.setColorAt(0, QColor(196, 200, 208));
            hub.setColorAt(1, QColor(96, 102, 112));
            p.setBrush(hub);
            p.drawEllipse(c, 2.8, 2.8);
        },
        Back);
}

// ---------------------------------------------------------------- carriers

// The empty chain hook: a grey plate with a dark cross, corners cut.
QImage hookFrame() {
    // One character per pixel in nine rows of nine. Any character the switch does not handle, such
    // as '.', keeps the background colour, which cuts the corners.
    static const char* rows[9] = {"..OOOOO..", ".OlllllO.", "OllgDgllO", "OlggDggsO", "OlDDDDDsO",
                                  "OlggDggsO", "OlgsDssdO", ".OsssssO.", "..OOOOO.."};
    QImage img(9, 9, QImage::Format_RGB32);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 9; ++x) {
            QRgb c = Back;
            switch (rows[y][x]) {
            case 'O':
                c = qRgb(52, 56, 64);
                break;
            case 'l':
                c = qRgb(214, 217, 222);
                break;
            case 'g':
                c = qRgb(172, 176, 182);
                break;
            case 's':
                c = qRgb(138, 142, 150);
                break;
            case 'd':
                c = qRgb(112, 116, 124);
                break;
            case 'D':
                c = qRgb(40, 42, 48);
                break;
            default:
                break;
            }
            img.setPixel(x, y, c);
        }
    }
    return img;
}

// A wooden board: dark edge, lit top, shaded bottom, grain streaks that
// wander along the board, darker end grain, and knots.
QImage boardFrame(int w, QColor base, quint32 seed, int knots) {
    // Rows 0 and 15 stay background, rows 1 and 14 become the dark edge, and rows 2 to 13 are
    // wood.
    QImage img(w, 16, QImage::Format_RGB32);
    img.fill(Back);
    Lcg rng{seed};
    // The first two values set the grain-wave phases, and the knots use the values after them. The
    // seed fixes both, so this draw order must not change.
    const double ph1 = rng.next() * 6.28, ph2 = rng.next() * 6.28;
    // Scales each channel by f and clamps it to 0..255. For example, the lit top row at 1.22 on a
    // red channel of 232 gives 283, which is clamped to 255.
    auto shadeOf = [](QColor c, double f) {
        return qRgb(std::clamp(int(c.red() * f), 0, 255), std::clamp(int(c.green() * f), 0, 255),
                    std::clamp(int(c.blue() * f), 0, 255));
    };
    for (int y = 2; y <= 13; ++y) {
        for (int x = 1; x <= w - 2; ++x) {
            // The sum of two sines along x bends each grain line up and down by at most 3.8 rows.
            const double wave = std::sin(x * 0.11 + ph1) * 1.6 + std::sin(x * 0.037 + ph2) * 2.2;
            // Grain varies brightness by ±7 percent.
            const double grain = std::sin((y + wave) * 2.3);
            double f = 1.0 + 0.07 * grain;
            // The two top rows are forced lighter and the two bottom rows darker, overriding the
            // grain there.
            if (y == 2)
                f = 1.22;
            else if (y == 3)
                f = 1.1;
            else if (y == 13)
                f = 0.72;
            else if (y == 12)
                f = 0.86;
            // The two end columns on each side get an extra 0.84 on top of everything else, as end
            // grain.
            if (x <= 2 || x >= w - 3)
                f *= 0.84;
            img.setPixel(x, y, shadeOf(base, f));
        }
    }
    for (int k = 0; k < knots; ++k) {
        // Each knot centre stays at least 8 pixels from either end and between y 5.5 and 9.5. For
        // w 32, kx lies in 8..24.
        const double kx = 8 + rng.next() * (w - 16);
        const double ky = 5.5 + rng.next() * 4;
        for (int y = 4; y <= 11; ++y)
            for (int x = 3; x <= w - 4; ++x) {
                // Elliptical distance with radii 2.2 across and 1.3 down. Below 1 is the core,
                // shaded from 0.62 to 0.82; from 1 to 1.6 is a ring at 0.9. Knots overwrite the
                // grain and stay off the outer rows and columns.
                const double d = std::hypot((x - kx) / 2.2, (y - ky) / 1.3);
                if (d < 1.0)
                    img.setPixel(x, y, shadeOf(base, 0.62 + 0.2 * d));
                else if (d < 1.6)
                    img.setPixel(x, y, shadeOf(base, 0.9));
            }
    }
    // The outline is 0.45 of the base colour and is painted after the body and knots.
    const QRgb edge = shadeOf(base, 0.45);
    for (int x = 1; x <= w - 2; ++x) {
        img.setPixel(x, 1, edge);
        img.setPixel(x, 14, edge);
    }
    // The end columns skip rows 1 and 14, which leaves the board's corners at the background
    // colour.
    for (int y = 1; y <= 14; ++y) {
        img.setPixel(0, y, y == 1 || y == 14 ? Back : edge);
        img.setPixel(w - 1, y, y == 1 || y == 14 ? Back : edge);
    }
    return img;
}

// Builds each named frame set and hands it to storeSet. Each frame is named from a prefix and a
// two-digit number.
void drawSprayingFrames(Sink& sink) {
    std::vector<std::pair<QString, QImage>> flow;
    // Flow frames are numbered from 1, flow01 to flow04.
    for (int i = 0; i < 4; ++i)
        flow.emplace_back(numbered(QStringLiteral("flow"), i + 1, 2), flowFrame(i));
    storeSet(sink, QStringLiteral("FLOW"), flow);

    std::vector<std::pair<QString, QImage>> sprayS, sprayN;
    for (int i = 0; i < 5; ++i) {
        // Each spray frame is rendered once and stored twice. mirrored(false, true) flips it top
        // to bottom, giving the upward-spraying N set from the same droplets.
        const QImage f = sprayFrame(i);
        sprayS.emplace_back(numbered(QStringLiteral("spray_s"), i + 1, 2), f);
        sprayN.emplace_back(numbered(QStringLiteral("spray_n"), i + 1, 2), f.mirrored(false, true));
    }
    storeSet(sink, QStringLiteral("SPRAY_S"), sprayS);
    storeSet(sink, QStringLiteral("SPRAY_N"), sprayN);

    std::vector<std::pair<QString, QImage>> west, east;
    // Fan names count from 0 (fan2_west00, fan2_west01). mirrored(true, false) flips left to
    // right, so the outlet of the unsuffixed set points right.
    for (int i = 0; i < 2; ++i) {
        const QImage f = fanWestFrame(i);
        west.emplace_back(numbered(QStringLiteral("fan2_west"), i, 2), f);
        east.emplace_back(numbered(QStringLiteral("fan2_"), i, 2), f.mirrored(true, false));
    }
    storeSet(sink, QStringLiteral("FAN2_WEST"), west);
    storeSet(sink, QStringLiteral("FAN2"), east);

    // The hook and three boards share one set. The boards differ in length (96, 48, 32), colour,
    // seed and knot count, and each seed fixes that board's grain and knots.
    storeSet(sink, QStringLiteral("HOOK_CARRIERS"),
             {{QStringLiteral("hookg"), hookFrame()},
              {QStringLiteral("part01y"), boardFrame(96, QColor(198, 142, 80), 7, 2)},
              {QStringLiteral("part02y"), boardFrame(48, QColor(232, 196, 138), 11, 1)},
              {QStringLiteral("part03y"), boardFrame(32, QColor(122, 78, 46), 23, 1)}});
}

// Namespace-scope object, built during static initialisation, that pairs the family name with the
// drawing function.
const Family family("frames_spraying", &drawSprayingFrames);

} // namespace

} // namespace art::frames
