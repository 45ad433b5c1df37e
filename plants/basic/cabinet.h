#pragma once
// The electrical cabinet with the motors' overload relays.

#include <QDialog>

class TfrmCabinet : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCabinet(QWidget* parent = nullptr);
};
