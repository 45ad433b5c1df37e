// The basic trainer with the simulated PLC inside it (the embedded link
// engine) running the sample program:
//  - BM_ScanTick_Embedded: one scan tick (the PLC's cycles for 25 ms of
//    simulated time, then the plant) with the machine kept busy;
//  - BM_ButtonToLamp_Embedded: wall time from a switchboard button press to
//    the PLC's answer on the outputs, the frame's 25 ms timer running, the
//    press at a random point between two ticks (blink_echo.awl echoes
//    EB 2 to AB 10).

#include "cabinet.h"
#include "embeddedplc.h"
#include "field.h"
#include "frmmain.h"
#include "global.h"
#include "msgbox.h"
#include "plantrig.h"
#include "plc.h"
#include "plcsimlink.h"
#include "swboard.h"

#include "benchutil.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <random>
#include <vector>

namespace {

void mouse(QWidget* w, QEvent::Type type) {
    const QPoint pos(12, 12);
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, pos, w->mapToGlobal(pos), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The trainer's windows as the program builds them, the PLC inside.
struct Workbench {
    explicit Workbench(const QString& program, int clockMemoryByte)
        : plc(options(clockMemoryByte)) {
        global::Reset();
        main = std::make_unique<TfrmMain>();
        panel = new TfrmPLC();
        link = std::make_unique<TfrmPLCSIMlink>();
        sb = new TfrmSwitchboard();
        field = new TfrmField();
        cab = new TfrmCabinet(main.get());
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
        ok = plc.plc().loadFile(program);
        plc.plc().setSwitch(softplc::KeySwitch::Run);
        link->S7ProSim1->setEngine(std::make_unique<workbench::EmbeddedS7Engine>(plc));
        link->OpenLink();
        QCoreApplication::processEvents();
        ok = ok && global::Connected && global::PlcState == global::plcRun;
    }
    ~Workbench() {
        link->CloseLink();
        link->S7ProSim1->setEngine(std::make_unique<ScriptedS7Engine>());
        link.reset();
        main.reset();
    }
    static softplc::SoftPlc::Options options(int clockMemoryByte) {
        softplc::SoftPlc::Options o;
        o.clockMemoryByte = clockMemoryByte;
        return o;
    }

    platform::RecordingMessageBoxes boxes;
    workbench::EmbeddedPlc plc;
    std::unique_ptr<TfrmMain> main;
    TfrmPLC* panel = nullptr;
    std::unique_ptr<TfrmPLCSIMlink> link;
    TfrmSwitchboard* sb = nullptr;
    TfrmField* field = nullptr;
    TfrmCabinet* cab = nullptr;
    bool ok = false;
};

void BM_ScanTick_Embedded(benchmark::State& state) {
    Workbench wb(QStringLiteral(TRENVIK_EXAMPLES_DIR "/basic_trainer.awl"), 100);
    if (!wb.ok) {
        state.SkipWithError("no PLC");
        return;
    }
    basictest::AnimationClock anim(wb.field->Sprites());
    auto tick = [&] {
        wb.main->ScanCycle();
        anim.sync();
        anim.advance(25);
    };
    // Power on, motors M1 and M4..M6 running, automatic cycles of type 2.
    for (QWidget* c : std::initializer_list<QWidget*>{
             wb.sb->btnPowerOn, wb.sb->btnE2_2, wb.sb->btnE3_1, wb.sb->btnE3_3, wb.sb->btnE3_5,
             wb.sb->selE1_0, wb.sb->selE1_1, wb.sb->btnE1_2, wb.sb->btnE1_3}) {
        mouse(c, QEvent::MouseButtonPress);
        tick();
        mouse(c, QEvent::MouseButtonRelease);
        tick();
    }
    std::vector<double> us;
    us.reserve(100000);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        wb.main->ScanCycle();
        const auto t1 = std::chrono::steady_clock::now();
        const double d = std::chrono::duration<double, std::micro>(t1 - t0).count();
        us.push_back(d);
        state.SetIterationTime(d / 1e6);
        anim.sync();
        anim.advance(25);
    }
    state.counters["median_us"] = benchutil::percentile(us, 50);
    state.counters["p99_us"] = benchutil::percentile(us, 99);
    state.counters["goal_us"] = 100;
    state.counters["moving"] = global::InputImage[6] != 0x55 || global::InputImage[7] != 0x15;
    if (!wb.boxes.shown.isEmpty())
        state.SkipWithError(qPrintable(wb.boxes.shown.first().text));
}
BENCHMARK(BM_ScanTick_Embedded)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// Runs the event loop for ms milliseconds of wall time (the frame's timer
// ticking meanwhile).
void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_ButtonToLamp_Embedded(benchmark::State& state) {
    Workbench wb(QStringLiteral(TRENVIK_EXAMPLES_DIR "/blink_echo.awl"), -1);
    if (!wb.ok) {
        state.SkipWithError("no PLC");
        return;
    }
    QWidget* button = wb.sb->btnE2_2;
    wb.main->Timer1->start();
    runFor(100);
    std::mt19937 random(7);
    std::vector<double> ms;
    bool lost = false;
    auto waitFor = [&](bool on) {
        QElapsedTimer guard;
        guard.start();
        while (global::OutputBit(10, 2) != on) {
            if (guard.elapsed() > 1000) {
                lost = true;
                return;
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    };
    for (auto _ : state) {
        runFor(int(random() % 25)); // a random point between two ticks
        const auto t0 = std::chrono::steady_clock::now();
        mouse(button, QEvent::MouseButtonPress);
        waitFor(true);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
        mouse(button, QEvent::MouseButtonRelease);
        waitFor(false);
        if (lost)
            break;
    }
    wb.main->Timer1->stop();
    if (lost)
        state.SkipWithError("the output did not follow the button");
    state.counters["median_ms"] = benchutil::percentile(ms, 50);
    state.counters["p99_ms"] = benchutil::percentile(ms, 99);
    state.counters["max_ms"] = benchutil::percentile(ms, 100);
    state.counters["goal_p99_ms"] = 30;
}
BENCHMARK(BM_ButtonToLamp_Embedded)->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
