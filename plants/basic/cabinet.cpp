#include "cabinet.h"

TfrmCabinet::TfrmCabinet(QWidget* parent)
    : RelayCabinet(QStringLiteral("CabinetBasic"),
                   {{"motor M1", 36},
                    {"motor M2", 74},
                    {"motor M3", 113},
                    {"motor M4", 152},
                    {"motor M5", 190},
                    {"motor M6", 229}},
                   parent) {
    QCheckBox** named[RelayCount] = {&chkRT1, &chkRT2, &chkRT3, &chkRT4, &chkRT5, &chkRT6};
    for (int n = 1; n <= RelayCount; ++n)
        *named[n - 1] = RelayBox(n);
}
