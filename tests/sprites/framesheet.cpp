// Writes the contact sheet of every stored frame set (docs/frame-sets.png):
// each frame enlarged, with its name, loaded through the same reader the
// plant views use. Usage: trenvik_framesheet OUTPUT.png [ZOOM [SET...]]
#include "dsprite.h"
#include "framesets.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <cstdio>
#include <cstdlib>

// Builds one PNG contact sheet of the stored frame sets, with each frame enlarged and labelled
// with its name. Frame sets come from allFrameSets and loadFrameSet, optionally filtered by the
// set names given after ZOOM. The layout lambda runs twice. A pass with no painter only measures
// the total height, so the sheet can be allocated. A second pass over the same data then draws
// titles, bordered frames and labels.
int main(int argc, char** argv) {
    // The offscreen platform is set before the application exists, so fonts and painting work
    // without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: trenvik_framesheet OUTPUT.png [ZOOM [SET...]]\n");
        return 2;
    }
    // Text that is not a number, and values below 1, become 1. For example, "x" gives atoi 0,
    // which is clamped to 1.
    const int Zoom = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    QStringList only;
    for (int i = 3; i < argc; ++i)
        only << QString::fromLocal8Bit(argv[i]).toUpper();
    constexpr int Gap = 14, MaxWidth = 1500, LabelH = 16, TitleH = 22;
    QFont title("Liberation Sans", 12, QFont::Bold);
    QFont label("Liberation Sans", 8);

    struct Item {
        QString set;
        QString name;
        QImage frame;
    };
    QList<QList<Item>> sets;
    for (const QString& set : sprites::allFrameSets()) {
        if (!only.isEmpty() && !only.contains(set))
            continue;
        sprites::TdBitmaps b;
        QString err;
        // One failed set aborts the whole sheet with exit code 1.
        if (!sprites::loadFrameSet(set, b, &err)) {
            std::fprintf(stderr, "%s\n", qPrintable(err));
            return 1;
        }
        QList<Item> items;
        for (int i = 0; i < b.Count(); ++i)
            items.append({set, b.Names()[i], b.Items(i)});
        sets.append(items);
    }

    // Lay out once to find the height, then draw.
    auto layout = [&](QPainter* p) {
        int y = Gap;
        for (const auto& items : sets) {
            if (p) {
                p->setFont(title);
                p->setPen(QColor(30, 30, 30));
                p->drawText(Gap, y + 16,
                            QStringLiteral("%1  (%2 frames, %3 x %4, %5-bit)")
                                .arg(items[0].set)
                                .arg(items.size())
                                .arg(items[0].frame.width())
                                .arg(items[0].frame.height())
                                .arg(items[0].frame.format() == QImage::Format_Indexed8 ? 8 : 24));
            }
            y += TitleH;
            int x = Gap, rowH = 0;
            for (const Item& it : items) {
                const QSize s = it.frame.size() * Zoom;
                // A long name widens its cell beyond the enlarged frame.
                const int w = std::max(s.width(), QFontMetrics(label).horizontalAdvance(it.name));
                // This wraps to a new row. The row height is the tallest frame in it, plus the
                // label and the gap.
                if (x + w > MaxWidth) {
                    x = Gap;
                    y += rowH + LabelH + Gap;
                    rowH = 0;
                }
                if (p) {
                    p->fillRect(QRect(QPoint(x - 1, y - 1), s + QSize(2, 2)), QColor(200, 60, 200));
                    p->drawImage(QRect(QPoint(x, y), s), it.frame);
                    p->setFont(label);
                    p->setPen(QColor(40, 40, 40));
                    p->drawText(x, y + s.height() + 12, it.name);
                }
                x += w + Gap;
                rowH = std::max(rowH, s.height());
            }
            y += rowH + LabelH + Gap;
        }
        return y;
    };
    // The height depends on wrapping, so the first pass only measures.
    const int height = layout(nullptr);
    QImage sheet(MaxWidth, height, QImage::Format_RGB32);
    sheet.fill(QColor(236, 236, 236));
    {
        // The painter must end, at the close of this scope, before the image is saved.
        QPainter p(&sheet);
        layout(&p);
    }
    if (!sheet.save(QString::fromLocal8Bit(argv[1]), "png")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
