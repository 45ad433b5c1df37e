// The program editor on a 10,000-line source: a keystroke to the repainted
// view (p99 over the iterations) with highlighting and diagnostics on; the
// check of all tabs from the end of the pause to the markers shown; and the
// CPU's cycle with the inline status of the lines in view against the
// cycle without it.

#include "benchutil.h"
#include "editorwindow.h"
#include "msgbox.h"
#include "programeditor.h"
#include "softplceditorhost.h"
#include "softplcpanel.h"
#include "softplcrig.h"
#include "sourcetab.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {

// A program of about `lines` lines in one OB 1: networks of bit logic, a
// load and transfer and arithmetic, with comments.
QByteArray bigProgram(int lines, bool brokenAtEnd = false) {
    QByteArray p = "ORGANIZATION_BLOCK OB 1\nTITLE = Big\nBEGIN\n";
    int n = 3;
    for (int k = 0; n < lines - 12; ++k) {
        p += "NETWORK\nTITLE = Network " + QByteArray::number(k) + "\n";
        p += "      U     E     0." + QByteArray::number(k % 8) + "   // input\n";
        p += "      UN    M     1." + QByteArray::number(k % 8) + "\n";
        p += "      =     M     2." + QByteArray::number(k % 8) + "\n";
        p += "      L     MW    10\n      +     1\n      T     MW    10\n";
        p += "      L     DW#16#00FF00FF\n      T     MD    20\n";
        n += 10;
    }
    if (brokenAtEnd)
        p += "      T     AX 8\n";
    p += "END_ORGANIZATION_BLOCK\n";
    return p;
}

struct Rig {
    plcrig::Files files;
    platform::RecordingMessageBoxes boxes;
    plcrig::ManualPlc m;
    softplc::TfrmSoftPlc panel{*m.plc};
    softplc::SoftPlcEditorHost host{*m.plc, panel};
    editor::EditorWindow window{host};
    editor::ProgramEditor& ed = *window.editor();
    editor::SourceTab* tab = nullptr;

    explicit Rig(const QByteArray& text) {
        const QString path = files.write("big.awl", text);
        tab = ed.openFile(path);
        window.resize(1000, 800);
        window.show();
        QApplication::processEvents();
    }
};

void BM_KeystrokeToRepaint(benchmark::State& state) {
    Rig r(bigProgram(10000));
    r.tab->setFirstVisibleLine(5000);
    r.tab->setCursorPosition(5010, 6);
    r.ed.diagnostics()->fire();
    r.ed.diagnostics()->wait();
    std::vector<double> ms;
    QElapsedTimer t;
    bool insert = true;
    for (auto _ : state) {
        t.start();
        // Type a character (and take it back every other round), then
        // paint the view as the event loop would.
        if (insert)
            r.tab->SendScintilla(QsciScintillaBase::SCI_ADDTEXT, 1, "x");
        else
            r.tab->SendScintilla(QsciScintillaBase::SCI_DELETEBACK);
        insert = !insert;
        QApplication::processEvents();
        r.tab->viewport()->repaint();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    r.ed.diagnostics()->fire(); // the pending check, not left to the destructor
    r.ed.diagnostics()->wait();
    state.counters["p99_ms"] = benchutil::percentile(ms, 99);
    state.counters["p50_ms"] = benchutil::percentile(ms, 50);
}
BENCHMARK(BM_KeystrokeToRepaint)->Iterations(400)->Unit(benchmark::kMillisecond);

// From the end of the pause to the problems shown: collecting the tabs,
// parsing on the worker, the markers and the list.
void BM_Diagnostics10000Lines(benchmark::State& state) {
    Rig r(bigProgram(10000, true));
    for (auto _ : state) {
        r.ed.diagnostics()->fire();
        r.ed.diagnostics()->wait();
    }
    if (!r.tab->hasProblem())
        state.SkipWithError("the error was not shown");
}
BENCHMARK(BM_Diagnostics10000Lines)->Unit(benchmark::kMillisecond);

// The CPU's cycle of the 10,000-line program, without and with the inline
// status of the lines in view (the editor's refresh on the window thread
// is not part of the cycle).
void BM_Cycle(benchmark::State& state) {
    const bool monitored = state.range(0) != 0;
    Rig r(bigProgram(10000));
    r.m.plc->loadFile(r.tab->path());
    r.m.plc->setSwitch(softplc::KeySwitch::RunP);
    r.m.step();
    r.tab->setFirstVisibleLine(5000);
    if (monitored) {
        r.ed.setMonitoring(true);
        r.ed.refreshMonitor();
    }
    for (auto _ : state)
        r.m.step();
    if (monitored && r.ed.statusText(5010).isEmpty()) {
        r.ed.refreshMonitor();
        if (r.ed.statusText(5010).isEmpty() && r.ed.statusText(5011).isEmpty())
            state.SkipWithError("no status beside the lines");
    }
    state.SetLabel(monitored ? "monitor inline" : "unmonitored");
}
BENCHMARK(BM_Cycle)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
