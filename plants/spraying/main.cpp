// trenvik_app2: "APP2: mixing and spraying".

#include "cabinet.h"
#include "field.h"
#include "swboard.h"
#include "trainer.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Trainer trainer(QStringLiteral("Trenvik Application 2"));
    auto* switchboard = new TfrmSwitchboard();
    auto* field = new TfrmField();
    trainer.CreateAbout(QStringLiteral("APP2: mixing and spraying"));
    auto* cabinet = new TfrmCabinet(trainer.frmMain());
    trainer.Finish(switchboard, switchboard, field, field, cabinet);
    return app.exec();
}
