#pragma once
// A trainer's windows as the program builds them, the PLC inside running
// the trainer's sample, on the frame's simulated clock "as fast as
// possible", the frame shown and its event loop running. Included by one
// program per trainer (both trainers' windows carry the same class names).
//
// BM_AsFastAsPossible/<field shown>: simulated seconds per wall second over
// the iteration (counter "x_real_time").

#include "cabinet.h"
#include "embeddedplc.h"
#include "field.h"
#include "frameclock.h"
#include "frmmain.h"
#include "global.h"
#include "plc.h"
#include "plcsimlink.h"
#include "swboard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QToolButton>

#include <benchmark/benchmark.h>
#include <memory>

namespace speedbench {

inline void click(QWidget* w) {
    const QPoint pos(12, 12);
    QMouseEvent press(QEvent::MouseButtonPress, pos, w->mapToGlobal(pos), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, pos, w->mapToGlobal(pos), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

struct Trainer {
    Trainer(const QString& program, int clockMemoryByte) : plc(options(clockMemoryByte)) {
        global::Reset();
        main = std::make_unique<TfrmMain>();
        // No splash and no first-start box when the frame shows.
        LinkTexts texts;
        texts.startHint.clear();
        texts.toggleHint.clear();
        texts.needsSimulatedPlc = false;
        main->SetLinkTexts(texts);
        main->SetSplashFactory({});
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
        clock = new simtime::FrameClock(*main, true);
        ok = plc.plc().loadFile(program);
        plc.plc().setSwitch(softplc::KeySwitch::Run);
        link->S7ProSim1->setEngine(std::make_unique<workbench::EmbeddedS7Engine>(plc));
        link->OpenLink();
        main->ArrangeWindows();
        main->show();
        QCoreApplication::processEvents();
        ok = ok && global::Connected && global::PlcState == global::plcRun;
    }
    ~Trainer() {
        delete clock;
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
    void showField(bool shown) {
        main->ToolButton4->setChecked(shown);
        main->ArrangeWindows();
        QCoreApplication::processEvents();
    }
    // Runs the event loop with the clock as fast as possible for wallMs;
    // returns the simulated milliseconds that passed.
    std::int64_t runFor(int wallMs) {
        const std::int64_t from = clock->clock().nowMs();
        clock->setSpeedIndex(simtime::SimClock::FastestSpeed);
        main->Timer1->start();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < wallMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        main->Timer1->stop();
        return clock->clock().nowMs() - from;
    }

    workbench::EmbeddedPlc plc;
    std::unique_ptr<TfrmMain> main;
    TfrmPLC* panel = nullptr;
    std::unique_ptr<TfrmPLCSIMlink> link;
    TfrmSwitchboard* sb = nullptr;
    TfrmField* field = nullptr;
    TfrmCabinet* cab = nullptr;
    simtime::FrameClock* clock = nullptr;
    bool ok = false;
};

// The sample running with the plant busy (start() sets it going).
template <typename Start>
void asFastAsPossible(benchmark::State& state, const QString& program, int clockMemoryByte,
                      Start start) {
    Trainer t(program, clockMemoryByte);
    if (!t.ok) {
        state.SkipWithError("the sample did not load");
        return;
    }
    t.showField(state.range(0) != 0);
    // Ticks itself at speed 1 to take the operator's presses.
    start(t);
    std::int64_t simMs = 0, wallMs = 0;
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        simMs += t.runFor(1000);
        wallMs += wall.elapsed();
    }
    state.counters["x_real_time"] = double(simMs) / double(wallMs);
}

} // namespace speedbench
