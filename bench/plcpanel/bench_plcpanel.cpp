// The per-tick work of the PLC window and the switchboard lights in steady
// operation: UpdateLeds with nothing changed (must redraw no column) and the
// 29 LightOn writes of a switchboard with unchanged values.

#include "global.h"
#include "plc.h"
#include "zelmat_lamp.h"
#include "zelmat_pushbutton.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

static void BM_UpdateLedsSteady(benchmark::State& state) {
    global::Reset();
    global::InputImage[2] = 0x35;
    global::OutputImage[9] = 0x81;
    TfrmPLC plc;
    plc.show();
    plc.UpdateLeds();
    const int before = plc.ColumnRedraws();
    for (auto _ : state)
        plc.UpdateLeds();
    if (plc.ColumnRedraws() != before)
        state.SkipWithError("steady UpdateLeds redrew a column");
    state.counters["redraws"] = plc.ColumnRedraws() - before;
}
BENCHMARK(BM_UpdateLedsSteady);

static void BM_LightOnUnchanged29(benchmark::State& state) {
    QWidget board;
    std::vector<TZMPushButton*> buttons;
    std::vector<TZMLamp*> lamps;
    for (int i = 0; i < 25; ++i) {
        auto* b = new TZMPushButton(&board);
        b->move(30 * (i % 10), 30 * (i / 10));
        b->SetButtonType(TButtonType(i % 6));
        b->SetLightOn(i % 3 == 0);
        buttons.push_back(b);
    }
    for (int i = 0; i < 4; ++i) {
        auto* l = new TZMLamp(&board);
        l->move(30 * i, 100);
        l->SetLampType(TZMLampType(i));
        l->SetLightOn(i % 2 == 0);
        lamps.push_back(l);
    }
    board.show();
    QApplication::processEvents();
    int loads = 0;
    for (auto* b : buttons) {
        b->ResetObservations();
    }
    for (auto _ : state) {
        // One scan tick of a switchboard's UpdateLamps with nothing changed.
        for (int i = 0; i < 25; ++i)
            buttons[std::size_t(i)]->SetLightOn(i % 3 == 0);
        for (int i = 0; i < 4; ++i)
            lamps[std::size_t(i)]->SetLightOn(i % 2 == 0);
    }
    for (auto* b : buttons)
        loads += b->PictureLoads();
    if (loads != 0)
        state.SkipWithError("unchanged LightOn loaded a picture");
    state.counters["writes/tick"] = 29;
}
BENCHMARK(BM_LightOnUnchanged29);
