// Shows the PLC window with a few inputs and outputs set, for looking at it
// as a trainee sees it. Run by hand: trenvik_plc_demo [OUT.png [ZOOM]]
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
    if (argc > 1) {
        // An optional second argument enlarges the left part for a closer look.
        QImage shot = plc.grab().toImage();
        if (argc > 2) {
            const int k = std::max(1, QString::fromLocal8Bit(argv[2]).toInt());
            shot = shot.copy(0, 0, 410, 141).scaled(410 * k, 141 * k);
        }
        return shot.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
    }
    plc.show();
    return app.exec();
}
