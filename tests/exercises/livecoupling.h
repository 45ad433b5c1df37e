#pragma once
// The live trainer with the simulated PLC, as the end-to-end tests build it:
// the trainer's frame with its PLC panel and link window, over the real
// socket to the simulated PLC program's link and CPU model, the PLC's cycle
// stepped once per scan tick (25 ms of PLC time) just before the trainer
// reads the outputs, and the animations on the test's clock. A scripted run
// through it is what the lock-step runner must reproduce tick for tick.

#include "frmmain.h"
#include "global.h"
#include "linktestutil.h"
#include "plc.h"
#include "plcsimlink.h"
#include "softplclink.h"
#include "softplcmodel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <functional>
#include <map>

namespace livetest {

// "press btnE2_2", "release btnE2_2", "select selE1_0 1", "relay 3"
// (toggles the box) at tick numbers; ticks start at 1.
using Script = std::multimap<int, QString>;

inline void mouse(QWidget* w, QEvent::Type type, int x = 12) {
    const QPoint pos(x, 12);
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, pos, w->mapToGlobal(pos), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// One tick's observable state: the images and what the plant shows.
struct TickState {
    global::ProcessImage in{}, out{};
    QString plant;
    bool operator==(const TickState&) const = default;
};

inline QString describe(const TickState& s) {
    QString t = QStringLiteral("in=");
    for (auto b : s.in)
        t += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0'));
    t += QStringLiteral(" out=");
    for (auto b : s.out)
        t += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0'));
    return t + u' ' + s.plant;
}

// Runs the live coupling: `build` attaches the plant's windows to the
// frame's TrainerWindows; `tick` runs after each scan (animations); `act`
// performs a script line; `observe` describes the plant.
struct LiveRun {
    QString program;
    int clockMemoryByte = -1;
    std::function<void(TrainerWindows&, TfrmMain*)> build;
    std::function<void()> afterScan;
    std::function<void(const QString&)> act;
    std::function<QString()> observe;

    std::vector<TickState> run(const Script& script, int ticks, QString* why) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("plc.sock"));
        qputenv(linkproto::SocketEnv, QFile::encodeName(path));
        std::vector<TickState> out;
        softplc::SimulatedClock clock;
        softplc::SoftPlc::Options o;
        o.minCycleUs = 25'000;
        o.clockMemoryByte = clockMemoryByte;
        softplc::SoftPlc plc(clock, o, softplc::SoftPlc::Pacing::Manual);
        softplc::SoftPlcLink link(plc);
        {
            auto main = std::make_unique<TfrmMain>();
            auto* panel = new TfrmPLC();
            auto linkWindow = std::make_unique<TfrmPLCSIMlink>();
            TrainerWindows w;
            w.plcWindow = panel;
            w.plc = panel;
            w.link = linkWindow.get();
            build(w, main.get());
            main->Attach(w);
            if (!plc.loadFile(program)) {
                *why = QStringLiteral("load");
                return out;
            }
            plc.setSwitch(softplc::KeySwitch::Run);
            if (!link.listen(path)) {
                *why = link.errorString();
                return out;
            }
            linkWindow->OpenLink();
            linktest::settle();
            if (!global::Connected) {
                *why = QStringLiteral("no link");
                return out;
            }
            for (int t = 1; t <= ticks; ++t) {
                auto range = script.equal_range(t);
                for (auto it = range.first; it != range.second; ++it)
                    act(it->second);
                clock.advance(25'000);
                plc.step();
                main->ScanCycle();
                afterScan();
                out.push_back({global::InputImage, global::OutputImage, observe()});
            }
            linkWindow.reset();
            main.reset();
        }
        link.close();
        return out;
    }
};

} // namespace livetest
