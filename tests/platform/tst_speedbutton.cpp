// The flat latching speed button as it is painted: flat and glyph at the
// margin while up, sunken with the glyph one pixel further while latched
// down; each click toggles the latch.

#include "speedbutton.h"

#include <QTest>

namespace {

QImage glyph() {
    QImage g(25, 25, QImage::Format_RGB32);
    g.fill(qRgb(255, 255, 0));
    g.setPixel(0, 0, qRgb(200, 0, 0)); // a marker at the glyph's corner
    return g;
}

} // namespace

class TestSpeedButton : public QObject {
    Q_OBJECT

private slots:
    void paintsItsLatch_data() {
        QTest::addColumn<int>("clicks");
        QTest::addColumn<bool>("down");
        QTest::newRow("up at start") << 0 << false;
        QTest::newRow("one click latches") << 1 << true;
        QTest::newRow("next click releases") << 2 << false;
        QTest::newRow("third latches again") << 3 << true;
    }
    void paintsItsLatch() {
        QFETCH(int, clicks);
        QFETCH(bool, down);
        QWidget panel;
        panel.resize(60, 60);
        QPalette pal = panel.palette();
        pal.setColor(QPalette::Window, QColor(192, 192, 192));
        panel.setPalette(pal);
        panel.setAutoFillBackground(true);
        platform::SpeedButton b(&panel);
        b.setGeometry(10, 10, 33, 33);
        b.SetGlyph(glyph());
        int clicked = 0;
        connect(&b, &QAbstractButton::clicked, &panel, [&] { ++clicked; });
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        for (int i = 0; i < clicks; ++i)
            QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(16, 16));
        QTest::mouseMove(&panel, QPoint(55, 55)); // not hovering
        QCoreApplication::processEvents();
        QCOMPARE(clicked, clicks);
        QCOMPARE(b.isChecked(), down);

        const QImage img = b.grab().toImage();
        const int at = platform::SpeedButton::Margin + (down ? 1 : 0);
        QCOMPARE(img.pixelColor(at, at), QColor(200, 0, 0));
        QCOMPARE(img.pixelColor(at + 24, at + 24), QColor(255, 255, 0));
        if (down) {
            QCOMPARE(img.pixelColor(0, 0), QColor(128, 128, 128));
            QCOMPARE(img.pixelColor(32, 32), QColor(255, 255, 255));
        } else {
            QCOMPARE(img.pixelColor(0, 0), QColor(192, 192, 192));
            QCOMPARE(img.pixelColor(32, 32), QColor(192, 192, 192));
        }
    }
};

QTEST_MAIN(TestSpeedButton)
#include "tst_speedbutton.moc"
