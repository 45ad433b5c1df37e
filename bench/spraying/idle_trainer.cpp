// The mixing-and-spraying trainer as its program builds it, connected by
// itself for bench/spraying/idle_cpu.sh, which measures the CPU it and the
// simulated PLC use:
//   idle_spraying_trainer rest|running
// The simulated PLC must already serve the sample program on the socket
// named by TRENVIK_PLC_SOCKET. The trainer skips its splash, records its
// message boxes instead of showing them, presses "connect", switches the
// plant on and, for "running", starts every drive of the line in manual
// mode and holds the valve and nozzle buttons, the way a trainee would with
// the mouse. It then prints "ready" with the drive outputs and runs on its
// 25 ms timer until it is ended. In "running", the tank levels are put back
// into their middle range once a second, so the transfer never reaches a
// level switch and stops.

#include "cabinet.h"
#include "field.h"
#include "global.h"
#include "msgbox.h"
#include "swboard.h"
#include "trainer.h"
#include "workbench.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <functional>

namespace {

void mouse(QWidget* w, QEvent::Type type) {
    const QPoint pos(12, 12);
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, pos, w->mapToGlobal(pos), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A step of the operator and the time to let pass before the next one
// (several PLC cycles, so the PLC sees every press and release).
struct Step {
    std::function<void()> action;
    int thenWaitMs = 100;
};

void runSteps(QList<Step> steps) {
    if (steps.isEmpty())
        return;
    const Step first = steps.takeFirst();
    first.action();
    QTimer::singleShot(first.thenWaitMs, [steps] { runSteps(steps); });
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode != u"rest" && mode != u"running") {
        std::fprintf(stderr, "usage: %s rest|running\n", argv[0]);
        return 1;
    }
    platform::RecordingMessageBoxes boxes;

    // As plants/spraying/main.cpp builds the trainer.
    // The PLC inside the trainer with --link=embedded (the default); the
    // simulated PLC program with --link=softplc.
    workbench::Workbench bench(trenvik::PlcDefaults{QStringLiteral("spraying_line.awl"), {}});
    Trainer trainer(QStringLiteral("Trenvik Application 2"), &bench);
    auto* switchboard = new TfrmSwitchboard();
    auto* field = new TfrmField();
    trainer.CreateAbout(QStringLiteral("APP2: mixing and spraying"));
    auto* cabinet = new TfrmCabinet(trainer.frmMain());
    trainer.frmMain()->SetSplashFactory([](QWidget*) {});
    trainer.Finish(switchboard, switchboard, field, field, cabinet);

    auto press = [](QWidget* w) { return Step{[w] { mouse(w, QEvent::MouseButtonPress); }}; };
    auto release = [](QWidget* w) { return Step{[w] { mouse(w, QEvent::MouseButtonRelease); }}; };
    QList<Step> steps;
    steps << Step{[&] {
        trainer.frmMain()->ToolBtnConnect->click();
        if (!global::Connected) {
            for (const auto& b : boxes.shown)
                std::fprintf(stderr, "%s\n", qPrintable(b.text));
            std::fprintf(stderr, "not connected\n");
            QCoreApplication::exit(2);
        }
    }};
    steps << press(switchboard->btnPowerOn) << release(switchboard->btnPowerOn);
    QTimer levels;
    if (mode == u"running") {
        field->SetTank1Level(6000);
        field->SetTank2Level(10000);
        QObject::connect(&levels, &QTimer::timeout, [field] {
            if (field->Tank1Level() < 3000)
                field->SetTank1Level(6000);
            if (field->Tank2Level() > 20000)
                field->SetTank2Level(10000);
        });
        levels.start(1000);
        for (TZMPushButton* b : {switchboard->btnE2_3, switchboard->btnE3_5, switchboard->btnE4_0,
                                 switchboard->btnE4_2, switchboard->btnE4_4, switchboard->btnE4_6})
            steps << press(b) << release(b);
        // The transfer pump needs tank 1 to show content for 5 s.
        steps << Step{[] {}, 5500};
        steps << press(switchboard->btnE3_3) << release(switchboard->btnE3_3);
        for (TZMPushButton* b : {switchboard->btnE2_5, switchboard->btnE2_6, switchboard->btnE5_5,
                                 switchboard->btnE5_6})
            steps << press(b);
        steps << Step{[] {}, 500};
    }
    steps << Step{[] {
        std::printf("ready AB12=%02x AB13=%02x\n", global::OutputImage[12],
                    global::OutputImage[13]);
        std::fflush(stdout);
    }};
    // The frame shows itself and starts its timer first.
    QTimer::singleShot(1000, [steps] { runSteps(steps); });
    return app.exec();
}
