// Shows the PLC window with a few inputs and outputs set, for looking at it
// as a trainee sees it. Run by hand: trenvik_plc_demo [OUT.png]
// With a file name it saves the window's picture there and exits.

#include "global.h"
#include "plc.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    global::Reset();
    TfrmPLC plc;
    global::InputImage[0] = 0x05;
    global::InputImage[3] = 0x81;
    global::InputImage[6] = 0xFF;
    global::OutputImage[8] = 0x10;
    global::OutputImage[12] = 0x02;
    global::OutputImage[15] = 0xAA;
    plc.SetRunLed(platform::clGray);
    plc.SetStopLed(platform::clRed);
    plc.UpdateLeds();
    if (argc > 1)
        return plc.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
    plc.show();
    return app.exec();
}
