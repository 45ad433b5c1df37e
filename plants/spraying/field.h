#pragma once
// The plant view.

#include "panels.h"

#include <QWidget>

class TfrmField : public QWidget, public PlantOps {
    Q_OBJECT
public:
    explicit TfrmField(QWidget* parent = nullptr);
    void UpdatePlant() override;
};
