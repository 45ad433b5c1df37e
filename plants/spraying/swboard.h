#pragma once
// The operator panel.

#include "panels.h"

#include <QWidget>

class TfrmSwitchboard : public QWidget, public SwitchboardOps {
    Q_OBJECT
public:
    explicit TfrmSwitchboard(QWidget* parent = nullptr);
    void UpdateLamps() override;
};
