// trenvik_app1: "APP1: Basic Trainer Application".

#include "cabinet.h"
#include "commandline.h"
#include "field.h"
#include "linkprotocol.h"
#include "plclauncher.h"
#include "swboard.h"
#include "trainer.h"
#include "workbench.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    const QString program = QStringLiteral("trenvik_app1");
    QTextStream out(stdout), err(stderr);
    // The help needs no display; other options are checked once Qt has
    // taken its own (-platform, -style, ...).
    if (trenvik::helpAsked(argc, argv))
        return *trenvik::checkTrainerArguments({program, QStringLiteral("--help")}, program, out,
                                               err);
    QApplication app(argc, argv);
    if (const auto exitStatus = trenvik::checkTrainerArguments(app.arguments(), program, out, err))
        return *exitStatus;
    // --with-plc starts the simulated PLC with the sample program beside the
    // trainer (docs/installing.md); the trainer closes it on the way out.
    const trenvik::PlcDefaults sample{QStringLiteral("basic_trainer.awl"),
                                      {QStringLiteral("--clock-memory=100")}};
    trenvik::PlcLauncher plc(app.arguments(), sample, linkproto::defaultSocketPath());
    // The simulated PLC inside the trainer (--link=embedded, the default),
    // with the sample program at the first start.
    workbench::Workbench bench(sample);
    Trainer trainer(QStringLiteral("TRENVIK"), &bench);
    auto* switchboard = new TfrmSwitchboard();
    auto* field = new TfrmField();
    trainer.CreateAbout(QStringLiteral("APP1: Basic Trainer Application"));
    auto* cabinet = new TfrmCabinet(trainer.frmMain());
    trainer.Finish(switchboard, switchboard, field, field, cabinet);
    return plc.exec(*trainer.frmMain());
}
