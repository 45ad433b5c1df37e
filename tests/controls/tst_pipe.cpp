// The pipe segment: sizes by type, the painted walls and channel, the fill
// from the seed matching the painting, joints without gaps, and writes that
// change nothing.

#include "canvas.h"
#include "zelmat_pipe.h"

#include <QTest>

using platform::TColor;

namespace {

constexpr TColor Back = platform::rgb(10, 200, 30); // stands for the parent's background
constexpr TColor Orange = platform::rgb(255, 128, 0);

QImage render(TZMPipeType type, int w, TColor colour, int length = 32) {
    const QSize size = TZMPipe::SegmentSize(type, w, QSize(length, length));
    QImage img(size, QImage::Format_RGB32);
    img.fill(platform::toQRgb(Back));
    TZMPipe::DrawSegment(img, type, w, colour);
    return img;
}

TColor at(const QImage& img, int x, int y) {
    return platform::fromQRgb(img.pixel(x, y));
}

int count(const QImage& img, TColor c) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += at(img, x, y) == c;
    return n;
}

} // namespace

class TstPipe : public QObject {
    Q_OBJECT
private slots:
    void construction();
    void sizes_data();
    void sizes();
    void pixels_data();
    void pixels();
    void seedFillEqualsPainting_data();
    void seedFillEqualsPainting();
    void narrowPipeHasNoChannel();
    void segmentsJoin();
    void unchangedWritesDoNothing();
};

// A new segment is a 32-pixel horizontal run, w = 4, with a black channel.
void TstPipe::construction() {
    TZMPipe p;
    QCOMPARE(p.PipeType(), ptHorizontal);
    QCOMPARE(int(p.PipeWidth()), 4);
    QCOMPARE(p.PipeColor(), TColor(0));
    QCOMPARE(p.size(), QSize(32, 4));
    const QImage img = render(ptHorizontal, 4, p.PipeColor());
    QCOMPARE(count(img, platform::clBlack), 32 * 4);
}

void TstPipe::sizes_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QSize>("size");
    // With w = 4, starting from a 50 x 60 control.
    QTest::newRow("horizontal keeps width") << int(ptHorizontal) << QSize(50, 4);
    QTest::newRow("vertical keeps height") << int(ptVertical) << QSize(4, 60);
    QTest::newRow("cross") << int(ptCross) << QSize(12, 12);
    for (int t : {ptCurveNE, ptCurveNW, ptCurveSE, ptCurveSW})
        QTest::addRow("elbow %d", t) << t << QSize(8, 8);
    QTest::newRow("tee N") << int(ptTN) << QSize(12, 8);
    QTest::newRow("tee S") << int(ptTS) << QSize(12, 8);
    QTest::newRow("tee E") << int(ptTE) << QSize(8, 12);
    QTest::newRow("tee W") << int(ptTW) << QSize(8, 12);
    QTest::newRow("unknown type keeps size") << 11 << QSize(50, 60);
}

void TstPipe::sizes() {
    QFETCH(int, type);
    QFETCH(QSize, size);
    QWidget view;
    TZMPipe p(&view);
    p.resize(50, 60);
    p.SetPipeType(TZMPipeType(type));
    view.show(); // the size applies by the time the segment is first shown
    QCOMPARE(p.size(), size);
    // Whoever resizes it, the segment keeps its size (a run its length).
    p.resize(40, 40);
    if (type == ptHorizontal)
        QCOMPARE(p.size(), QSize(40, 4));
    else if (type == ptVertical)
        QCOMPARE(p.size(), QSize(4, 40));
    else if (type <= ptTW)
        QCOMPARE(p.size(), size);
}

void TstPipe::pixels_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QPoint>("pt");
    QTest::addColumn<TColor>("colour");
    const TColor K = platform::clBlack, C = Orange, B = Back;
    // w = 4: a sample of walls, channel and unpainted pixels of each shape.
    QTest::newRow("NE left wall") << int(ptCurveNE) << QPoint(0, 6) << K;
    QTest::newRow("NE bottom wall corner") << int(ptCurveNE) << QPoint(0, 7) << K;
    QTest::newRow("NE inner corner") << int(ptCurveNE) << QPoint(3, 4) << K;
    QTest::newRow("NE channel at top") << int(ptCurveNE) << QPoint(1, 0) << C;
    QTest::newRow("NE channel at right edge") << int(ptCurveNE) << QPoint(7, 5) << C;
    QTest::newRow("NE outside") << int(ptCurveNE) << QPoint(6, 1) << B;
    QTest::newRow("SW channel at left edge") << int(ptCurveSW) << QPoint(0, 2) << C;
    QTest::newRow("SW channel at bottom") << int(ptCurveSW) << QPoint(6, 7) << C;
    QTest::newRow("SW outside") << int(ptCurveSW) << QPoint(1, 6) << B;
    QTest::newRow("cross centre") << int(ptCross) << QPoint(6, 6) << C;
    QTest::newRow("cross corner outside") << int(ptCross) << QPoint(1, 1) << B;
    QTest::newRow("cross wall") << int(ptCross) << QPoint(4, 4) << K;
    QTest::newRow("TN through run bottom wall") << int(ptTN) << QPoint(11, 7) << K;
    QTest::newRow("TN branch top") << int(ptTN) << QPoint(5, 0) << C;
    QTest::newRow("TE through run left wall") << int(ptTE) << QPoint(0, 11) << K;
    QTest::newRow("TE branch right end") << int(ptTE) << QPoint(7, 5) << C;
    QTest::newRow("TS branch bottom") << int(ptTS) << QPoint(6, 7) << C;
    QTest::newRow("TW branch left end") << int(ptTW) << QPoint(0, 6) << C;
    QTest::newRow("TW outside") << int(ptTW) << QPoint(1, 1) << B;
}

void TstPipe::pixels() {
    QFETCH(int, type);
    QFETCH(QPoint, pt);
    QFETCH(TColor, colour);
    const QImage img = render(TZMPipeType(type), 4, Orange);
    QCOMPARE(at(img, pt.x(), pt.y()), colour);
}

void TstPipe::seedFillEqualsPainting_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("w");
    for (int t = ptHorizontal; t <= ptTW; ++t)
        for (int w : {3, 4, 7})
            QTest::addRow("type %d, w %d", t, w) << t << w;
}

// A colour change fills the channel from its seed, bounded by the walls; that
// must recolour exactly the painted channel, and no pixel outside it.
void TstPipe::seedFillEqualsPainting() {
    QFETCH(int, type);
    QFETCH(int, w);
    const auto t = TZMPipeType(type);
    const QImage old = render(t, w, platform::clTeal);
    const QImage painted = render(t, w, Orange);
    QVERIFY(count(painted, Orange) > 0);

    QImage filled = old;
    platform::Canvas c(&filled);
    const QPoint seed = TZMPipe::ChannelSeed(t, w, filled.size());
    QCOMPARE(at(old, seed.x(), seed.y()), platform::clTeal);
    c.setBrushColor(Orange);
    c.floodFill(seed.x(), seed.y(), platform::clBlack, platform::FillStyle::Border);
    QCOMPARE(filled, painted);
}

void TstPipe::narrowPipeHasNoChannel() {
    for (int t = ptHorizontal; t <= ptTW; ++t) {
        for (int w : {1, 2}) {
            const QImage img = render(TZMPipeType(t), w, Orange);
            QCOMPARE(count(img, Orange), 0);
            QVERIFY(count(img, platform::clBlack) > 0);
        }
        QCOMPARE(count(render(TZMPipeType(t), 0, Orange), Orange), 0);
    }
}

// An 8 x 8 elbow at (128,20) continues into a run at (136,20) and one at
// (128,28): the channel crosses both joints with no wall across it.
void TstPipe::segmentsJoin() {
    QImage view(200, 60, QImage::Format_RGB32);
    view.fill(platform::toQRgb(Back));
    auto place = [&](TZMPipeType t, QPoint at, int length) {
        QImage seg = render(t, 4, Orange, length);
        for (int y = 0; y < seg.height(); ++y)
            for (int x = 0; x < seg.width(); ++x)
                view.setPixel(at.x() + x, at.y() + y, seg.pixel(x, y));
    };
    place(ptCurveSE, {128, 20}, 0);
    place(ptHorizontal, {136, 20}, 20);
    place(ptVertical, {128, 28}, 20);
    for (int y = 21; y <= 22; ++y)
        for (int x = 133; x <= 138; ++x)
            QCOMPARE(at(view, x, y), Orange);
    for (int x = 129; x <= 130; ++x)
        for (int y = 25; y <= 30; ++y)
            QCOMPARE(at(view, x, y), Orange);
    QCOMPARE(at(view, 135, 20), platform::clBlack);
    QCOMPARE(at(view, 136, 23), platform::clBlack);
}

void TstPipe::unchangedWritesDoNothing() {
    TZMPipe p;
    p.SetPipeColor(Orange);
    const int before = p.RepaintRequests();
    p.SetPipeType(ptHorizontal);
    p.SetPipeWidth(4);
    p.SetPipeColor(Orange);
    QCOMPARE(p.RepaintRequests(), before);
    p.SetPipeColor(platform::clSilver);
    p.SetPipeWidth(6);
    p.SetPipeType(ptCross);
    QCOMPARE(p.RepaintRequests(), before + 3);
    QCOMPARE(p.size(), QSize(18, 18));
}

QTEST_MAIN(TstPipe)
#include "tst_pipe.moc"
