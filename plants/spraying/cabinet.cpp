#include "cabinet.h"

#include "widgets.h"

TfrmCabinet::TfrmCabinet(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("cabinet"));
    setFixedSize(443, 362);
    platform::setBackground(this, platform::clWhite);
}
