#pragma once
// The start picture shown for 4 s at the frame's first activation.

#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QString>

class QLabel;
class QTimer;

// Decodes a JPEG image with libjpeg. On failure returns a null image and
// says why in *error.
QImage DecodeJpeg(const QByteArray& data, QString* error = nullptr);

class TfrmSplash : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget* owner = nullptr);

    // The timer's tick: stop the timer and close.
    void Timer1Timer();

    QLabel* Image1 = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};
