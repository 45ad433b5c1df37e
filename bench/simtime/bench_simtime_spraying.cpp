// The spraying line with its sample, automatic spraying running, as fast
// as possible (speedrig.h). Goal: >= 50x real time with the field shown,
// >= 200x with it hidden.

#include "speedrig.h"

namespace {

void BM_AsFastAsPossible_Spraying(benchmark::State& state) {
    speedbench::asFastAsPossible(
        state, QStringLiteral(TRENVIK_EXAMPLES_DIR "/spraying_line.awl"), -1,
        [](speedbench::Trainer& t) {
            auto tick = [&](int n) {
                for (int i = 0; i < n; ++i)
                    t.clock->clock().tick();
            };
            t.field->SetTank2Level(12000);
            tick(2);
            speedbench::click(t.sb->btnPowerOn);
            tick(2);
            speedbench::click(t.sb->selE5_0); // spraying: automatic
            tick(2);
            QMouseEvent press(QEvent::MouseButtonPress, QPoint(12, 12), QPoint(12, 12),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(t.sb->btnE5_3, &press);
            tick(2);
            QMouseEvent release(QEvent::MouseButtonRelease, QPoint(12, 12), QPoint(12, 12),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(t.sb->btnE5_3, &release);
            tick(2);
        });
}
BENCHMARK(BM_AsFastAsPossible_Spraying)
    ->ArgName("field_shown")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
