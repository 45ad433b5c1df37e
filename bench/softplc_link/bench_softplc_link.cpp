// The simulated PLC as a trainer meets it: the CPU on its own thread running
// the blinker-and-echo sample at the default 10 ms cycle, the link server on
// its thread, and a trainer's control in this thread over the real socket.
//
//   BM_ReadOutputByte   one output byte read, request to reply
//   BM_TrainerTick      a scan tick's traffic: 16 byte reads + 1 block write
//   BM_ButtonToLamp     an input bit written until the program's copy of it
//                       is readable as an output (goal: <= 1 PLC cycle +
//                       1 trainer tick = 35 ms)
//   BM_IdleCpu          CPU time the PLC's threads use while the sample runs
//                       with no trainer (goal < 1 % of one core)

#include "s7prosim.h"
#include "softplclink.h"
#include "softplcmodel.h"

#include "benchutil.h"
#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>

#include <benchmark/benchmark.h>
#include <chrono>
#include <sys/resource.h>
#include <thread>
#include <vector>

using namespace softplc;
using SC = std::chrono::steady_clock;

namespace {

struct RunningPlc {
    explicit RunningPlc(std::int64_t minCycleUs = 10'000) {
        SoftPlc::Options o;
        o.minCycleUs = minCycleUs;
        plc = std::make_unique<SoftPlc>(clock, o);
        plc->loadFile(QStringLiteral(TRENVIK_EXAMPLES_DIR "/blink_echo.awl"));
        plc->setSwitch(KeySwitch::Run);
        plc->start();
        link = std::make_unique<SoftPlcLink>(*plc);
        path = dir.filePath(QStringLiteral("plc.sock"));
        ok = link->listen(path);
    }
    ~RunningPlc() {
        link.reset();
        plc->stop();
    }
    QTemporaryDir dir;
    QString path;
    SteadyClock clock;
    std::unique_ptr<SoftPlc> plc;
    std::unique_ptr<SoftPlcLink> link;
    bool ok = false;
};

struct Trainer {
    explicit Trainer(const QString& path) {
        sim.setEngine(std::make_unique<SocketS7Engine>(path));
        ok = sim.Connect() == 0;
    }
    TS7ProSim sim;
    bool ok = false;
};

double usSince(SC::time_point t0) {
    return std::chrono::duration<double, std::micro>(SC::now() - t0).count();
}

void BM_ReadOutputByte(benchmark::State& state) {
    RunningPlc plc;
    Trainer t(plc.path);
    if (!plc.ok || !t.ok) {
        state.SkipWithError("no link");
        return;
    }
    std::vector<double> us;
    us.reserve(1 << 20);
    std::uint8_t v = 0;
    for (auto _ : state) {
        const auto t0 = SC::now();
        // Byte 0 starts a new run: every read goes to the PLC.
        benchmark::DoNotOptimize(t.sim.ReadOutputByte(0, 0, 2, v));
        us.push_back(usSince(t0));
    }
    state.counters["median_us"] = benchutil::percentile(us, 50);
    state.counters["p99_us"] = benchutil::percentile(us, 99);
}
BENCHMARK(BM_ReadOutputByte)->MinTime(1.0)->UseRealTime();

void BM_TrainerTick(benchmark::State& state) {
    RunningPlc plc;
    Trainer t(plc.path);
    if (!plc.ok || !t.ok) {
        state.SkipWithError("no link");
        return;
    }
    std::vector<double> us;
    us.reserve(1 << 20);
    S7Image in{};
    std::uint8_t v = 0;
    for (auto _ : state) {
        const auto t0 = SC::now();
        for (int n = 0; n < 16; ++n)
            t.sim.ReadOutputByte(n, 0, 2, v);
        in[5] ^= 1;
        benchmark::DoNotOptimize(t.sim.WriteInputBlock(0, in));
        us.push_back(usSince(t0));
    }
    state.counters["median_us"] = benchutil::percentile(us, 50);
    state.counters["p99_us"] = benchutil::percentile(us, 99);
}
BENCHMARK(BM_TrainerTick)->MinTime(1.0)->UseRealTime();

void BM_ButtonToLamp(benchmark::State& state) {
    RunningPlc plc;
    Trainer t(plc.path);
    if (!plc.ok || !t.ok) {
        state.SkipWithError("no link");
        return;
    }
    std::vector<double> ms;
    S7Image in{};
    std::uint8_t v = 0;
    bool failed = false;
    for (auto _ : state) {
        in[0] ^= 0x01; // EB 0.0, echoed to A 8.0
        const std::uint8_t want = in[0] & 1;
        const auto t0 = SC::now();
        t.sim.WriteInputBlock(0, in);
        for (;;) {
            if (t.sim.ReadOutputByte(8, 0, 2, v) != 0) {
                failed = true;
                break;
            }
            if ((v & 1) == want)
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        ms.push_back(usSince(t0) / 1000.0);
        // Start the next press at a random point of the PLC's cycle.
        std::this_thread::sleep_for(std::chrono::microseconds(1000 + 3700 * (ms.size() % 3)));
    }
    if (failed)
        state.SkipWithError("link failed");
    state.counters["median_ms"] = benchutil::percentile(ms, 50);
    state.counters["p99_ms"] = benchutil::percentile(ms, 99);
    state.counters["max_ms"] = benchutil::percentile(ms, 100);
    state.counters["goal_ms"] = 10 + 25;
}
BENCHMARK(BM_ButtonToLamp)->Iterations(300)->UseRealTime()->Unit(benchmark::kMillisecond);

double cpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_IdleCpu(benchmark::State& state) {
    RunningPlc plc;
    if (!plc.ok) {
        state.SkipWithError("no link");
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    double pct = 0;
    for (auto _ : state) {
        const double c0 = cpuSeconds();
        const auto t0 = SC::now();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        pct = 100.0 * (cpuSeconds() - c0) / (usSince(t0) / 1e6);
    }
    state.counters["cpu_percent"] = pct;
    state.counters["cycles_per_s"] = double(plc.plc->snapshot().stats.cycles) / 3.3;
}
BENCHMARK(BM_IdleCpu)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace
