#include "swboard.h"

#include "widgets.h"

TfrmSwitchboard::TfrmSwitchboard(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("switchboard"));
    resize(780, 186);
    platform::setBackground(this, platform::clSilver);
}

void TfrmSwitchboard::UpdateLamps() {}
