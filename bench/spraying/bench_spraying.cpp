// One full scan tick of the mixing-and-spraying trainer: the frame's
// ScanCycle with the PLC panel, field, switchboard and the link open over
// the real socket to a PLC running the sample program, either
//  - the simulated PLC program's CPU model and link (its CPU thread cycling
//    every 10 ms on the real clock), or
//  - a link server whose PLC runs one cycle per output read.
// The whole line runs in manual mode: both mixers, transfer pump M2, spray
// pump M4, both dryer fans and the conveyor, with the component valves and
// both nozzle buttons held, so every drive, valve, flow and nozzle of the
// field is active and workpieces cross the light barriers. Between ticks,
// outside the measured time, the tank levels are put back into their middle
// range, so the transfer never reaches a level switch and stops. Reports
// the median tick.

#include "cabinet.h"
#include "field.h"
#include "frmmain.h"
#include "global.h"
#include "linktestutil.h"
#include "msgbox.h"
#include "plc.h"
#include "plcrig.h"
#include "plcsimlink.h"
#include "softplclink.h"
#include "softplcmodel.h"
#include "swboard.h"

#include "benchutil.h"
#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

void mouse(QWidget* w, QEvent::Type type) {
    const QPoint pos(12, 12);
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, pos, w->mapToGlobal(pos), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A press held for one tick (the PLC samples its inputs once per cycle).
void clickOn(QWidget* w, const std::function<void()>& tick) {
    mouse(w, QEvent::MouseButtonPress);
    tick();
    mouse(w, QEvent::MouseButtonRelease);
    tick();
}

// Drives and valves of the line that are on: A12.0..A12.6, A13.0..A13.3.
int runningOutputs() {
    int n = 0;
    for (int bitNo = 0; bitNo < 7; ++bitNo)
        n += global::OutputBit(12, bitNo) ? 1 : 0;
    for (int bitNo = 0; bitNo < 4; ++bitNo)
        n += global::OutputBit(13, bitNo) ? 1 : 0;
    return n;
}
constexpr int AllRunning = 11;

// Tank 1 loses 10 per tick (two valves in, the pump out), tank 2 gains 18.
void keepLevels(TfrmField& field) {
    if (field.Tank1Level() < 3000)
        field.SetTank1Level(6000);
    if (field.Tank2Level() > 20000)
        field.SetTank2Level(10000);
}

void scanCycle(benchmark::State& state, bool simulatedPlcProgram) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plc.sock"));
    const QString program = QStringLiteral(TRENVIK_EXAMPLES_DIR "/spraying_line.awl");
    qputenv(linkproto::SocketEnv, QFile::encodeName(path));
    global::Reset();
    platform::RecordingMessageBoxes boxes;

    // Either PLC; the unused one stays idle.
    plctest::CpuPlc plc;
    plctest::CpuPort port(plc);
    linktest::ServerThread server(port);
    softplc::SteadyClock clock;
    softplc::SoftPlc softPlc(clock, {});
    softplc::SoftPlcLink softLink(softPlc);
    if (simulatedPlcProgram) {
        if (!softPlc.loadFile(program)) {
            state.SkipWithError("program");
            return;
        }
        softPlc.setSwitch(softplc::KeySwitch::Run);
        softPlc.start();
        if (!softLink.listen(path)) {
            state.SkipWithError(qPrintable(softLink.errorString()));
            return;
        }
    } else {
        if (!plc.load(program)) {
            state.SkipWithError(qPrintable(plc.error));
            return;
        }
        if (!server.listen(path)) {
            state.SkipWithError("link server");
            return;
        }
    }

    auto main = std::make_unique<TfrmMain>();
    auto* panel = new TfrmPLC();
    auto link = std::make_unique<TfrmPLCSIMlink>();
    auto* sb = new TfrmSwitchboard();
    auto* field = new TfrmField();
    auto* cab = new TfrmCabinet(main.get());
    TrainerWindows w;
    w.plcWindow = panel;
    w.plc = panel;
    w.link = link.get();
    w.switchboardWindow = sb;
    w.switchboard = sb;
    w.fieldWindow = field;
    w.field = field;
    w.cabinet = cab;
    main->Attach(w);
    field->Random().Seed(1);
    field->SetTank1Level(6000);
    field->SetTank2Level(10000);
    link->OpenLink();
    linktest::settle();
    if (!global::Connected) {
        state.SkipWithError("no link");
        return;
    }
    // While setting up, a tick lasts its real 25 ms so that a PLC cycling
    // on the real clock sees every press.
    auto tick = [&] {
        main->ScanCycle();
        keepLevels(*field);
        if (simulatedPlcProgram)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    };
    // Power on, mixers, spray pump, fans and conveyor; the transfer pump
    // once tank 1 has shown content for 5 s.
    for (QWidget* c :
         std::initializer_list<QWidget*>{sb->btnPowerOn, sb->btnE2_3, sb->btnE3_5, sb->btnE4_0,
                                         sb->btnE4_2, sb->btnE4_4, sb->btnE4_6})
        clickOn(c, tick);
    for (int i = 0; i < 240 && !global::OutputBit(12, 1); ++i) {
        mouse(sb->btnE3_3, QEvent::MouseButtonPress);
        tick();
        mouse(sb->btnE3_3, QEvent::MouseButtonRelease);
        tick();
    }
    // Valves and nozzles open while their buttons are held.
    for (TZMPushButton* b : {sb->btnE2_5, sb->btnE2_6, sb->btnE5_5, sb->btnE5_6})
        mouse(b, QEvent::MouseButtonPress);
    for (int i = 0; i < 4; ++i)
        tick();
    if (runningOutputs() != AllRunning) {
        state.SkipWithError(qPrintable(QStringLiteral("line not running: AB12=%1 AB13=%2")
                                           .arg(global::OutputImage[12], 2, 16)
                                           .arg(global::OutputImage[13], 2, 16)));
        return;
    }

    std::vector<double> us;
    us.reserve(100000);
    int allRunningTicks = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        main->ScanCycle();
        const auto t1 = std::chrono::steady_clock::now();
        const double d = std::chrono::duration<double, std::micro>(t1 - t0).count();
        us.push_back(d);
        state.SetIterationTime(d / 1e6);
        allRunningTicks += runningOutputs() == AllRunning ? 1 : 0;
        keepLevels(*field);
    }
    state.counters["median_us"] = benchutil::percentile(us, 50);
    state.counters["p99_us"] = benchutil::percentile(us, 99);
    // Share of the measured ticks with every drive and valve on.
    state.counters["all_running"] = us.empty() ? 0.0 : double(allRunningTicks) / double(us.size());
    if (!boxes.shown.isEmpty())
        state.SkipWithError(qPrintable(boxes.shown.first().text));
    link.reset();
    main.reset();
    softLink.close();
    softPlc.stop();
}

void BM_ScanCycle_SimulatedPlc(benchmark::State& state) {
    scanCycle(state, true);
}
void BM_ScanCycle_LockstepServer(benchmark::State& state) {
    scanCycle(state, false);
}
BENCHMARK(BM_ScanCycle_SimulatedPlc)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_ScanCycle_LockstepServer)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0);

} // namespace
