// The basic trainer as its program builds it, connected by itself for
// bench/basic/idle_cpu.sh, which measures the CPU it and the simulated PLC
// use with the plant at rest:
//   idle_basic_trainer rest
// The simulated PLC must already serve the sample program on the socket
// named by TRENVIK_PLC_SOCKET. The trainer skips its splash, records its
// message boxes instead of showing them, presses "connect" and "power on",
// prints "ready" and runs on its 25 ms timer until it is ended.

#include "cabinet.h"
#include "field.h"
#include "global.h"
#include "msgbox.h"
#include "swboard.h"
#include "trainer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2 || QString::fromLocal8Bit(argv[1]) != u"rest") {
        std::fprintf(stderr, "usage: %s rest\n", argv[0]);
        return 1;
    }
    platform::RecordingMessageBoxes boxes;

    // As plants/basic/main.cpp builds the trainer.
    Trainer trainer(QStringLiteral("TRENVIK"));
    auto* switchboard = new TfrmSwitchboard();
    auto* field = new TfrmField();
    trainer.CreateAbout(QStringLiteral("APP1: Basic Trainer Application"));
    auto* cabinet = new TfrmCabinet(trainer.frmMain());
    trainer.frmMain()->SetSplashFactory([](QWidget*) {});
    trainer.Finish(switchboard, switchboard, field, field, cabinet);

    // The frame shows itself and starts its timer first.
    QTimer::singleShot(1000, [&] {
        trainer.frmMain()->ToolBtnConnect->click();
        if (!global::Connected) {
            for (const auto& b : boxes.shown)
                std::fprintf(stderr, "%s\n", qPrintable(b.text));
            std::fprintf(stderr, "not connected\n");
            QCoreApplication::exit(2);
            return;
        }
        const QPoint pos(12, 12);
        QWidget* power = switchboard->btnPowerOn;
        QMouseEvent down(QEvent::MouseButtonPress, pos, power->mapToGlobal(pos), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(power, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, pos, power->mapToGlobal(pos), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(power, &up);
        QTimer::singleShot(500, [] {
            std::printf("ready AB12=%02x AB13=%02x\n", global::OutputImage[12],
                        global::OutputImage[13]);
            std::fflush(stdout);
        });
    });
    return app.exec();
}
