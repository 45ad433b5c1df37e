// The animated bitmap list: frame stepping, end-position flags, index
// writes, sizing, drawing modes and the order a view applies its settings.
// Ticks are driven by calling AnimationTick; no control is shown.
#include "dsprite.h"

#include <QTest>
#include <QTimer>

using namespace sprites;

namespace {

QRgb colourOf(int i) {
    return qRgb(10 * i + 5, 200 - 10 * i, 77);
}

// A control that records every frame it draws.
class Recorder : public TdBitmapList {
public:
    QList<int> drawn;
    void DrawBitmap(int index) override {
        drawn.append(index);
        TdBitmapList::DrawBitmap(index);
    }
};

void addFrames(TdBitmaps& b, int n, QSize size = {6, 4}) {
    b.BeginUpdate();
    for (int i = 0; i < n; ++i) {
        QImage f(size, QImage::Format_RGB32);
        f.fill(colourOf(i));
        b.Add(QStringLiteral("f%1").arg(i), f);
    }
    b.EndUpdate();
}

} // namespace

class TestBitmapList : public QObject {
    Q_OBJECT
private slots:
    void createdState();
    void loop_data();
    void loop();
    void cylinderStroke_data();
    void cylinderStroke();
    void oneFrameSetsBothFlags();
    void bitmapIndexWrites_data();
    void bitmapIndexWrites();
    void directionChangeWaitsForTick();
    void tickWithoutFramesStops();
    void activeAndInterval();
    void sizing();
    void drawModes();
    void paintWithoutFrames();
    void restingShowsNothingNew();
    void restingTimerParksAndKeepsItsPhase();
    void storedSettingsOrder();
    void badStoredFramesFailLoad();
};

void TestBitmapList::createdState() {
    TdBitmapList c;
    QCOMPARE(c.size(), QSize(100, 100));
    QVERIFY(!c.Active() && !c.Timer());
    QCOMPARE(c.Interval(), 150u);
    QCOMPARE(c.BitmapIndex(), 0);
    QVERIFY(c.PlayLoop() && !c.PlayReverseOrder() && !c.Transparent() && c.AutoSize());
    QVERIFY(!c.LimitSwitchFwd() && !c.LimitSwitchRev());
}

void TestBitmapList::loop_data() {
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QList<int>>("drawn");
    QTest::newRow("forwards") << false << QList<int>{0, 1, 2, 3, 0, 1, 2, 3, 0};
    QTest::newRow("reverse") << true << QList<int>{0, 3, 2, 1, 0, 3, 2, 1, 0};
}

void TestBitmapList::loop() {
    QFETCH(bool, reverse);
    QFETCH(QList<int>, drawn);
    Recorder c;
    addFrames(c.Bitmaps(), 4);
    c.SetPlayReverseOrder(reverse);
    c.drawn.clear();
    for (int i = 0; i < drawn.size(); ++i) {
        c.AnimationTick();
        // the surface shows the frame just drawn
        QCOMPARE(c.Surface().pixel(0, 0), colourOf(drawn[i]));
        QCOMPARE(c.LimitSwitchRev(), drawn[i] == 0);
        QCOMPARE(c.LimitSwitchFwd(), drawn[i] == 3);
    }
    QCOMPARE(c.drawn, drawn);
}

// A cylinder of 11 frames resting retracted (index 0, reverse, no loop) is
// told to extend, runs out, and is told to retract.
void TestBitmapList::cylinderStroke_data() {
    QTest::addColumn<bool>("reverse"); // direction written before the ticks
    QTest::addColumn<int>("ticks");    // ticks since the write
    QTest::addColumn<int>("drawn");
    QTest::addColumn<int>("indexAfter");
    QTest::addColumn<bool>("rev");
    QTest::addColumn<bool>("fwd");
    QTest::newRow("out 1") << false << 1 << 0 << 1 << true << false;
    QTest::newRow("out 2") << false << 2 << 1 << 2 << false << false;
    QTest::newRow("out 3") << false << 3 << 2 << 3 << false << false;
    QTest::newRow("out 10") << false << 10 << 9 << 10 << false << false;
    QTest::newRow("out 11") << false << 11 << 10 << 10 << false << true;
    QTest::newRow("out 15") << false << 15 << 10 << 10 << false << true;
    QTest::newRow("back 1") << true << 1 << 10 << 9 << false << true;
    QTest::newRow("back 2") << true << 2 << 9 << 8 << false << false;
    QTest::newRow("back 10") << true << 10 << 1 << 0 << false << false;
    QTest::newRow("back 11") << true << 11 << 0 << 0 << true << false;
    QTest::newRow("back 20") << true << 20 << 0 << 0 << true << false;
}

void TestBitmapList::cylinderStroke() {
    QFETCH(bool, reverse);
    QFETCH(int, ticks);
    QFETCH(int, drawn);
    QFETCH(int, indexAfter);
    QFETCH(bool, rev);
    QFETCH(bool, fwd);
    Recorder c;
    addFrames(c.Bitmaps(), 11, {96, 16});
    c.SetPlayLoop(false);
    c.SetPlayReverseOrder(true);
    for (int i = 0; i < 3; ++i)
        c.AnimationTick(); // resting retracted
    if (reverse) {
        c.SetPlayReverseOrder(false);
        for (int i = 0; i < 12; ++i)
            c.AnimationTick(); // fully out
        QVERIFY(c.LimitSwitchFwd());
    }
    c.SetPlayReverseOrder(reverse);
    c.drawn.clear();
    for (int i = 0; i < ticks; ++i)
        c.AnimationTick();
    QCOMPARE(c.drawn.last(), drawn);
    QCOMPARE(c.BitmapIndex(), indexAfter);
    QCOMPARE(c.LimitSwitchRev(), rev);
    QCOMPARE(c.LimitSwitchFwd(), fwd);
}

void TestBitmapList::oneFrameSetsBothFlags() {
    TdBitmapList c;
    addFrames(c.Bitmaps(), 1);
    for (bool loop : {true, false}) {
        c.SetPlayLoop(loop);
        c.SetLimitSwitchFwd(false);
        c.SetLimitSwitchRev(false);
        c.AnimationTick();
        QVERIFY(c.LimitSwitchFwd() && c.LimitSwitchRev());
        QCOMPARE(c.BitmapIndex(), 0);
    }
}

void TestBitmapList::bitmapIndexWrites_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("equal") << 2 << false;
    QTest::newRow("Count") << 4 << false;
    QTest::newRow("above Count") << 9 << false;
    QTest::newRow("negative") << -1 << false;
    QTest::newRow("first") << 0 << true;
    QTest::newRow("last") << 3 << true;
}

void TestBitmapList::bitmapIndexWrites() {
    QFETCH(int, value);
    QFETCH(bool, drawn);
    Recorder c;
    addFrames(c.Bitmaps(), 4);
    c.SetBitmapIndex(2);
    c.SetLimitSwitchFwd(true); // marker values that a draw would overwrite
    c.SetLimitSwitchRev(true);
    c.drawn.clear();
    c.SetBitmapIndex(value);
    QCOMPARE(c.drawn, drawn ? QList<int>{value} : QList<int>{});
    QCOMPARE(c.BitmapIndex(), drawn ? value : 2);
    QCOMPARE(c.LimitSwitchRev(), drawn ? value == 0 : true);
    QCOMPARE(c.LimitSwitchFwd(), drawn ? value == 3 : true);
    if (drawn)
        QCOMPARE(c.Surface().pixel(0, 0), colourOf(value));
    // and a later tick still works
    c.AnimationTick();
    QCOMPARE(c.drawn.last(), c.BitmapIndex() == 0 ? 3 : c.BitmapIndex() - 1);
}

void TestBitmapList::directionChangeWaitsForTick() {
    Recorder c;
    addFrames(c.Bitmaps(), 5);
    c.SetBitmapIndex(2);
    const QImage before = c.Surface();
    c.drawn.clear();
    c.SetPlayReverseOrder(true);
    c.SetPlayLoop(false);
    QVERIFY(c.drawn.isEmpty());
    QCOMPARE(c.Surface(), before);
    c.AnimationTick();
    QCOMPARE(c.drawn, QList<int>{2});
    QCOMPARE(c.BitmapIndex(), 1);
}

void TestBitmapList::tickWithoutFramesStops() {
    TdBitmapList c;
    c.SetLimitSwitchFwd(true);
    c.SetActive(true);
    QVERIFY(c.Timer() && c.Timer()->isActive());
    QTimer* timer = c.Timer();
    c.AnimationTick(); // as the timer's own tick would
    QVERIFY(!c.Active() && !c.Timer());
    QVERIFY(!timer->isActive()); // stopped, not deleted inside its tick
    QVERIFY(c.LimitSwitchFwd() && !c.LimitSwitchRev());
}

void TestBitmapList::activeAndInterval() {
    TdBitmapList c;
    c.SetInterval(75);
    c.SetActive(true);
    QCOMPARE(c.Timer()->interval(), 75);
    c.SetInterval(30);
    QCOMPARE(c.Timer()->interval(), 30);
    QVERIFY(c.Timer()->isActive());
    c.SetActive(false);
    QVERIFY(!c.Timer());
    c.SetInterval(50); // takes effect at the next activation
    c.SetActive(true);
    QCOMPARE(c.Timer()->interval(), 50);
    c.SetActive(true); // same value: nothing
    QVERIFY(c.Timer()->isActive());
}

void TestBitmapList::sizing() {
    // GIVEN frames of different sizes
    TdBitmapList c;
    c.Bitmaps().BeginUpdate();
    c.Bitmaps().Add("small", QImage(9, 9, QImage::Format_RGB32));
    c.Bitmaps().Add("long", QImage(96, 16, QImage::Format_RGB32));
    c.Bitmaps().EndUpdate();
    // THEN an auto-sized control takes its current frame's size
    QCOMPARE(c.size(), QSize(9, 9));
    c.SetBitmapIndex(1);
    QCOMPARE(c.size(), QSize(9, 9)); // a frame change alone does not resize
    c.SetWidth(9);
    QCOMPARE(c.size(), QSize(96, 16));
    // AutoSize off: the largest frame's size as written
    c.SetAutoSize(false);
    c.Bitmaps().Add("tall", QImage(4, 40, QImage::Format_RGB32));
    QCOMPARE(c.size(), QSize(96, 40));
    c.SetBounds(1, 2, 33, 44);
    QCOMPARE(c.geometry(), QRect(1, 2, 33, 44));
    // no frames: 50 x 50 whatever AutoSize says, index kept
    c.SetAutoSize(true);
    c.SetBitmapIndex(2);
    c.Bitmaps().Clear();
    QCOMPARE(c.size(), QSize(50, 50));
    QCOMPARE(c.BitmapIndex(), 2);
    // frames back: the index is clamped to the last frame
    c.Bitmaps().Add("one", QImage(7, 3, QImage::Format_RGB32));
    QCOMPARE(c.BitmapIndex(), 0);
    QCOMPARE(c.size(), QSize(7, 3));
    QCOMPARE(c.pos(), QPoint(1, 2));
}

void TestBitmapList::drawModes() {
    // An 8-bit frame whose background (bottom-left) is index 1 = white.
    QImage f(4, 3, QImage::Format_Indexed8);
    QList<QRgb> table(256, qRgb(0, 0, 0));
    table[1] = qRgb(255, 255, 255);
    table[2] = qRgb(200, 0, 0);
    table[3] = qRgb(255, 255, 255); // same colour, other index: transparent too
    f.setColorTable(table);
    f.fill(1);
    f.setPixel(1, 1, 2);
    f.setPixel(2, 1, 3);
    TdBitmapList c;
    c.SetAutoSize(false);
    c.SetColor(platform::clTeal);
    c.Bitmaps().Add("f", f);
    c.SetBounds(0, 0, 6, 5);
    const QRgb teal = platform::toQRgb(platform::clTeal);
    const QRgb marker = qRgb(1, 2, 3);
    c.SurfaceForDrawing().fill(marker);

    c.DrawBitmap(0);
    QCOMPARE(c.Surface().pixel(0, 2), qRgb(255, 255, 255));
    QCOMPARE(c.Surface().pixel(1, 1), qRgb(200, 0, 0));
    QCOMPARE(c.Surface().pixel(5, 4), marker); // outside the frame: untouched

    c.SetTransparent(true);
    c.DrawBitmap(0);
    QCOMPARE(c.Surface().pixel(0, 2), teal);
    QCOMPARE(c.Surface().pixel(2, 1), teal);
    QCOMPARE(c.Surface().pixel(1, 1), qRgb(200, 0, 0));
    QCOMPARE(c.Surface().pixel(4, 0), marker);
    QVERIFY_THROWS_EXCEPTION(TdIndexError, c.DrawBitmap(1));

    // a 0 x 0 frame draws nothing but still sets the flags
    c.Bitmaps().Add("empty", QImage());
    c.SetLimitSwitchFwd(false);
    c.SurfaceForDrawing().fill(marker);
    c.DrawBitmap(1);
    QCOMPARE(c.Surface().pixel(0, 0), marker);
    QVERIFY(c.LimitSwitchFwd());
}

void TestBitmapList::paintWithoutFrames() {
    TdBitmapList c;
    c.SetColor(platform::clLime);
    c.Paint();
    QCOMPARE(c.Surface().size(), QSize(100, 100));
    QCOMPARE(c.Surface().pixel(99, 99), platform::toQRgb(platform::clLime));
}

// A cylinder at rest keeps stepping (its flags are set on every step) but
// draws and shows nothing new; a moving one asks for a repaint at each step,
// and a repaint shows the frame last drawn.
class PaintCounter : public TdBitmapList {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* e) override {
        ++paints;
        TdBitmapList::paintEvent(e);
    }
};

void TestBitmapList::restingShowsNothingNew() {
    QWidget window;
    window.resize(120, 40);
    PaintCounter c;
    c.setParent(&window);
    addFrames(c.Bitmaps(), 11, {96, 16});
    c.SetPlayLoop(false);
    c.SetPlayReverseOrder(true);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    c.AnimationTick(); // draws frame 0, the resting end
    QCoreApplication::processEvents();
    const int before = c.paints;
    for (int i = 0; i < 20; ++i) {
        c.SetLimitSwitchRev(false);
        c.AnimationTick();
        QVERIFY(c.LimitSwitchRev());
        QCoreApplication::processEvents();
    }
    QCOMPARE(c.paints, before);

    c.SetPlayReverseOrder(false);
    for (int i = 0; i < 5; ++i) {
        c.AnimationTick();
        QCoreApplication::processEvents();
    }
    QVERIFY(c.paints >= before + 4);
    QCOMPARE(c.DrawnIndex(), 4);
    QCOMPARE(c.BitmapIndex(), 5);
    QCOMPARE(c.grab().toImage().pixel(0, 0), c.Bitmaps().Items(4).pixel(0, 0));
}

// At the end of its stroke a cylinder's timer stops (no wake-ups while
// nothing moves); a new direction restarts it so that the next step falls
// on the old phase, never later than one interval away.
void TestBitmapList::restingTimerParksAndKeepsItsPhase() {
    TdBitmapList c;
    addFrames(c.Bitmaps(), 11, {96, 16});
    c.SetPlayLoop(false);
    c.SetPlayReverseOrder(true);
    c.SetInterval(50);
    c.SetActive(true);
    QVERIFY(c.Timer() && c.Timer()->isActive());
    c.AnimationTick(); // frame 0 drawn, nowhere to go
    QVERIFY(c.Parked());
    QVERIFY(!c.Timer()->isActive());
    QVERIFY(c.LimitSwitchRev());

    c.SetPlayReverseOrder(true); // the same value: still resting
    QVERIFY(c.Parked());
    c.SetPlayReverseOrder(false);
    QVERIFY(!c.Parked());
    QVERIFY(c.Timer()->isActive());
    // Within one interval, give or take the 5 % slack of a coarse timer.
    QVERIFY2(c.Timer()->remainingTime() <= 53,
             qPrintable(QString::number(c.Timer()->remainingTime())));
    // Moving: steps go on without parking until the other end.
    for (int i = 0; i < 10; ++i) {
        c.AnimationTick();
        QVERIFY(!c.Parked());
    }
    c.AnimationTick(); // frame 10 drawn
    QVERIFY(c.LimitSwitchFwd());
    QVERIFY(c.Parked());
    // A looping animation never parks.
    c.SetPlayLoop(true);
    QVERIFY(!c.Parked());
    for (int i = 0; i < 30; ++i)
        c.AnimationTick();
    QVERIFY(!c.Parked());
    // Stopping and starting clears the rest.
    c.SetActive(false);
    QVERIFY(!c.Parked());
}

void TestBitmapList::storedSettingsOrder() {
    // GIVEN stored settings with frames and an index beyond frame 0
    TdBitmaps frames;
    addFrames(frames, 11, {96, 16});
    TdSpriteSettings s;
    s.left = 420;
    s.top = 20;
    s.width = 10;
    s.height = 10;
    s.bitmaps = frames.toStreamBytes();
    s.bitmapIndex = 10;
    s.interval = 50;
    s.playLoop = false;
    s.visible = false;
    TdSprite c;
    LoadSprite(c, s);
    // THEN the frames came first, so the stored index was taken and drawn
    QCOMPARE(c.BitmapIndex(), 10);
    QCOMPARE(c.Surface().pixel(0, 0), colourOf(10));
    // and the stored flags, applied after the index, are what it reports
    QVERIFY(!c.LimitSwitchFwd() && !c.LimitSwitchRev());
    QCOMPARE(c.geometry(), QRect(420, 20, 96, 16));
    QCOMPARE(c.Bitmaps().Count(), 11);
    QVERIFY(!c.Visible());
    s.limitSwitchFwd = true;
    TdSprite d;
    LoadSprite(d, s);
    QVERIFY(d.LimitSwitchFwd() && !d.LimitSwitchRev());
}

void TestBitmapList::badStoredFramesFailLoad() {
    TdSpriteSettings s;
    s.bitmaps = QByteArray::fromHex("0000000000000000");
    TdSprite c;
    c.Bitmaps().Add("old", QImage(2, 2, QImage::Format_RGB32));
    try {
        LoadSprite(c, s);
        QFAIL("no error");
    } catch (const TdError& e) {
        QCOMPARE(e.message(), QStringLiteral("Invalid file format"));
    }
    QCOMPARE(c.Bitmaps().Count(), 0);
    QCOMPARE(c.size(), QSize(50, 50));
}

QTEST_MAIN(TestBitmapList)
#include "tst_bitmaplist.moc"
