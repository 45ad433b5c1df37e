// The lock-step runner's speed: a trainer's plant and the simulated PLC
// running the trainer's sample program with the machine kept busy, in
// simulated seconds per second of CPU time ("x_real_time"; the goal is at
// least 1000 on one core). Built once per trainer (TRENVIK_BENCH_BASIC or
// TRENVIK_BENCH_SPRAYING), as each program holds one plant.

#include "lockstep.h"
#include "msgbox.h"

#include <QCheckBox>
#include <benchmark/benchmark.h>
#include <ctime>

namespace {

double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void click(exercises::LockStepRunner& r, const char* id) {
    r.pressControl(QLatin1String(id));
    r.tick();
    r.releaseControl(QLatin1String(id));
    r.tick();
}

#ifdef TRENVIK_BENCH_BASIC
constexpr const char* Program = TRENVIK_EXAMPLES_DIR "/basic_trainer.awl";
constexpr int ClockMemory = 100;
// Power, M1 forward, M4..M6, automatic cycles of type 2 without a stop.
void busy(exercises::LockStepRunner& r) {
    click(r, "btnPowerOn");
    for (const char* b : {"btnE2_2", "btnE3_1", "btnE3_3", "btnE3_5"})
        click(r, b);
    r.selectPosition(QStringLiteral("selE1_0"), 1);
    r.selectPosition(QStringLiteral("selE1_1"), 1);
    click(r, "btnE1_2");
    click(r, "btnE1_3");
}
#else
constexpr const char* Program = TRENVIK_EXAMPLES_DIR "/spraying_line.awl";
constexpr int ClockMemory = -1;
// Power, every group in automatic: a mixing batch, filling, spraying.
void busy(exercises::LockStepRunner& r) {
    exercises::Scenario s;
    s.formingLine = 4;
    s.tank2 = 20000;
    r.plant().prepare(s, 1);
    click(r, "btnPowerOn");
    for (const char* sel : {"selE2_0", "selE3_0", "selE5_0"})
        r.selectPosition(QLatin1String(sel), 1);
    for (const char* b : {"btnE2_1", "btnE3_1", "btnE5_3"})
        click(r, b);
}
#endif

void BM_LockStepRunner(benchmark::State& state) {
    platform::RecordingMessageBoxes boxes;
    const int ticks = 2400; // one simulated minute per iteration
    double simulated = 0, cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto r = std::make_unique<exercises::LockStepRunner>(10'000);
        QString why;
        if (!r->load(QString::fromLatin1(Program), ClockMemory, &why)) {
            state.SkipWithError(qPrintable(why));
            return;
        }
        busy(*r);
        state.ResumeTiming();
        const double c0 = cpuSeconds();
        for (int i = 0; i < ticks; ++i)
            r->tick();
        cpu += cpuSeconds() - c0;
        simulated += ticks * 0.025;
        state.PauseTiming();
        r.reset();
        state.ResumeTiming();
    }
    state.counters["x_real_time"] = simulated / cpu;
    state.counters["us_per_tick"] = cpu / (simulated / 0.025) * 1e6;
}
BENCHMARK(BM_LockStepRunner)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
