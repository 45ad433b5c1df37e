#include "cabinet.h"

TfrmCabinet::TfrmCabinet(QWidget* parent)
    : RelayCabinet(QStringLiteral("CabinetSpraying"),
                   {{"mixer motor M1", 36},
                    {"pump motor M2", 74},
                    {"mixer motor M3", 113},
                    {"pump motor M4", 152},
                    {"dryer 1 fan motor M5", 190},
                    {"dryer 2 fan motor M6", 229},
                    {"chain conveyor motor M7", 268}},
                   parent) {
    QCheckBox** named[RelayCount] = {&chkRT1, &chkRT2, &chkRT3, &chkRT4, &chkRT5, &chkRT6, &chkRT7};
    for (int n = 1; n <= RelayCount; ++n)
        *named[n - 1] = RelayBox(n);
}
