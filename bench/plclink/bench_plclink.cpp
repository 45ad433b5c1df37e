// One scan tick's link traffic (16 output byte reads and one input block
// write) through the link window and its control, over the real socket to a
// LinkServer on another thread. Reports the median tick and the cost per
// call, beside a plain Unix-socket round trip for scale.

#include "global.h"
#include "linkserver.h"
#include "plcsimlink.h"

#include "benchutil.h"
#include <QApplication>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>

#include <benchmark/benchmark.h>
#include <chrono>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

class BenchPlc : public PlcPort {
public:
    std::int32_t readOutputs(Image& out) override {
        out = outputs;
        return 0;
    }
    std::int32_t writeInputs(int first, std::span<const std::uint8_t> b) override {
        std::copy(b.begin(), b.end(), inputs.begin() + first);
        return 0;
    }
    QString stateText() override { return QStringLiteral("RUN"); }
    Image outputs{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    Image inputs{};
};

// The PLC side: a LinkServer on its own thread, as the PLC program runs it.
struct PlcThread {
    PlcThread() {
        path = dir.filePath(QStringLiteral("plc.sock"));
        qputenv(linkproto::SocketEnv, path.toLocal8Bit());
        thread.start();
        ctx.moveToThread(&thread);
        QMetaObject::invokeMethod(
            &ctx,
            [this] {
                server = new LinkServer(plc);
                server->listen(path);
            },
            Qt::BlockingQueuedConnection);
    }
    ~PlcThread() {
        QMetaObject::invokeMethod(
            &ctx,
            [this] {
                delete server;
                ctx.moveToThread(QCoreApplication::instance()->thread());
            },
            Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    QTemporaryDir dir;
    QString path;
    BenchPlc plc;
    QThread thread;
    QObject ctx;
    LinkServer* server = nullptr;
};

void reportLatency(benchmark::State& state, std::vector<double>& us, int callsPerIteration) {
    const double med = benchutil::percentile(us, 50);
    state.counters["median_us"] = med;
    state.counters["p99_us"] = benchutil::percentile(us, 99);
    state.counters["us_per_call"] = med / callsPerIteration;
}

// ReadOutputs + WriteInputs of one tick, link open, PLC in RUN.
void BM_ScanTickLink(benchmark::State& state) {
    PlcThread plc;
    global::Reset();
    TfrmPLCSIMlink link;
    link.OpenLink();
    if (!global::Connected) {
        state.SkipWithError("link did not open");
        return;
    }
    global::PlcState = global::plcRun;
    std::vector<double> us;
    us.reserve(1 << 20);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        link.ReadOutputs();
        global::InputImage[6] ^= 1;
        link.WriteInputs();
        us.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    if (!global::Connected || global::OutputImage[15] != 16)
        state.SkipWithError("link failed during the run");
    reportLatency(state, us, 17);
    link.CloseLink();
}
BENCHMARK(BM_ScanTickLink)->MinTime(2.0);

// One request and its reply through the control (an input block write).
void BM_LinkRoundTrip(benchmark::State& state) {
    PlcThread plc;
    TS7ProSim sim;
    if (sim.Connect() != 0) {
        state.SkipWithError("no link");
        return;
    }
    const S7Image img{};
    std::vector<double> us;
    us.reserve(1 << 20);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(sim.WriteInputBlock(0, img));
        us.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    reportLatency(state, us, 1);
}
BENCHMARK(BM_LinkRoundTrip)->MinTime(1.0);

// For scale: one byte there and back over a plain Unix socket pair.
void BM_PlainSocketRoundTrip(benchmark::State& state) {
    int sv[2];
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
    std::thread echo([fd = sv[1]] {
        char c;
        while (::read(fd, &c, 1) == 1)
            (void)!::write(fd, &c, 1);
    });
    std::vector<double> us;
    us.reserve(1 << 20);
    char c = 'x';
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        (void)!::write(sv[0], &c, 1);
        (void)!::read(sv[0], &c, 1);
        us.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    ::shutdown(sv[0], SHUT_RDWR);
    ::close(sv[0]);
    echo.join();
    ::close(sv[1]);
    reportLatency(state, us, 1);
}
BENCHMARK(BM_PlainSocketRoundTrip)->MinTime(1.0);

} // namespace
