// Hand-run demo of the sprite controls: every stored frame set animating on
// its own timer as the plant views set them up, cylinders stroking in and
// out from their end-position flags, and a carrier sprite moving on a
// background sprite with an obstacle (collisions shown in the title).
//   trenvik_spritedemo                 opens the window
//   trenvik_spritedemo --snapshot F    steps everything by hand, saves F
#include "dsprite.h"
#include "framesets.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <cstdio>

using namespace sprites;

namespace {

struct Demo {
    QWidget window;
    QList<TdSprite*> animated;
    QList<TdSprite*> cylinders;
    TdSprite* carrier = nullptr;
    TdSprite* belt = nullptr;
    int carrierX = 0;
    int collisions = 0;

    TdSprite* add(const char* set, int x, int y, quint32 interval, bool transparent = false) {
        auto* s = new TdSprite(&window);
        s->SetColor(platform::clWhite);
        s->SetBounds(x, y, 10, 10);
        QString err;
        if (!loadFrameSet(set, s->Bitmaps(), &err))
            std::fprintf(stderr, "%s\n", qPrintable(err));
        s->SetInterval(interval);
        s->SetTransparent(transparent);
        s->SetActive(true);
        animated.append(s);
        auto* label = new QLabel(QString::fromLatin1(set), &window);
        label->move(x, y + s->Height() + 2);
        return s;
    }

    Demo() {
        window.setWindowTitle("Sprite demo");
        window.resize(786, 420);
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, Qt::white);
        window.setPalette(pal);
        window.setAutoFillBackground(true);

        add(frameset::Gear, 10, 10, 75);
        TdSprite* reverse = add(frameset::Gear, 70, 10, 30);
        reverse->SetPlayReverseOrder(true);
        add(frameset::Fan2West, 140, 10, 50, true);
        add(frameset::Fan2, 230, 10, 50, true);
        add(frameset::Flow, 300, 10, 150);
        add(frameset::SprayS, 360, 10, 150);
        add(frameset::SprayN, 440, 10, 150);
        // Cylinders rest retracted and are told to stroke by the flags.
        int y = 90;
        for (const char* set : {frameset::CylinderRight, frameset::CylinderLeftMirrored}) {
            TdSprite* c = add(set, 10, y, 50);
            c->SetPlayLoop(false);
            cylinders.append(c);
            y += 50;
        }
        for (const char* set : {frameset::CylinderDown, frameset::CylinderUp}) {
            TdSprite* c = add(set, 260 + 110 * (cylinders.size() - 2), 90, 50);
            c->SetPlayLoop(false);
            cylinders.append(c);
        }

        // A background sprite (a belt) with a carrier moving on it.
        belt = new TdSprite(&window);
        QImage beltImage(420, 60, QImage::Format_RGB32);
        beltImage.fill(qRgb(226, 230, 236));
        for (int x = 0; x < 420; x += 12)
            for (int yy = 28; yy < 32; ++yy)
                beltImage.setPixel(x, yy, qRgb(90, 96, 110));
        belt->Bitmaps().Add("belt", beltImage);
        belt->move(10, 300);
        TdBitmaps carriers;
        loadFrameSet(frameset::HookCarriers, carriers);
        auto hosted = [&](int index, int x, int z) {
            auto* s = new TdSprite(&window);
            TdSpriteSettings st;
            st.left = belt->Left() + x;
            st.top = belt->Top() + 22;
            st.bitmaps = carriers.toStreamBytes();
            st.bitmapIndex = index;
            st.zOrder = z;
            st.background = belt;
            LoadSprite(*s, st);
            return s;
        };
        hosted(2, 200, 0); // the obstacle, behind
        carrier = hosted(1, 0, 1);
        carrier->OnCollision = [this](TdSprite*, TdSprite*) { ++collisions; };
    }

    // One step of the "plant": reverse each cylinder at its ends, move the
    // carrier along the belt.
    void step() {
        for (TdSprite* c : cylinders) {
            if (c->LimitSwitchFwd())
                c->SetPlayReverseOrder(true);
            else if (c->LimitSwitchRev())
                c->SetPlayReverseOrder(false);
        }
        carrierX = (carrierX + 2) % 330;
        carrier->SetPosition(22, carrierX);
        window.setWindowTitle(QStringLiteral("Sprite demo - collisions %1").arg(collisions));
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Demo demo;
    if (argc == 3 && QByteArray(argv[1]) == "--snapshot") {
        for (int i = 0; i < 7; ++i) {
            for (TdSprite* s : demo.animated)
                s->AnimationTick();
            demo.step();
        }
        for (int i = 0; i < 50; ++i)
            demo.step();
        return demo.window.grab().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    }
    QTimer scan;
    QObject::connect(&scan, &QTimer::timeout, [&] { demo.step(); });
    scan.start(25);
    demo.window.show();
    return app.exec();
}
