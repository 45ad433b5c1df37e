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
#include "workbench.h"

#include <QApplication>
#include <QHash>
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
    // The PLC inside the trainer with --link=embedded (the default); the
    // simulated PLC program with --link=softplc.
    workbench::Workbench bench(trenvik::PlcDefaults{QStringLiteral("basic_trainer.awl"),
                                                    {QStringLiteral("--clock-memory=100")}});
    Trainer trainer(QStringLiteral("TRENVIK"), &bench);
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
    // With TRENVIK_IDLE_PAINTS set, counts the paint events per widget class
    // for five seconds after "ready" and prints them: at rest only what
    // changes on screen should be painted.
    struct PaintCounter : QObject {
        QHash<QString, int> counts;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint)
                ++counts[QString::fromLatin1(o->metaObject()->className())];
            return false;
        }
    } paints;
    if (qEnvironmentVariableIsSet("TRENVIK_IDLE_PAINTS"))
        QTimer::singleShot(3000, [&] {
            app.installEventFilter(&paints);
            QTimer::singleShot(5000, [&] {
                app.removeEventFilter(&paints);
                for (auto it = paints.counts.cbegin(); it != paints.counts.cend(); ++it)
                    std::fprintf(stderr, "paints/s %-28s %.1f\n", qPrintable(it.key()),
                                 it.value() / 5.0);
            });
        });
    return app.exec();
}
