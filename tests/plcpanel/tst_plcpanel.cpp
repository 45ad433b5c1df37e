// The PLC window: the pixels of a byte column, which columns UpdateLeds
// redraws, and the window as painted.

#include "global.h"
#include "plc.h"

#include <QTest>
#include <algorithm>

using platform::TColor;

Q_DECLARE_METATYPE(QList<int>)

namespace {

constexpr TColor Face = platform::rgb(0, 64, 64);
constexpr TColor Black = platform::clBlack;
constexpr TColor Grey = platform::clGray;
constexpr TColor Lime = platform::clLime;
constexpr TColor Teal = platform::clTeal;

TColor at(const QImage& img, int x, int y) {
    return platform::fromQRgb(img.pixel(x, y));
}

int count(const QImage& img, QRect r, TColor c) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += at(img, x, y) == c;
    return n;
}

QImage background(int byteNo) {
    QImage img;
    TfrmPLC::DrawByteBackground(img, byteNo);
    return img;
}

// Applies "E3=5" (input byte), "A12=1" (output byte), "A*=0" (all outputs),
// "R" (set RefreshLeds), "S=255" (all ShownOutputs), separated by ';'.
void apply(const QString& ops) {
    for (const QString& op : ops.split(u';', Qt::SkipEmptyParts)) {
        if (op == u"R") {
            global::RefreshLeds = true;
            continue;
        }
        const int v = op.section(u'=', 1).toInt();
        const QString key = op.section(u'=', 0, 0);
        if (key == u"S")
            global::ShownOutputs.fill(std::uint8_t(v));
        else if (key == u"A*")
            global::OutputImage.fill(std::uint8_t(v));
        else if (key.startsWith(u'E'))
            global::InputImage.at(key.mid(1).toInt()) = std::uint8_t(v);
        else if (key.startsWith(u'A'))
            global::OutputImage.at(key.mid(1).toInt()) = std::uint8_t(v);
    }
}

} // namespace

class TstPlcPanel : public QObject {
    Q_OBJECT
private slots:
    void init() { global::Reset(); }
    void byteBackground_data();
    void byteBackground();
    void byteBackgroundText();
    void byteLeds_data();
    void byteLeds();
    void formCreateComplementsCaches();
    void firstUpdateDrawsAllWhateverChanged();
    void updateLeds_data();
    void updateLeds();
    void window();
};

void TstPlcPanel::byteBackground_data() {
    QTest::addColumn<QPoint>("pt");
    QTest::addColumn<TColor>("colour");
    QTest::newRow("fill top left") << QPoint(0, 0) << Face;
    QTest::newRow("fill bottom left") << QPoint(0, 67) << Face;
    QTest::newRow("right edge top") << QPoint(31, 0) << Black;
    QTest::newRow("right edge next to last") << QPoint(31, 66) << Black;
    QTest::newRow("right edge last pixel excluded") << QPoint(31, 67) << Face;
    QTest::newRow("bit 0 LED outline top left") << QPoint(4, 2) << Black;
    QTest::newRow("bit 0 LED outline bottom right") << QPoint(9, 7) << Black;
    QTest::newRow("bit 0 LED inside") << QPoint(6, 4) << Face;
    QTest::newRow("bit 0 LED ends before x 10") << QPoint(10, 4) << Face;
    QTest::newRow("bit 0 LED ends before y 8") << QPoint(6, 8) << Face;
    QTest::newRow("bit 7 LED outline top") << QPoint(4, 58) << Black;
    QTest::newRow("bit 7 LED outline bottom right") << QPoint(9, 63) << Black;
    QTest::newRow("bit 7 LED inside") << QPoint(8, 62) << Face;
    QTest::newRow("below bit 7") << QPoint(6, 64) << Face;
}

void TstPlcPanel::byteBackground() {
    QFETCH(QPoint, pt);
    QFETCH(TColor, colour);
    const QImage img = background(12);
    QCOMPARE(img.size(), QSize(32, 68));
    QCOMPARE(at(img, pt.x(), pt.y()), colour);
}

// Bit numbers at (12, y-1) in 5 points (7 pixels), the byte number at (19,2)
// in 8 points (11 pixels), teal on the face colour, nowhere else.
void TstPlcPanel::byteBackgroundText() {
    const QImage one = background(1), fifteen = background(15);
    for (int b = 0; b < 8; ++b) {
        const QRect cell(12, 1 + 8 * b, 6, 7);
        QVERIFY2(count(one, cell, Teal) > 0, qPrintable(QStringLiteral("bit %1").arg(b)));
    }
    // Bit 1 and bit 7 are different glyphs.
    QVERIFY(one.copy(12, 9, 6, 7) != one.copy(12, 57, 6, 7));
    const QRect byteNo(19, 2, 12, 11);
    QVERIFY(count(one, byteNo, Teal) > 0);
    QVERIFY(count(fifteen, byteNo, Teal) > count(one, byteNo, Teal));
    // Both numbers stand left of the black right edge.
    QCOMPARE(count(fifteen, QRect(31, 0, 1, 67), Black), 67);
    // Only face, black and teal in the column.
    const int all = 32 * 68;
    QCOMPARE(count(fifteen, fifteen.rect(), Face) + count(fifteen, fifteen.rect(), Black) +
                 count(fifteen, fifteen.rect(), Teal),
             all);
    QCOMPARE(count(fifteen, QRect(0, 0, 4, 68), Teal), 0);
}

void TstPlcPanel::byteLeds_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<TColor>("on");
    QTest::newRow("0") << 0 << Lime;
    QTest::newRow("5") << 5 << Lime;
    QTest::newRow("128") << 128 << Lime;
    QTest::newRow("255") << 255 << Lime;
    QTest::newRow("5 in red") << 5 << platform::clRed;
}

void TstPlcPanel::byteLeds() {
    QFETCH(int, value);
    QFETCH(TColor, on);
    const QImage before = background(4);
    QImage img = before;
    TfrmPLC::DrawByteLeds(img, std::uint8_t(value), on);
    for (int b = 0; b < 8; ++b) {
        const int y = 2 + 8 * b;
        const TColor want = (value >> b) & 1 ? on : Grey;
        QCOMPARE(count(img, QRect(5, y + 1, 4, 4), want), 16); // the whole inside
        QCOMPARE(at(img, 4, y), Black);
        QCOMPARE(at(img, 9, y + 5), Black);
    }
    // Everything but the LED squares' insides is untouched.
    for (int y = 0; y < 68; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool inside = x >= 5 && x <= 8 && y >= 3 && (y - 3) % 8 < 4 && y < 66;
            if (!inside && img.pixel(x, y) != before.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 changed").arg(x).arg(y)));
        }
}

void TstPlcPanel::formCreateComplementsCaches() {
    global::InputImage[2] = 0x0F;
    global::OutputImage[9] = 0xF0;
    global::OutputImage[3] = 1;
    TfrmPLC plc;
    QCOMPARE(int(global::ShownInputs[2]), 0xF0);
    QCOMPARE(int(global::ShownInputs[0]), 0xFF);
    QCOMPARE(int(global::ShownOutputs[9]), 0x0F);
    QCOMPARE(int(global::ShownOutputs[3]), 0xFE);
    // Before the first update the LEDs are in the face colour.
    QCOMPARE(at(plc.ByteImage(2), 6, 4), Face);
}

// A byte that changes to exactly its cached complement between the window's
// creation and its first update is still drawn.
void TstPlcPanel::firstUpdateDrawsAllWhateverChanged() {
    TfrmPLC plc;
    global::InputImage[6] = 0xFF;
    global::OutputImage[11] = 0xFF;
    QList<int> seen;
    plc.OnColumnRedrawn = [&](int n) { seen << n; };
    plc.UpdateLeds();
    QCOMPARE(seen.size(), 16);
    QCOMPARE(at(plc.ByteImage(6), 6, 4 + 8 * 7), Lime);
    QCOMPARE(at(plc.ByteImage(11), 6, 4), Lime);
}

void TstPlcPanel::updateLeds_data() {
    QTest::addColumn<QString>("start");   // process image when the window is created
    QTest::addColumn<QString>("between"); // changes after the first update
    QTest::addColumn<QList<int>>("redrawn");
    const QList<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const QList<int> outputs = {8, 9, 10, 11, 12, 13, 14, 15};

    // GIVEN the window created over an image, WHEN the image changes after the
    // first update, THEN the second update redraws exactly these columns.
    QTest::newRow("steady state") << "E0=5;A12=7"
                                  << "" << QList<int>{};
    QTest::newRow("input byte changed") << ""
                                        << "E3=5" << QList<int>{3};
    QTest::newRow("output byte changed") << ""
                                         << "A12=2" << QList<int>{12};
    QTest::newRow("two bytes, in order") << ""
                                         << "A15=1;E6=1" << QList<int>{6, 15};
    QTest::newRow("unshown bytes") << ""
                                   << "E9=1;A3=1" << QList<int>{};
    QTest::newRow("changed and back") << "E4=1"
                                      << "E4=2;E4=1" << QList<int>{};
    QTest::newRow("refresh") << ""
                             << "R" << all;
    QTest::newRow("refresh set twice") << ""
                                       << "R;R" << all;
    // Link opens: outputs cache at 255 and RefreshLeds; a byte of 255 is redrawn too.
    QTest::newRow("link opens with output 255") << ""
                                                << "S=255;A10=255;R" << all;
    // Link closed or STOP: outputs zeroed and their cache reset in every tick.
    QTest::newRow("link closed tick") << "A9=3"
                                      << "A*=0;S=255" << outputs;
}

void TstPlcPanel::updateLeds() {
    QFETCH(QString, start);
    QFETCH(QString, between);
    QFETCH(QList<int>, redrawn);

    apply(start);
    TfrmPLC plc;
    QList<int> seen;
    plc.OnColumnRedrawn = [&](int n) { seen << n; };

    // The first update draws all sixteen columns, whatever the bytes hold.
    plc.UpdateLeds();
    QCOMPARE(seen.size(), 16);
    seen.clear();

    apply(between);
    plc.UpdateLeds();
    QCOMPARE(seen, redrawn);
    QVERIFY(!global::RefreshLeds);
    for (int n = 0; n < 8; ++n)
        QCOMPARE(global::ShownInputs[n], global::InputImage[n]);
    for (int n = 8; n < 16; ++n)
        QCOMPARE(global::ShownOutputs[n], global::OutputImage[n]);
    // Each column shows its byte.
    for (int n = 0; n < 16; ++n) {
        const std::uint8_t v = n < 8 ? global::InputImage[n] : global::OutputImage[n];
        for (int b = 0; b < 8; ++b)
            QCOMPARE(at(plc.ByteImage(n), 6, 4 + 8 * b), (v >> b) & 1 ? Lime : Grey);
    }
    // And the update after that repaints nothing.
    seen.clear();
    plc.UpdateLeds();
    QCOMPARE(seen, QList<int>{});
    QCOMPARE(plc.ColumnRedraws(), 16 + int(redrawn.size()));
}

void TstPlcPanel::window() {
    TfrmPLC plc;
    QCOMPARE(plc.windowTitle(), QStringLiteral("Siemens S7-300 PLC  inputs & outputs"));
    QCOMPARE(plc.size(), QSize(790, 141));
    // Hidden, the columns still follow the image.
    global::InputImage[5] = 5;
    plc.UpdateLeds();
    QVERIFY(!plc.isVisible());
    QCOMPARE(at(plc.ByteImage(5), 6, 4), Lime);

    plc.SetStopLed(platform::clRed);
    plc.SetRunLed(platform::clGray);
    const QImage shot = plc.grab().toImage();
    QCOMPARE(shot.size(), QSize(790, 141));
    QCOMPARE(at(shot, 600, 70), platform::clSilver);
    QCOMPARE(at(shot, 6, 2), Black);   // CPU face outline
    QCOMPARE(at(shot, 10, 120), Face); // CPU face
    QCOMPARE(at(shot, 15, 16), Teal);  // badge
    QCOMPARE(at(shot, 20, 60), Black); // STOP LED outline
    QCOMPARE(at(shot, 24, 64), platform::clRed);
    QCOMPARE(at(shot, 24, 48), Grey); // RUN LED
    // Every column sits where it belongs, as drawn.
    for (int n = 0; n < 16; ++n) {
        const QRect r = TfrmPLC::ByteImageRect(n);
        QCOMPARE(shot.copy(r).convertToFormat(QImage::Format_RGB32),
                 plc.ByteImage(n).convertToFormat(QImage::Format_RGB32));
    }
    QCOMPARE(TfrmPLC::ByteImageRect(0), QRect(136, 2, 32, 68));
    QCOMPARE(TfrmPLC::ByteImageRect(15), QRect(372, 70, 32, 68));
    QCOMPARE(TfrmPLC::ByteImageName(9), QStringLiteral("imgAB9"));
}

QTEST_MAIN(TstPlcPanel)
#include "tst_plcpanel.moc"
