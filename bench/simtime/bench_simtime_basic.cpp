// The basic trainer with its sample, automatic cycles running, as fast as
// possible (speedrig.h). Goal: >= 50x real time with the field shown,
// >= 200x with it hidden.

#include "speedrig.h"

namespace {

void BM_AsFastAsPossible_Basic(benchmark::State& state) {
    speedbench::asFastAsPossible(
        state, QStringLiteral(TRENVIK_EXAMPLES_DIR "/basic_trainer.awl"), 100,
        [](speedbench::Trainer& t) {
            auto tick = [&](int n) {
                for (int i = 0; i < n; ++i)
                    t.clock->clock().tick();
            };
            tick(4);
            speedbench::click(t.sb->btnPowerOn);
            tick(2);
            speedbench::click(t.sb->selE1_1); // automatic, type 2
            tick(2);
            for (TZMPushButton* b : {t.sb->btnE1_2, t.sb->btnE1_3}) {
                QMouseEvent press(QEvent::MouseButtonPress, QPoint(12, 12), QPoint(12, 12),
                                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(b, &press);
                tick(2);
                QMouseEvent release(QEvent::MouseButtonRelease, QPoint(12, 12), QPoint(12, 12),
                                    Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(b, &release);
                tick(2);
            }
        });
}
BENCHMARK(BM_AsFastAsPossible_Basic)
    ->ArgName("field_shown")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
