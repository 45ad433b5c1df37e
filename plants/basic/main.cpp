// trenvik_app1: "APP1: Basic Trainer Application".

#include "cabinet.h"
#include "field.h"
#include "swboard.h"
#include "trainer.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Trainer trainer(QStringLiteral("TRENVIK"));
    auto* switchboard = new TfrmSwitchboard();
    auto* field = new TfrmField();
    trainer.CreateAbout(QStringLiteral("APP1: Basic Trainer Application"));
    auto* cabinet = new TfrmCabinet(trainer.frmMain());
    trainer.Finish(switchboard, switchboard, field, field, cabinet);
    return app.exec();
}
