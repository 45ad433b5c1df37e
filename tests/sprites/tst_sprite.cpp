// The sprite engine on a small background: what a move restores, stacking,
// collisions, positions and events, loading, painting and ownership.
// Pixels are checked against a reference scene composed independently:
// the host's surface is first painted over with a marker colour, so every
// pixel the engine did not touch still shows the marker.
#include "dsprite.h"

#include <QTest>

using namespace sprites;

namespace {

const QRgb Marker = qRgb(255, 0, 255);

QImage pattern(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 6, y * 8, 100 + x + y));
    return img;
}

// A block of one colour whose bottom-left pixel (the transparent colour) is
// white, so each sprite also has one see-through pixel.
QImage block(int w, int h, QRgb c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    img.setPixel(0, h - 1, qRgb(255, 255, 255));
    return img;
}

QByteArray frames(const QList<QImage>& images) {
    TdBitmaps b;
    for (const QImage& i : images)
        b.Add("f", i);
    return b.toStreamBytes();
}

struct Scene {
    QWidget window; // never shown
    TdSprite* host = nullptr;
    QList<TdSprite*> sprites;

    Scene() {
        host = new TdSprite(&window);
        host->Bitmaps().Add("bg", pattern(40, 30));
    }
    TdSprite* add(QPoint at, QRgb colour, int z = 0, bool visible = true, QSize size = {4, 4}) {
        auto* s = new TdSprite(&window);
        TdSpriteSettings st;
        st.left = host->Left() + at.x();
        st.top = host->Top() + at.y();
        st.bitmaps = frames({block(size.width(), size.height(), colour)});
        st.zOrder = z;
        st.visible = visible;
        st.background = host;
        LoadSprite(*s, st);
        sprites.append(s);
        return s;
    }
    // Background frame with every shown sprite composed in ZOrder.
    QImage reference() const {
        QImage img = host->Bitmaps().Items(host->BitmapIndex());
        QList<TdSpriteObj*> list = host->SpriteList();
        for (TdSpriteObj* o : list) {
            if (!o->Shown)
                continue;
            const QImage& f = o->Source;
            const QRgb t = f.pixel(0, f.height() - 1);
            for (int y = 0; y < f.height(); ++y)
                for (int x = 0; x < f.width(); ++x)
                    if (f.pixel(x, y) != t && img.rect().contains(o->X + x, o->Y + y))
                        img.setPixel(o->X + x, o->Y + y, f.pixel(x, y));
        }
        return img;
    }
    void poison() { host->SurfaceForDrawing().fill(Marker); }
    // Inside `touched` the surface shows the reference scene, elsewhere the marker.
    bool surfaceIs(const QRegion& touched, QString* why) const {
        const QImage ref = reference();
        const QImage& s = host->Surface();
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x) {
                const QRgb want = touched.contains(QPoint(x, y)) ? ref.pixel(x, y) : Marker;
                if (s.pixel(x, y) != want) {
                    *why = QStringLiteral("pixel %1,%2 is %3, expected %4")
                               .arg(x)
                               .arg(y)
                               .arg(s.pixel(x, y), 0, 16)
                               .arg(want, 0, 16);
                    return false;
                }
            }
        return true;
    }
};

using Rects = QList<QRect>;

} // namespace

class TestSprite : public QObject {
    Q_OBJECT
private slots:
    void moves_data();
    void moves();
    void higherZOrderCovers();
    void collisions_data();
    void collisions();
    void positionsAndEvents();
    void loadedWithoutFrames();
    void zOrderTakesEffectOnRegistration();
    void paintOrder();
    void hostedAnimationRedrawsInPlace();
    void backgroundChanges();
    void copyTo();
    void followers();
};

void TestSprite::moves_data() {
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<Rects>("restored"); // in order
    // from (10, 10), 4 x 4
    QTest::newRow("1 px right") << QPoint(11, 10) << Rects{{10, 10, 1, 4}};
    QTest::newRow("1 px left") << QPoint(9, 10) << Rects{{13, 10, 1, 4}};
    QTest::newRow("1 px down") << QPoint(10, 11) << Rects{{10, 10, 4, 1}};
    QTest::newRow("2 px up") << QPoint(10, 8) << Rects{{10, 12, 4, 2}};
    QTest::newRow("diagonal") << QPoint(12, 11) << Rects{{10, 10, 4, 1}, {10, 10, 2, 4}};
    QTest::newRow("diagonal up-left") << QPoint(9, 7) << Rects{{10, 11, 4, 3}, {13, 10, 1, 4}};
    QTest::newRow("far") << QPoint(30, 20) << Rects{{10, 10, 4, 4}};
    QTest::newRow("touching") << QPoint(14, 10) << Rects{{10, 10, 4, 4}};
    QTest::newRow("in place") << QPoint(10, 10) << Rects{};
    QTest::newRow("partly off the background") << QPoint(38, 28) << Rects{{10, 10, 4, 4}};
}

void TestSprite::moves() {
    QFETCH(QPoint, to);
    QFETCH(Rects, restored);
    // GIVEN a shown sprite at (10, 10) next to another one it overlaps after no move
    Scene scene;
    TdSprite* s = scene.add({10, 10}, qRgb(200, 0, 0));
    scene.add({8, 12}, qRgb(0, 0, 200), 1); // overlaps the old place
    TdSpriteObj* o = s->SpriteObj();
    QVERIFY(o->Shown);
    Rects seen;
    o->OnRestoreArea = [&](const QRect& r) { seen.append(r); };
    QList<QList<int>> changes;
    s->OnChangePos = [&](int ox, int oy, int nx, int ny) { changes.append({ox, oy, nx, ny}); };
    scene.poison();
    // WHEN it moves (MoveTo, so the in-place row redraws too)
    o->MoveTo(to.x(), to.y());
    // THEN only the uncovered strips are restored, in order
    QCOMPARE(seen, restored);
    QCOMPARE(changes, (QList<QList<int>>{{10, 10, to.x(), to.y()}}));
    // and restored strips plus the new place show the scene, nothing else changed
    QRegion touched(QRect(to, QSize(4, 4)));
    for (const QRect& r : restored)
        touched += r;
    QString why;
    QVERIFY2(scene.surfaceIs(touched, &why), qPrintable(why));
}

void TestSprite::higherZOrderCovers() {
    Scene scene;
    TdSprite* front = scene.add({10, 10}, qRgb(0, 150, 0), 5);
    TdSprite* back = scene.add({20, 10}, qRgb(150, 0, 0), 1);
    // the lower one moves under the higher one
    back->SetPosition(12, 12);
    QCOMPARE(scene.host->Surface().pixel(13, 13), qRgb(0, 150, 0));
    QCOMPARE(scene.host->Surface().pixel(15, 15), qRgb(150, 0, 0));
    // the higher one moves away and back: still in front, the lower one restored under it
    front->SetPosition(0, 30);
    QCOMPARE(scene.host->Surface().pixel(13, 13), qRgb(150, 0, 0));
    front->SetPosition(10, 10);
    QCOMPARE(scene.host->Surface().pixel(13, 13), qRgb(0, 150, 0));
    QCOMPARE(scene.host->SpriteList(),
             QList<TdSpriteObj*>({back->SpriteObj(), front->SpriteObj()}));
}

void TestSprite::collisions_data() {
    QTest::addColumn<QList<QPoint>>("others"); // 4 x 4 sprites, shown
    QTest::addColumn<bool>("hidden");          // the others stored invisible (not shown)
    QTest::addColumn<int>("expected");         // collisions per render of the sprite at (10, 10)
    QTest::newRow("overlapping") << QList<QPoint>{{12, 12}} << false << 1;
    QTest::newRow("two overlapping") << QList<QPoint>{{12, 12}, {7, 7}} << false << 2;
    QTest::newRow("touching right") << QList<QPoint>{{14, 10}} << false << 0;
    QTest::newRow("touching below") << QList<QPoint>{{10, 14}} << false << 0;
    QTest::newRow("touching corner") << QList<QPoint>{{14, 14}} << false << 0;
    QTest::newRow("apart") << QList<QPoint>{{30, 20}} << false << 0;
    QTest::newRow("overlapping, not shown") << QList<QPoint>{{12, 12}} << true << 0;
}

void TestSprite::collisions() {
    QFETCH(QList<QPoint>, others);
    QFETCH(bool, hidden);
    QFETCH(int, expected);
    Scene scene;
    TdSprite* s = scene.add({10, 10}, qRgb(200, 0, 0));
    QList<TdSprite*> withs;
    for (const QPoint& p : others)
        withs.append(scene.add(p, qRgb(0, 0, 200), 0, !hidden));
    QList<TdSprite*> hits;
    s->OnCollision = [&](TdSprite* me, TdSprite* with) {
        QCOMPARE(me, s);
        hits.append(with);
    };
    for (int render = 1; render <= 2; ++render)
        s->SpriteObj()->MoveTo(10, 10);
    QCOMPARE(hits.size(), 2 * expected);
    for (TdSprite* h : hits)
        QVERIFY(withs.contains(h));
    QCOMPARE(QSet<TdSprite*>(hits.begin(), hits.end()).size(), expected);
}

void TestSprite::positionsAndEvents() {
    Scene scene;
    int events = 0;
    // without a background: the control moves, no event
    TdSprite plain(&scene.window);
    plain.OnChangePos = [&](int, int, int, int) { ++events; };
    plain.SetPosition(7, 9);
    QCOMPARE(plain.pos(), QPoint(9, 7));
    QCOMPARE(events, 0);

    // hosted, not shown: recorded and reported, nothing drawn
    TdSprite* s = scene.add({5, 5}, qRgb(1, 200, 1), 0, false);
    QVERIFY(!s->SpriteObj()->Shown);
    QVERIFY(!s->Visible()); // its own window stays hidden
    QList<QList<int>> changes;
    s->OnChangePos = [&](int ox, int oy, int nx, int ny) { changes.append({ox, oy, nx, ny}); };
    scene.poison();
    s->SetPosition(6, 8);
    QCOMPARE(changes, (QList<QList<int>>{{5, 5, 8, 6}}));
    QString why;
    QVERIFY2(scene.surfaceIs(QRegion(), &why), qPrintable(why));

    // SetPos to the current place: nothing; MoveTo there: drawn, equal values
    s->SpriteObj()->SetPos(8, 6);
    QCOMPARE(changes.size(), 1);
    s->SpriteObj()->MoveTo(8, 6);
    QCOMPARE(changes.last(), (QList<int>{8, 6, 8, 6}));
    QVERIFY(s->SpriteObj()->Shown);
    QVERIFY2(scene.surfaceIs(QRect(8, 6, 4, 4), &why), qPrintable(why));

    // without a frame or a host MoveTo does nothing
    TdSpriteObj lone(nullptr);
    lone.MoveTo(3, 3);
    QCOMPARE(lone.X, TdSpriteObj::NoPos);
}

void TestSprite::loadedWithoutFrames() {
    Scene scene;
    for (bool hosted : {true, false}) {
        auto* s = new TdSprite(&scene.window);
        TdSpriteSettings st;
        st.left = 3;
        st.top = 4;
        st.width = 6;
        st.height = 5;
        st.color = platform::clTeal;
        st.background = hosted ? scene.host : nullptr;
        LoadSprite(*s, st);
        QCOMPARE(s->Bitmaps().Names(), QStringList{"Back"});
        const QImage& back = s->Bitmaps().Items(0);
        QCOMPARE(back.size(), QSize(6, 5));
        const QRgb teal = platform::toQRgb(platform::clTeal);
        QCOMPARE(back.pixel(2, 2), teal);
        QCOMPARE(back.pixel(0, 0), hosted ? qRgb(0, 0, 0) : teal);
        QCOMPARE(back.pixel(5, 4), hosted ? qRgb(0, 0, 0) : teal);
        if (hosted) {
            // placed relative to the background and drawn there
            QCOMPARE(s->SpriteObj()->Source.size(), QSize(6, 5));
            QCOMPARE(QPoint(s->SpriteObj()->X, s->SpriteObj()->Y), QPoint(3, 4));
            QVERIFY(s->SpriteObj()->Shown);
            QCOMPARE(scene.host->Surface().pixel(5, 6), teal);
        }
    }
}

void TestSprite::zOrderTakesEffectOnRegistration() {
    Scene scene;
    TdSprite* a = scene.add({1, 1}, qRgb(9, 9, 9), 1);
    TdSprite* b = scene.add({2, 2}, qRgb(8, 8, 8), 2);
    const QList<TdSpriteObj*> ab{a->SpriteObj(), b->SpriteObj()};
    QCOMPARE(scene.host->SpriteList(), ab);
    a->SetZOrder(3);
    QCOMPARE(a->SpriteObj()->ZOrder, 3);
    QCOMPARE(scene.host->SpriteList(), ab);
    a->SetBackground(scene.host);
    QCOMPARE(scene.host->SpriteList(), QList<TdSpriteObj*>({b->SpriteObj(), a->SpriteObj()}));
}

void TestSprite::paintOrder() {
    Scene scene;
    TdSprite* high = scene.add({10, 10}, qRgb(0, 200, 0), 4);
    TdSprite* low = scene.add({12, 12}, qRgb(200, 0, 0), 1);
    QStringList order;
    scene.host->OnBeginPaint = [&](QObject* s) {
        QCOMPARE(s, scene.host);
        order << "begin";
    };
    scene.host->OnEndPaint = [&](QObject*) { order << "end"; };
    high->OnChangePos = [&](int, int, int, int) { order << "high"; };
    low->OnChangePos = [&](int, int, int, int) { order << "low"; };
    scene.poison();
    scene.host->Paint();
    QCOMPARE(order, QStringList({"begin", "low", "high", "end"}));
    QString why;
    QVERIFY2(scene.surfaceIs(QRect(0, 0, 40, 30), &why), qPrintable(why));
}

void TestSprite::hostedAnimationRedrawsInPlace() {
    Scene scene;
    auto* s = new TdSprite(&scene.window);
    TdSpriteSettings st;
    st.left = 20;
    st.top = 5;
    st.bitmaps = frames({block(4, 4, qRgb(250, 0, 0)), block(2, 3, qRgb(0, 0, 250))});
    st.background = scene.host;
    st.limitSwitchRev = true;
    LoadSprite(*s, st);
    s->AnimationTick(); // draws 0
    s->AnimationTick(); // draws 1
    QCOMPARE(s->SpriteObj()->Source.size(), QSize(2, 3));
    QCOMPARE(scene.host->Surface().pixel(21, 5), qRgb(0, 0, 250));
    QCOMPARE(QPoint(s->SpriteObj()->X, s->SpriteObj()->Y), QPoint(20, 5));
    QVERIFY(s->LimitSwitchRev() && !s->LimitSwitchFwd()); // untouched by hosted draws
}

void TestSprite::backgroundChanges() {
    Scene scene;
    auto* other = new TdSprite(&scene.window);
    other->Bitmaps().Add("bg2", pattern(20, 20));
    TdSprite* s = scene.add({10, 10}, qRgb(200, 0, 0));
    QVERIFY(s->SpriteObj()->Shown);
    s->SetBackground(other);
    QVERIFY(scene.host->SpriteList().isEmpty());
    QCOMPARE(other->SpriteList(), QList<TdSpriteObj*>{s->SpriteObj()});
    QVERIFY(!s->SpriteObj()->Shown); // nothing drawn on the new one yet
    // its first move there restores nothing of the old background
    int restores = 0;
    s->SpriteObj()->OnRestoreArea = [&](const QRect&) { ++restores; };
    s->SpriteObj()->MoveTo(2, 2);
    QCOMPARE(restores, 0);
    QCOMPARE(other->Surface().pixel(3, 3), qRgb(200, 0, 0));

    // a destroyed background is forgotten
    delete other;
    QCOMPARE(s->Background(), nullptr);
    QCOMPARE(s->SpriteObj()->Host, nullptr);
    // a destroyed hosted sprite leaves its background's list
    s->SetBackground(scene.host);
    delete s;
    QVERIFY(scene.host->SpriteList().isEmpty());
}

void TestSprite::copyTo() {
    Scene scene;
    TdSprite* src = scene.add({1, 1}, qRgb(5, 5, 5), 7);
    src->Bitmaps().Add("second", block(3, 3, qRgb(6, 6, 6)));
    src->SetBitmapIndex(1);
    src->SetInterval(30);
    src->SetTransparent(true);
    src->SetPlayLoop(false);
    src->SetActive(true);
    int entered = 0;
    src->OnMouseEnter = [&](QObject*) { ++entered; };
    TdSprite dst(&scene.window);
    QVERIFY(src->AssignTo(&dst));
    QCOMPARE(dst.Background(), scene.host);
    QCOMPARE(dst.ZOrder(), 7);
    QVERIFY(dst.Active() && dst.Transparent());
    QCOMPARE(dst.Interval(), 30u);
    QCOMPARE(dst.Bitmaps().toStreamBytes(), src->Bitmaps().toStreamBytes());
    QCOMPARE(dst.BitmapIndex(), 1);
    QVERIFY(dst.PlayLoop()); // not copied
    dst.MouseEnter();
    QCOMPARE(entered, 1);
    QVERIFY(!src->AssignTo(&scene.window));
}

void TestSprite::followers() {
    Scene scene;
    TdSprite* lead = scene.add({10, 10}, qRgb(1, 1, 1));
    TdSprite* xOnly = scene.add({10, 20}, qRgb(2, 2, 2));
    TdSprite* both = scene.add({20, 20}, qRgb(3, 3, 3));
    TdSpriteObj* l = lead->SpriteObj();
    QVERIFY(l->AddFollower(xOnly->SpriteObj(), 1));
    QVERIFY(l->AddFollower(both->SpriteObj(), 3));
    QVERIFY(!both->SpriteObj()->AddFollower(l, 3)); // would loop
    QVERIFY(!l->AddFollower(l, 3));
    lead->SetPosition(12, 13); // dx 3, dy 2
    QCOMPARE(QPoint(xOnly->SpriteObj()->X, xOnly->SpriteObj()->Y), QPoint(13, 20));
    QCOMPARE(QPoint(both->SpriteObj()->X, both->SpriteObj()->Y), QPoint(23, 22));
    delete xOnly;
    QCOMPARE(l->Followers.size(), 1);
    lead->SetPosition(12, 14);
    QCOMPARE(both->SpriteObj()->X, 24);
}

QTEST_MAIN(TestSprite)
#include "tst_sprite.moc"
