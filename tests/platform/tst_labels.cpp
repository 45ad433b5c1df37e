// Labels as they are painted: small bold text is visibly heavier than
// regular text of the same size, and a bordered label keeps its black frame.

#include "widgets.h"

#include <QTest>

namespace {

int inkOf(const QString& text, bool bold, int pixelSize, bool border = false) {
    QWidget host;
    host.resize(80, 40);
    platform::LabelStyle style;
    style.family = QStringLiteral("MS Sans Serif");
    style.pixelSize = pixelSize;
    style.bold = bold;
    style.transparent = false;
    style.background = platform::clWhite;
    style.border = border;
    QLabel* l = platform::makeLabel(&host, 0, 0, 60, 25, text, style);
    const QImage img = l->grab().toImage();
    int ink = 0;
    for (int y = 1; y < img.height() - 1; ++y)
        for (int x = 1; x < img.width() - 1; ++x)
            ink += qGray(img.pixel(x, y)) < 128;
    return ink;
}

} // namespace

class TestLabels : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { platform::installFontSubstitutes(); }

    void boldIsHeavier_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pixelSize");
        QTest::newRow("tag P1, 11 px") << "P1" << 11;
        QTest::newRow("cabinet title, 11 px") << " overload protections" << 11;
        QTest::newRow("field label, 13 px") << "M1" << 13;
    }
    void boldIsHeavier() {
        QFETCH(QString, text);
        QFETCH(int, pixelSize);
        const int regular = inkOf(text, false, pixelSize);
        const int bold = inkOf(text, true, pixelSize);
        QVERIFY2(bold * 10 >= regular * 13,
                 qPrintable(QStringLiteral("regular %1, bold %2").arg(regular).arg(bold)));
    }

    void borderStaysBlack() {
        QWidget host;
        platform::LabelStyle style;
        style.bold = true;
        style.border = true;
        style.transparent = false;
        QLabel* l = platform::makeLabel(&host, 0, 0, 40, 17, QStringLiteral("P2"), style);
        const QImage img = l->grab().toImage();
        QCOMPARE(img.pixelColor(0, 0), QColor(Qt::black));
        QCOMPARE(img.pixelColor(39, 16), QColor(Qt::black));
        QCOMPARE(img.pixelColor(20, 0), QColor(Qt::black));
    }
};

QTEST_MAIN(TestLabels)
#include "tst_labels.moc"
