// The operator-panel pictures: illuminated push buttons, indicator lamps and
// selector switches, 25 x 25 pixels on the panel grey RGB(191,191,191).
// The outermost ring of pixels stays pure background (the controls draw their
// one-pixel frame there), so every drawing is clipped to the inner 23 x 23.

#include "artgen.h"

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace {

constexpr int Size = 25;
const QColor Background(191, 191, 191);
// Centre of the 25 x 25 picture in painter coordinates (pixel 12 spans 12..13).
const QPointF Centre(12.5, 12.5);

QImage blank() {
    QImage img(Size, Size, QImage::Format_RGB32);
    img.fill(Background);
    return img;
}

void begin(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setClipRect(QRect(1, 1, Size - 2, Size - 2));
    p.setPen(Qt::NoPen);
}

QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

QColor withAlpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

void disc(QPainter& p, const QPointF& c, double r, const QBrush& brush) {
    p.setBrush(brush);
    p.drawEllipse(c, r, r);
}

// A soft shadow the round parts cast on the panel, down and to the right.
void dropShadow(QPainter& p, double r) {
    QRadialGradient g(Centre + QPointF(0.6, 0.9), r + 1.2);
    g.setColorAt(0.0, QColor(0, 0, 0, 110));
    g.setColorAt((r - 0.6) / (r + 1.2), QColor(0, 0, 0, 90));
    g.setColorAt(1.0, QColor(0, 0, 0, 0));
    disc(p, Centre + QPointF(0.6, 0.9), r + 1.2, g);
}

// A metal-and-plastic bezel: dark ring lit from the upper left.
void bezel(QPainter& p, double outer, const QColor& light, const QColor& dark) {
    QLinearGradient g(Centre + QPointF(-outer, -outer), Centre + QPointF(outer, outer));
    g.setColorAt(0.0, light);
    g.setColorAt(1.0, dark);
    disc(p, Centre, outer, g);
    // Rim: a thin bright edge on the upper left, a dark edge on the lower right.
    QLinearGradient rim(Centre + QPointF(-outer, -outer), Centre + QPointF(outer, outer));
    rim.setColorAt(0.0, QColor(255, 255, 255, 120));
    rim.setColorAt(0.5, QColor(255, 255, 255, 0));
    rim.setColorAt(1.0, QColor(0, 0, 0, 90));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QBrush(rim), 0.9));
    p.drawEllipse(Centre, outer - 0.45, outer - 0.45);
    p.setPen(Qt::NoPen);
}

// ---------------------------------------------------------------- push buttons

struct ButtonColours {
    const char* name;
    QColor off;    // dull face
    QColor on;     // lit face, rim
    QColor onCore; // lit face, centre
    bool lights;   // false: the lit picture is the unlit one
};

QImage pushButton(const ButtonColours& bc, bool lit) {
    QImage img = blank();
    QPainter p(&img);
    begin(p);
    const double outer = 11.0, recess = 8.6, face = 7.4;

    dropShadow(p, outer);
    bezel(p, outer, QColor(92, 92, 96), QColor(16, 16, 18));

    // Four spanner notches in the bezel ring, on the diagonals.
    for (int k = 0; k < 4; ++k) {
        const double a = (45.0 + 90.0 * k) * M_PI / 180.0;
        const QPointF dir(std::cos(a), std::sin(a));
        p.setPen(QPen(QColor(6, 6, 8), 1.2, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(Centre + dir * (recess + 0.9), Centre + dir * (outer - 0.1));
        // The notch's lit edge.
        const QPointF side(-dir.y() * 0.9, dir.x() * 0.9);
        p.setPen(QPen(QColor(255, 255, 255, k == 2 ? 70 : 35), 0.6, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(Centre + dir * (recess + 0.8) - side, Centre + dir * (outer - 0.4) - side);
    }
    p.setPen(Qt::NoPen);

    // The recess the button sits in.
    disc(p, Centre, recess, QColor(8, 8, 10));
    const bool glowing = lit && bc.lights;
    if (glowing) {
        // Light leaking round the button into the recess.
        QRadialGradient halo(Centre, recess);
        halo.setColorAt(face / recess, withAlpha(bc.on, 230));
        halo.setColorAt(1.0, withAlpha(bc.on, 40));
        disc(p, Centre, recess, halo);
    }

    if (glowing) {
        // A bright face, lighter towards the centre.
        QRadialGradient g(Centre + QPointF(-0.6, -0.8), face);
        g.setColorAt(0.0, bc.onCore);
        g.setColorAt(0.45, mix(bc.onCore, bc.on, 0.55));
        g.setColorAt(0.85, bc.on);
        g.setColorAt(1.0, bc.on.darker(118));
        disc(p, Centre, face, g);
    } else {
        // A dull face: a slightly domed cap lit from the upper left.
        QRadialGradient g(Centre + QPointF(-2.4, -2.6), face * 1.6);
        g.setColorAt(0.0, bc.off.lighter(150));
        g.setColorAt(0.55, bc.off);
        g.setColorAt(1.0, bc.off.darker(190));
        disc(p, Centre, face, g);
    }
    // The cap's edge ring and a small gloss spot.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, glowing ? 60 : 110), 0.8));
    p.drawEllipse(Centre, face - 0.4, face - 0.4);
    p.setPen(Qt::NoPen);
    QRadialGradient gloss(Centre + QPointF(-2.7, -3.0), 2.6);
    gloss.setColorAt(0.0, QColor(255, 255, 255, glowing ? 200 : 120));
    gloss.setColorAt(1.0, QColor(255, 255, 255, 0));
    disc(p, Centre + QPointF(-2.7, -3.0), 2.6, gloss);
    p.end();
    return img;
}

// ----------------------------------------------------------------------- lamps

struct LampColours {
    const char* name;
    QColor off;    // dull lens
    QColor on;     // lit lens, rim and halo
    QColor onCore; // lit lens, centre
};

QImage lamp(const LampColours& lc, bool lit) {
    QImage img = blank();
    QPainter p(&img);
    begin(p);
    const double outer = 10.4, lens = 7.2;

    dropShadow(p, outer);
    // A chromed ring round the lens.
    bezel(p, outer, QColor(236, 236, 238), QColor(70, 70, 74));
    disc(p, Centre, lens + 1.0, QColor(30, 30, 32));

    if (lit) {
        // The halo of a lit lamp spreads over its ring into the panel.
        QRadialGradient halo(Centre, 12.6);
        halo.setColorAt(0.0, withAlpha(lc.on, 255));
        halo.setColorAt(lens / 12.6, withAlpha(lc.on, 220));
        halo.setColorAt(0.80, withAlpha(lc.on, 110));
        halo.setColorAt(1.0, withAlpha(lc.on, 0));
        disc(p, Centre, 12.6, halo);

        QRadialGradient g(Centre, lens);
        g.setColorAt(0.0, QColor(255, 255, 255));
        g.setColorAt(0.25, lc.onCore);
        g.setColorAt(0.75, lc.on);
        g.setColorAt(1.0, lc.on.darker(112));
        disc(p, Centre, lens, g);
    } else {
        // A dull dome: darker at its edge, lighter low on the right where the
        // light passes through the glass.
        QRadialGradient g(Centre + QPointF(1.0, 1.4), lens * 1.2);
        g.setColorAt(0.0, lc.off.lighter(135));
        g.setColorAt(0.6, lc.off);
        g.setColorAt(1.0, lc.off.darker(220));
        disc(p, Centre, lens, g);
    }
    // Facets of the lens: faint concentric ring.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, lit ? 70 : 40), 0.6));
    p.drawEllipse(Centre, lens * 0.55, lens * 0.55);

    // The white highlight arc at the upper left.
    p.setPen(QPen(QColor(255, 255, 255, lit ? 235 : 210), 1.3, Qt::SolidLine, Qt::RoundCap));
    const double r = lens - 2.0;
    p.drawArc(QRectF(Centre.x() - r, Centre.y() - r, 2 * r, 2 * r), 100 * 16, 65 * 16);
    p.setPen(Qt::NoPen);
    p.end();
    return img;
}

// ------------------------------------------------------------------- selectors

// Angles in degrees clockwise from straight up.
QPointF direction(double degrees) {
    const double a = degrees * M_PI / 180.0;
    return QPointF(std::sin(a), -std::cos(a));
}

QImage selector(const std::vector<double>& marks, double pointer) {
    QImage img = blank();
    QPainter p(&img);
    begin(p);
    const double skirt = 8.1, knob = 6.8;

    // Engraved scale marks on the panel.
    for (double m : marks) {
        const QPointF d = direction(m);
        p.setPen(QPen(QColor(255, 255, 255, 140), 1.6, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(Centre + d * 8.9 + QPointF(0.5, 0.5), Centre + d * 11.7 + QPointF(0.5, 0.5));
        p.setPen(QPen(QColor(20, 20, 22), 1.6, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(Centre + d * 8.9, Centre + d * 11.7);
    }
    p.setPen(Qt::NoPen);

    dropShadow(p, skirt);
    // The knob's round skirt.
    bezel(p, skirt, QColor(70, 70, 74), QColor(4, 4, 6));
    // The knob's top, slightly domed.
    QRadialGradient top(Centre + QPointF(-2.5, -2.5), knob * 1.7);
    top.setColorAt(0.0, QColor(78, 78, 82));
    top.setColorAt(0.5, QColor(26, 26, 28));
    top.setColorAt(1.0, QColor(6, 6, 8));
    disc(p, Centre, knob, top);

    // The grip bar across the knob, along the pointer.
    const QPointF d = direction(pointer);
    const QPointF n(-d.y(), d.x());
    QPainterPath bar;
    const double half = 2.3, len = knob + 0.6;
    bar.moveTo(Centre + d * len + n * half);
    bar.lineTo(Centre + d * len - n * half);
    bar.lineTo(Centre - d * len - n * half);
    bar.lineTo(Centre - d * len + n * half);
    bar.closeSubpath();
    QLinearGradient barShade(Centre + n * half, Centre - n * half);
    barShade.setColorAt(0.0, QColor(84, 84, 88));
    barShade.setColorAt(0.5, QColor(34, 34, 36));
    barShade.setColorAt(1.0, QColor(12, 12, 14));
    p.setBrush(barShade);
    p.setPen(QPen(QColor(0, 0, 0), 0.6));
    p.save();
    QPainterPath knobArea;
    knobArea.addEllipse(Centre, skirt - 0.3, skirt - 0.3);
    p.setClipPath(knobArea, Qt::IntersectClip);
    p.drawPath(bar);
    p.restore();

    // The white pointer line from the centre to the knob's edge.
    p.setPen(QPen(QColor(250, 250, 250), 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(Centre - d * 1.0, Centre + d * (knob + 0.2));
    p.setPen(Qt::NoPen);
    p.end();
    return img;
}

void drawPanelPictures(art::Sink& sink) {
    const ButtonColours buttons[] = {
        {"GREEN", QColor(24, 84, 34), QColor(40, 215, 60), QColor(215, 255, 205), true},
        {"BLACK", QColor(34, 34, 38), QColor(34, 34, 38), QColor(34, 34, 38), false},
        {"BLUE", QColor(22, 42, 110), QColor(50, 120, 255), QColor(205, 228, 255), true},
        {"RED", QColor(110, 22, 22), QColor(245, 35, 25), QColor(255, 215, 195), true},
        {"YELLOW", QColor(112, 102, 24), QColor(255, 214, 0), QColor(255, 255, 205), true},
        {"WHITE", QColor(150, 150, 148), QColor(236, 234, 222), QColor(255, 255, 255), true},
    };
    for (const auto& b : buttons) {
        const QString base = QStringLiteral("pictures/PB") + QLatin1String(b.name);
        sink.addPng(base + QStringLiteral("OFF.png"), pushButton(b, false));
        sink.addPng(base + QStringLiteral("ON.png"), pushButton(b, true));
    }

    const LampColours lamps[] = {
        {"GREEN", QColor(28, 88, 36), QColor(60, 240, 70), QColor(200, 255, 190)},
        {"RED", QColor(112, 26, 24), QColor(255, 45, 30), QColor(255, 200, 180)},
        {"YELLOW", QColor(120, 108, 26), QColor(255, 220, 20), QColor(255, 255, 200)},
        {"BLUE", QColor(26, 46, 116), QColor(60, 135, 255), QColor(205, 228, 255)},
    };
    for (const auto& l : lamps) {
        const QString base = QStringLiteral("pictures/L") + QLatin1String(l.name);
        sink.addPng(base + QStringLiteral("OFF.png"), lamp(l, false));
        sink.addPng(base + QStringLiteral("ON.png"), lamp(l, true));
    }

    // Two positions: marks at the top and the upper right.
    sink.addPng(QStringLiteral("pictures/SEL01_0.png"), selector({0.0, 45.0}, 0.0));
    sink.addPng(QStringLiteral("pictures/SEL01_1.png"), selector({0.0, 45.0}, 45.0));
    // Three positions: marks at the upper left, the top and the upper right.
    sink.addPng(QStringLiteral("pictures/SEL102_0.png"), selector({-45.0, 0.0, 45.0}, 0.0));
    sink.addPng(QStringLiteral("pictures/SEL102_1.png"), selector({-45.0, 0.0, 45.0}, -45.0));
    sink.addPng(QStringLiteral("pictures/SEL102_2.png"), selector({-45.0, 0.0, 45.0}, 45.0));
}

const art::Family panelFamily("panel", &drawPanelPictures);

} // namespace
