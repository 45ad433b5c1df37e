// Frame sets of the basic trainer: the motor dial and the pneumatic
// cylinders (horizontal, mirrored, downwards, upwards).

#include "frames_helpers.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace art::frames {

namespace {

const QRgb Back = Background;

// ---------------------------------------------------------------- motor dial

// A coupling disc on the end of the motor shaft: white face with a dark rim,
// eight tick marks and a red hand that points up in frame 0 and turns
// 45 degrees clockwise with each frame.
QImage gearFrame(int step) {
    return renderSmooth(
        48, 50,
        [step](QPainter& p) {
            const QPointF c(27, 25);
            p.setPen(Qt::NoPen);
            // Shaft coming out of the motor on the left.
            QLinearGradient shaft(0, 20.5, 0, 29.5);
            shaft.setColorAt(0, QColor(120, 125, 132));
            shaft.setColorAt(0.35, QColor(236, 238, 241));
            shaft.setColorAt(1, QColor(92, 97, 104));
            p.setBrush(shaft);
            p.drawRect(QRectF(0, 20.5, 10, 9));
            // Rim and face.
            QRadialGradient rim(c - QPointF(4, 4), 24);
            rim.setColorAt(0, QColor(120, 128, 140));
            rim.setColorAt(1, QColor(45, 50, 60));
            p.setBrush(rim);
            p.drawEllipse(c, 20, 20);
            QRadialGradient face(c - QPointF(3, 3), 20);
            face.setColorAt(0, QColor(255, 255, 255));
            face.setColorAt(0.75, QColor(250, 251, 252));
            face.setColorAt(1, QColor(214, 218, 224));
            p.setBrush(face);
            p.drawEllipse(c, 17.5, 17.5);
            // Tick marks.
            p.setPen(QPen(QColor(95, 100, 112), 1.3, Qt::SolidLine, Qt::RoundCap));
            for (int k = 0; k < 8; ++k) {
                const double a = (-90.0 + 45.0 * k) * M_PI / 180.0;
                const QPointF d(std::cos(a), std::sin(a));
                p.drawLine(c + d * 14.0, c + d * 16.5);
            }
            // The hand: tapered, from the hub to just inside the ticks.
            const double a = (-90.0 + 45.0 * step) * M_PI / 180.0;
            const QPointF d(std::cos(a), std::sin(a));
            const QPointF n(-d.y(), d.x());
            QPainterPath hand;
            hand.moveTo(c - d * 1.0 + n * 2.2);
            hand.lineTo(c + d * 13.5 + n * 0.9);
            hand.lineTo(c + d * 15.0);
            hand.lineTo(c + d * 13.5 - n * 0.9);
            hand.lineTo(c - d * 1.0 - n * 2.2);
            hand.closeSubpath();
            p.setPen(QPen(QColor(130, 10, 10), 0.6));
            p.setBrush(QColor(222, 28, 28));
            p.drawPath(hand);
            // Hub.
            p.setPen(Qt::NoPen);
            QRadialGradient hub(c - QPointF(1, 1), 4.5);
            hub.setColorAt(0, QColor(170, 176, 186));
            hub.setColorAt(1, QColor(55, 60, 70));
            p.setBrush(hub);
            p.drawEllipse(c, 3.6, 3.6);
        },
        Back);
}

// ---------------------------------------------------------------- cylinders

// Fills columns x0..x1 from row y0 down with one shade per row (lit from
// above).
void fillBlock(QImage& img, int x0, int x1, int y0, const std::vector<QRgb>& rows) {
    for (int i = 0; i < int(rows.size()); ++i)
        for (int x = x0; x <= x1; ++x)
            img.setPixel(x, y0 + i, rows[i]);
}

// Horizontal cylinder, 96 x 16, body on the left, rod extending to the
// right: rear clevis, rear cap, tie-rod barrel, front cap with gland, rod
// with its end nut. Frame 0 shows the rod retracted (4 pixels of rod out),
// frame 10 fully out to the right edge; 3 pixels per frame.
QImage cylinderRight(int step) {
    QImage img(96, 16, QImage::Format_RGB32);
    img.fill(Back);
    const QRgb outline = qRgb(38, 46, 58);

    // Rear clevis with its pin.
    fillBlock(img, 0, 2, 5,
              {outline, qRgb(120, 126, 136), qRgb(98, 104, 114), qRgb(84, 90, 100),
               qRgb(70, 76, 86), outline});
    img.setPixel(1, 7, qRgb(24, 26, 30));
    img.setPixel(1, 8, qRgb(24, 26, 30));

    // End caps: anodised blue-grey blocks.
    const std::vector<QRgb> cap = {outline,
                                   qRgb(126, 148, 178),
                                   qRgb(112, 136, 168),
                                   qRgb(100, 124, 158),
                                   qRgb(92, 116, 150),
                                   qRgb(86, 110, 144),
                                   qRgb(82, 106, 140),
                                   qRgb(78, 101, 134),
                                   qRgb(74, 96, 128),
                                   qRgb(68, 90, 120),
                                   qRgb(62, 82, 110),
                                   qRgb(56, 74, 100),
                                   qRgb(50, 66, 90),
                                   outline};
    fillBlock(img, 3, 8, 1, cap);
    fillBlock(img, 50, 55, 1, cap);
    // Cap edges.
    for (int y = 1; y <= 14; ++y) {
        img.setPixel(3, y, outline);
        img.setPixel(8, y, qRgb(44, 56, 74));
        img.setPixel(50, y, qRgb(44, 56, 74));
        img.setPixel(55, y, outline);
    }
    // Air ports on top of the caps (brass fittings).
    for (int x : {5, 6, 52, 53}) {
        img.setPixel(x, 0, qRgb(150, 112, 40));
        img.setPixel(x, 1, qRgb(206, 166, 74));
    }

    // Barrel: aluminium tube between the caps, tie rods above and below.
    const std::vector<QRgb> barrel = {qRgb(70, 76, 88),    qRgb(214, 220, 228), qRgb(238, 242, 246),
                                      qRgb(226, 231, 237), qRgb(208, 214, 222), qRgb(194, 201, 210),
                                      qRgb(182, 189, 199), qRgb(168, 176, 187), qRgb(150, 158, 170),
                                      qRgb(70, 76, 88)};
    fillBlock(img, 9, 49, 3, barrel);
    for (int x = 9; x <= 49; ++x) {
        img.setPixel(x, 2, qRgb(104, 110, 120));
        img.setPixel(x, 13, qRgb(84, 90, 100));
    }

    // Gland in front of the front cap.
    fillBlock(img, 56, 57, 4,
              {outline, qRgb(150, 156, 166), qRgb(128, 134, 144), qRgb(112, 118, 128),
               qRgb(100, 106, 116), qRgb(90, 96, 106), qRgb(76, 82, 92), outline});

    // Rod (polished) and its end nut.
    const int tipEnd = 66 + 3 * step; // exclusive
    const std::vector<QRgb> rod = {qRgb(110, 116, 126), qRgb(248, 249, 251), qRgb(206, 211, 218),
                                   qRgb(124, 130, 140)};
    fillBlock(img, 58, tipEnd - 5, 6, rod);
    fillBlock(img, tipEnd - 4, tipEnd - 1, 5,
              {outline, qRgb(150, 154, 160), qRgb(122, 126, 134), qRgb(104, 108, 116),
               qRgb(86, 90, 98), outline});
    for (int y = 5; y <= 10; ++y) {
        img.setPixel(tipEnd - 4, y, outline);
        img.setPixel(tipEnd - 1, y, outline);
    }
    return img;
}

QImage transposed(const QImage& src) {
    QImage out(src.height(), src.width(), QImage::Format_RGB32);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x)
            out.setPixel(y, x, src.pixel(x, y));
    return out;
}

void storeCylinders(Sink& sink, const QString& resource, const QString& prefix,
                    const std::function<QImage(const QImage&)>& orient) {
    std::vector<QImage> rgb;
    for (int i = 0; i <= 10; ++i)
        rgb.push_back(orient(cylinderRight(i)));
    const std::vector<QImage> indexed = toIndexed8(rgb, Back);
    std::vector<std::pair<QString, QImage>> frames;
    for (int i = 0; i <= 10; ++i)
        frames.emplace_back(prefix + QStringLiteral("%1").arg(i, 2, 10, QChar('0')), indexed[i]);
    storeSet(sink, resource, frames);
}

void drawBasicFrames(Sink& sink) {
    std::vector<std::pair<QString, QImage>> gear;
    for (int i = 0; i < 8; ++i)
        gear.emplace_back(QStringLiteral("gear%1").arg(i, 2, 10, QChar('0')), gearFrame(i));
    storeSet(sink, QStringLiteral("GEAR"), gear);

    storeCylinders(sink, QStringLiteral("CYLINDER_RIGHT"), QStringLiteral("cylinder_left_"),
                   [](const QImage& i) { return i; });
    // C6 stands on the right and pushes to the left: the same pictures,
    // mirrored, under the same names.
    storeCylinders(sink, QStringLiteral("CYLINDER_LEFT_MIRRORED"), QStringLiteral("cylinder_left_"),
                   [](const QImage& i) { return i.mirrored(true, false); });
    // Vertical ones: transposed so the light still comes from the upper left.
    storeCylinders(sink, QStringLiteral("CYLINDER_DOWN"), QStringLiteral("cylinder_down_"),
                   [](const QImage& i) { return transposed(i); });
    storeCylinders(sink, QStringLiteral("CYLINDER_UP"), QStringLiteral("cylinder_up_"),
                   [](const QImage& i) { return transposed(i).mirrored(false, true); });
}

const Family family("frames_basic", &drawBasicFrames);

} // namespace

} // namespace art::frames
