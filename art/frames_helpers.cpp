#include "frames_helpers.h"

#include "dsprite.h"

#include <QHash>
#include <cstdio>
#include <cstdlib>

namespace art::frames {

namespace {
constexpr int Scale = 4;
}

void keepOffBackground(QImage& image, QRgb background) {
    const QRgb bg = background | 0xFF000000u;
    // One step darker in blue keeps the colour indistinguishable to the eye.
    const QRgb nudged = qRgb(qRed(bg), qGreen(bg), qBlue(bg) > 0 ? qBlue(bg) - 1 : 1);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == bg)
                line[x] = nudged;
    }
}

QImage renderSmooth(int w, int h, const DrawFn& draw, QRgb background) {
    QImage big(w * Scale, h * Scale, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::transparent);
    {
        QPainter p(&big);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(Scale, Scale);
        draw(p);
    }
    QImage out(w, h, QImage::Format_RGB32);
    const int area = Scale * Scale;
    for (int y = 0; y < h; ++y) {
        QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            int r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < Scale; ++sy) {
                const QRgb* src =
                    reinterpret_cast<const QRgb*>(big.constScanLine(y * Scale + sy)) + x * Scale;
                for (int sx = 0; sx < Scale; ++sx) {
                    r += qRed(src[sx]);
                    g += qGreen(src[sx]);
                    b += qBlue(src[sx]);
                    a += qAlpha(src[sx]);
                }
            }
            if (a * 2 < 255 * area) {
                dst[x] = background | 0xFF000000u;
            } else {
                // Premultiplied sums: divide by coverage to get the colour.
                dst[x] = qRgb(std::min(255, r * 255 / a), std::min(255, g * 255 / a),
                              std::min(255, b * 255 / a));
                if ((dst[x] | 0xFF000000u) == (background | 0xFF000000u))
                    dst[x] = qRgb(qRed(background), qGreen(background),
                                  qBlue(background) > 0 ? qBlue(background) - 1 : 1);
            }
        }
    }
    return out;
}

std::vector<QImage> toIndexed8(const std::vector<QImage>& frames, QRgb background) {
    QList<QRgb> table{background | 0xFF000000u};
    QHash<QRgb, int> index{{background | 0xFF000000u, 0}};
    std::vector<QImage> out;
    for (const QImage& f : frames) {
        const QImage src = f.convertToFormat(QImage::Format_RGB32);
        QImage img(src.size(), QImage::Format_Indexed8);
        for (int y = 0; y < src.height(); ++y) {
            const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
            uchar* d = img.scanLine(y);
            for (int x = 0; x < src.width(); ++x) {
                const QRgb c = s[x] | 0xFF000000u;
                auto it = index.find(c);
                if (it == index.end()) {
                    if (table.size() >= 256) {
                        std::fprintf(stderr, "artgen: more than 256 colours in an 8-bit set\n");
                        std::exit(2);
                    }
                    it = index.insert(c, int(table.size()));
                    table.append(c);
                }
                d[x] = uchar(*it);
            }
        }
        out.push_back(img);
    }
    while (table.size() < 256)
        table.append(qRgb(0, 0, 0));
    for (QImage& img : out)
        img.setColorTable(table);
    return out;
}

void storeSet(Sink& sink, const QString& resourceName,
              const std::vector<std::pair<QString, QImage>>& frames) {
    sprites::TdBitmaps set;
    for (const auto& [name, image] : frames) {
        // The drawing rules key transparency on the bottom-left pixel.
        if (!image.isNull() &&
            (image.pixel(0, image.height() - 1) & 0xFFFFFFu) != (Background & 0xFFFFFFu)) {
            std::fprintf(stderr, "artgen: %s: bottom-left pixel is not the background\n",
                         qPrintable(name));
            std::exit(2);
        }
        set.Add(name, image);
    }
    sink.add(QStringLiteral("frames/%1.dbm").arg(resourceName), set.toStreamBytes());
}

} // namespace art::frames
