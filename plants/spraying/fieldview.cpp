// The painted layer of the spraying field: decoration that never changes,
// drawn once into an image, and the gauges, mixers, probes and indicators
// drawn over it from the model's state.

#include "canvas.h"
#include "field.h"
#include "resources.h"
#include "zelmat_pipe.h"

#include <QPaintEvent>
#include <QPainter>

namespace {

using platform::TColor;

struct Box {
    int left, top, width, height;
    TColor fill;
};
// Tank walls (behind the gauges), dryer housings and the white plate.
constexpr Box kBoxes[] = {
    {8, 160, 101, 61, platform::clGray},    {192, 60, 113, 161, platform::clGray},
    {404, 84, 109, 73, platform::clSilver}, {636, 148, 157, 61, platform::clSilver},
    {696, 32, 9, 49, platform::clSilver},   {704, 140, 81, 29, platform::clWhite},
};

constexpr TColor kNozzleHead = 12615680; // red 0, green 128, blue 192
constexpr QRect kNozzleHeads[] = {
    {580, 16, 13, 5}, {580, 92, 13, 5}, {580, 140, 13, 5}, {580, 216, 13, 5}};

struct Label {
    const char* text;
    int left, top, width;
};
constexpr Label kLabels[] = {
    {"component A", 4, 4, 69}, {"component B", 4, 44, 69}, {"tank 1", 4, 96, 37},
    {"tank 2", 272, 12, 41},   {"dryer 1", 408, 88, 41},   {"dryer 2", 640, 156, 41},
};

struct Pipe {
    int left, top, width, height;
    TZMPipeType type;
    TColor colour;
};
constexpr TColor kLineB = 33023; // red 255, green 128, blue 0
constexpr Pipe kPipes[] = {
    {0, 24, 93, 4, ptHorizontal, platform::clTeal},
    {92, 24, 8, 8, ptCurveSW, platform::clTeal},
    {96, 32, 4, 101, ptVertical, platform::clTeal},
    {0, 64, 73, 4, ptHorizontal, kLineB},
    {72, 64, 8, 8, ptCurveSW, kLineB},
    {76, 72, 4, 57, ptVertical, kLineB},
    {60, 220, 8, 8, ptCurveNE, platform::clSilver},
    {68, 224, 57, 4, ptHorizontal, platform::clSilver},
    {124, 220, 8, 8, ptCurveNW, platform::clSilver},
    {128, 28, 4, 193, ptVertical, platform::clSilver},
    {128, 20, 8, 8, ptCurveSE, platform::clSilver},
    {136, 20, 69, 4, ptHorizontal, platform::clSilver},
    {204, 20, 8, 8, ptCurveSW, platform::clSilver},
    {248, 220, 8, 8, ptCurveNE, platform::clSilver},
    {252, 224, 69, 4, ptHorizontal, platform::clSilver},
    {320, 220, 8, 8, ptCurveNW, platform::clSilver},
    {324, 140, 4, 85, ptVertical, platform::clSilver},
    {324, 128, 8, 12, ptTE, platform::clSilver},
    {324, 16, 4, 113, ptVertical, platform::clSilver},
    {324, 8, 8, 8, ptCurveSE, platform::clSilver},
    {332, 8, 249, 4, ptHorizontal, platform::clSilver},
    {580, 8, 8, 8, ptCurveSW, platform::clSilver},
    {584, 20, 4, 73, ptVertical, platform::clSilver},
    {332, 132, 53, 4, ptHorizontal, platform::clSilver},
    {384, 132, 8, 8, ptCurveSW, platform::clSilver},
    {388, 136, 4, 85, ptVertical, platform::clSilver},
    {388, 220, 8, 8, ptCurveNE, platform::clSilver},
    {396, 224, 185, 4, ptHorizontal, platform::clSilver},
    {580, 220, 8, 8, ptCurveNW, platform::clSilver},
    {584, 140, 4, 81, ptVertical, platform::clSilver},
};

struct Picture {
    const char* name;
    int left, top;
};
constexpr Picture kPictures[] = {
    {"Pump", 120, 168}, {"Pump", 316, 168}, {"Valve", 72, 76},
    {"Valve", 92, 40},  {"Valve", 320, 72}, {"Valve", 384, 176},
};

// Light rays of the barriers and the probes of the level switches.
constexpr QRect kRays[] = {
    {612, 48, 1, 29}, {564, 48, 1, 29}, {560, 172, 1, 29}, {608, 172, 1, 29}};
constexpr QRect kProbes[] = {
    {16, 136, 1, 80}, {24, 128, 1, 41}, {296, 52, 1, 165}, {288, 44, 1, 85}, {280, 36, 1, 41}};

struct Gauge {
    QRect area;
    int max;
};
constexpr Gauge kGauges[] = {{{12, 160, 93, 57}, TfrmField::Tank1Max},
                             {{196, 60, 105, 158}, TfrmField::Tank2Max}};
const QColor kGaugeBar(123, 215, 185);
const QColor kGaugeBack(223, 223, 223);

// A picture with the colour of its bottom-left pixel made see-through.
QImage keyed(const QImage& picture) {
    return platform::seeThrough(picture, platform::bottomLeftColour(picture));
}

const QImage& mixerPicture(int motor, bool on) {
    static const QImage pictures[2][2] = {{keyed(platform::picture(QStringLiteral("MixerM1Off"))),
                                           keyed(platform::picture(QStringLiteral("MixerM1On")))},
                                          {keyed(platform::picture(QStringLiteral("MixerM3Off"))),
                                           keyed(platform::picture(QStringLiteral("MixerM3On")))}};
    return pictures[motor][on ? 1 : 0];
}

void drawBox(QPainter& p, const QRect& r, TColor fill) {
    p.fillRect(r, platform::toQColor(fill));
    p.setPen(platform::toQColor(platform::clBlack));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

} // namespace

void TfrmField::paintBackground(QImage& into, bool seeThrough) const {
    into = QImage(size(), seeThrough ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (seeThrough)
        into.fill(Qt::transparent);
    else
        into.fill(platform::toQRgb(platform::clWhite));
    QPainter p(&into);
    p.setRenderHint(QPainter::Antialiasing, false);

    for (const Box& b : kBoxes)
        drawBox(p, QRect(b.left, b.top, b.width, b.height), b.fill);

    for (const Pipe& pipe : kPipes) {
        QImage seg(pipe.width, pipe.height, QImage::Format_ARGB32);
        seg.fill(Qt::transparent);
        TZMPipe::DrawSegment(seg, pipe.type, 4, pipe.colour);
        p.drawImage(pipe.left, pipe.top, seg);
    }

    // The chain: a two-pixel outline inside the shape's bounds.
    p.setPen(platform::toQColor(platform::clBlack));
    p.setBrush(Qt::NoBrush);
    const QRect chain = ChainBounds;
    p.drawRect(chain.adjusted(0, 0, -1, -1));
    p.drawRect(chain.adjusted(1, 1, -2, -2));

    for (const QRect& r : kNozzleHeads)
        drawBox(p, r, kNozzleHead);

    p.setFont(platform::pixelFont(QStringLiteral("MS Sans Serif"), 11));
    for (const Label& l : kLabels) {
        const QRect r(l.left, l.top, l.width, 17);
        drawBox(p, r, platform::clGray);
        p.setPen(platform::toQColor(platform::clWhite));
        p.drawText(r, Qt::AlignHCenter | Qt::AlignVCenter, QString::fromLatin1(l.text));
    }

    for (const QRect& r : kRays)
        p.fillRect(r, platform::toQColor(platform::clRed));

    for (const Picture& pic : kPictures)
        p.drawImage(pic.left, pic.top, keyed(platform::picture(QString::fromLatin1(pic.name))));
}

void TfrmField::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRect dirty = e->rect();
    p.drawImage(dirty.topLeft(), m_background, dirty);

    const int levels[2] = {m_tank1, m_tank2};
    for (int i = 0; i < 2; ++i) {
        const QRect& g = kGauges[i].area;
        if (!g.intersects(dirty))
            continue;
        p.fillRect(g, kGaugeBack);
        const int bar = int(qint64(g.height()) * levels[i] / kGauges[i].max);
        if (bar > 0)
            p.fillRect(QRect(g.left(), g.bottom() + 1 - bar, g.width(), bar), kGaugeBar);
    }

    // The mixers only where the repaint reaches them (carriers and
    // indicators repaint small areas every tick).
    const QImage& m1 = mixerPicture(0, m_mixer1);
    const QImage& m3 = mixerPicture(1, m_mixer3);
    if (dirty.intersects(QRect(QPoint(32, 108), m1.size())))
        p.drawImage(32, 108, m1);
    if (dirty.intersects(QRect(QPoint(220, 4), m3.size())))
        p.drawImage(220, 4, m3);

    for (const QRect& r : kProbes)
        p.fillRect(r, platform::toQColor(platform::clBlack));

    for (int n = 0; n < IndicatorCount; ++n)
        if (IndicatorRect(Indicator(n)).intersects(dirty))
            drawBox(p, IndicatorRect(Indicator(n)), m_indicator[std::size_t(n)]);
}
