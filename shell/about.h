#pragma once
// The About window: product, plant name and version.

#include <QDialog>

class QLabel;
class QPushButton;
namespace platform {
class Shape;
}

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    // plantName: the program's plant ("APP1: Basic Trainer Application").
    explicit TfrmAbout(const QString& plantName, QWidget* parent = nullptr);

    void FormShow();
    void OKButtonClick();

    platform::Shape* Shape1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Version = nullptr;
    platform::Shape* Shape2 = nullptr;
    QLabel* labAppName = nullptr;
    QLabel* labAppVersion = nullptr;
    QPushButton* OKButton = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QString m_plantName;
};
