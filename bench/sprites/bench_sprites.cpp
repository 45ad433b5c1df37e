// Loading every frame set a plant view holds, and one sprite move on a
// background.
#include "dsprite.h"
#include "framesets.h"

#include <QApplication>
#include <benchmark/benchmark.h>

using namespace sprites;

namespace {

// The basic trainer's field: six motors, five horizontal cylinders (one
// mirrored), one downwards and one upwards.
void BM_LoadBasicTrainerFrameSets(benchmark::State& state) {
    QStringList sets;
    for (int i = 0; i < 6; ++i)
        sets << frameset::Gear;
    for (int i = 0; i < 4; ++i)
        sets << frameset::CylinderRight;
    sets << frameset::CylinderLeftMirrored << frameset::CylinderDown << frameset::CylinderUp;
    std::vector<std::unique_ptr<TdSprite>> controls;
    for (int i = 0; i < sets.size(); ++i)
        controls.push_back(std::make_unique<TdSprite>());
    for (auto _ : state)
        for (int i = 0; i < sets.size(); ++i)
            if (!loadFrameSet(sets[i], controls[i]->Bitmaps()))
                state.SkipWithError("frame set missing");
}
BENCHMARK(BM_LoadBasicTrainerFrameSets)->Unit(benchmark::kMicrosecond);

// The spraying line's field: three streams, four nozzles, two blowers and
// the carrier template.
void BM_LoadSprayingFrameSets(benchmark::State& state) {
    const QStringList sets{frameset::Flow,        frameset::Flow,     frameset::Flow,
                           frameset::SprayS,      frameset::SprayN,   frameset::SprayS,
                           frameset::SprayN,      frameset::Fan2West, frameset::Fan2,
                           frameset::HookCarriers};
    std::vector<std::unique_ptr<TdSprite>> controls;
    for (int i = 0; i < sets.size(); ++i)
        controls.push_back(std::make_unique<TdSprite>());
    for (auto _ : state)
        for (int i = 0; i < sets.size(); ++i)
            if (!loadFrameSet(sets[i], controls[i]->Bitmaps()))
                state.SkipWithError("frame set missing");
}
BENCHMARK(BM_LoadSprayingFrameSets)->Unit(benchmark::kMicrosecond);

// A 96 x 16 cylinder frame moved one pixel at a time across a 786 x 233
// background with two other sprites near its path.
void BM_MoveTo96x16(benchmark::State& state) {
    QWidget window;
    auto* back = new TdSprite(&window);
    QImage field(786, 233, QImage::Format_RGB32);
    field.fill(Qt::white);
    back->Bitmaps().Add("field", field);
    TdBitmaps cylinders;
    loadFrameSet(frameset::CylinderRight, cylinders);
    auto hosted = [&](int x, int y, int index) {
        auto* s = new TdSprite(&window);
        TdSpriteSettings st;
        st.left = x;
        st.top = y;
        st.bitmaps = cylinders.toStreamBytes();
        st.bitmapIndex = index;
        st.background = back;
        LoadSprite(*s, st);
        return s;
    };
    hosted(200, 100, 3);
    hosted(300, 110, 7);
    TdSpriteObj* moving = hosted(100, 104, 10)->SpriteObj();
    int x = 100, step = 1;
    for (auto _ : state) {
        x += step;
        if (x > 600 || x < 100)
            step = -step;
        moving->MoveTo(x, 104);
    }
}
BENCHMARK(BM_MoveTo96x16)->Unit(benchmark::kMicrosecond);

} // namespace
