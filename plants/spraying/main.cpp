// trenvik_app2: "APP2: mixing and spraying".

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
    const QString program = QStringLiteral("trenvik_app2");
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
    const trenvik::PlcDefaults sample{QStringLiteral("spraying_line.awl"), {}};
    trenvik::PlcLauncher plc(app.arguments(), sample, linkproto::defaultSocketPath());
    // The simulated PLC inside the trainer (--link=embedded, the default),
    // with the sample program at the first start.
    workbench::Workbench bench(sample);
    Trainer trainer(QStringLiteral("Trenvik Application 2"), &bench);
    auto* switchboard = new TfrmSwitchboard();
    auto* field = new TfrmField();
    trainer.CreateAbout(QStringLiteral("APP2: mixing and spraying"));
    auto* cabinet = new TfrmCabinet(trainer.frmMain());
    trainer.Finish(switchboard, switchboard, field, field, cabinet);
    return plc.exec(*trainer.frmMain());
}
