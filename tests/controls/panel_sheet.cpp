// Renders every operator-panel picture enlarged, with its name, onto one
// contact sheet (docs/panel-pictures.png), so the pictures can be reviewed
// at a glance. Usage: trenvik_panel_sheet OUT.png [SCALE]

#include "resources.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: trenvik_panel_sheet OUT.png [SCALE]\n");
        return 2;
    }
    const int scale = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4;
    const std::vector<std::vector<const char*>> rows = {
        {"PbGreenOff", "PbBlackOff", "PbBlueOff", "PbRedOff", "PbYellowOff", "PbWhiteOff"},
        {"PbGreenOn", "PbBlackOn", "PbBlueOn", "PbRedOn", "PbYellowOn", "PbWhiteOn"},
        {"LGreenOff", "LRedOff", "LYellowOff", "LBlueOff"},
        {"LGreenOn", "LRedOn", "LYellowOn", "LBlueOn"},
        {"sel01_0", "sel01_1", "sel102_0", "sel102_1", "sel102_2"},
    };
    const int cell = 25 * scale, gap = 16, label = 18, actual = 25 + 8;
    const int cols = 6;
    const int width = gap + cols * (cell + actual + gap);
    const int height = gap + int(rows.size()) * (cell + label + gap);
    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(QColor(191, 191, 191));
    QPainter p(&sheet);
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(QColor(32, 32, 32));
    int missing = 0;
    for (int r = 0; r < int(rows.size()); ++r) {
        for (int c = 0; c < int(rows[r].size()); ++c) {
            const QString name = QString::fromLatin1(rows[r][c]);
            const QImage pic = platform::picture(name);
            const int x = gap + c * (cell + actual + gap), y = gap + r * (cell + label + gap);
            if (pic.isNull()) {
                ++missing;
                p.drawText(x, y + cell / 2, QStringLiteral("missing"));
            } else {
                p.drawImage(QRect(x, y, cell, cell), pic);
                // The picture at its real size beside the enlargement.
                p.drawImage(x + cell + 4, y + cell - 25, pic);
            }
            p.drawText(QRect(x, y + cell + 2, cell + actual, label), Qt::AlignLeft | Qt::AlignTop,
                       name);
        }
    }
    p.end();
    if (!sheet.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return missing == 0 ? 0 : 1;
}
