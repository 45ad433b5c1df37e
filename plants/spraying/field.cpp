#include "field.h"

#include "widgets.h"

TfrmField::TfrmField(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Field"));
    resize(786, 233);
    platform::setBackground(this, platform::clWhite);
}

void TfrmField::UpdatePlant() {}
