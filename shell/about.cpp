#include "about.h"

#include "widgets.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

using namespace platform;

TfrmAbout::TfrmAbout(const QString& plantName, QWidget* parent)
    : QDialog(parent), m_plantName(plantName) {
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(332, 281);
    setBackground(this, clWhite);

    Shape1 = new Shape(this);
    Shape1->setGeometry(8, 4, 313, 53);
    LabelStyle title;
    title.pixelSize = 19;
    title.bold = true;
    title.color = clWhite;
    title.transparent = false;
    title.background = clTeal;
    title.alignment = Qt::AlignHCenter | Qt::AlignTop;
    Label1 = makeLabel(this, 12, 8, 305, 22, QStringLiteral("ZELMAT TRENVIK"), title);

    LabelStyle small;
    small.alignment = Qt::AlignHCenter | Qt::AlignTop;
    Version = makeLabel(this, 12, 36, 305, 13, QStringLiteral("for Siemens S7-300 / S7-400  PLCs"),
                        small);

    Shape2 = new Shape(this);
    Shape2->setGeometry(8, 60, 313, 149);
    LabelStyle big;
    big.pixelSize = 16;
    big.bold = true;
    big.transparent = false;
    big.background = clWhite;
    big.alignment = Qt::AlignHCenter | Qt::AlignTop;
    labAppName = makeLabel(this, 12, 72, 305, 23, QStringLiteral("labAppName"), big);
    labAppVersion = makeLabel(this, 16, 96, 297, 21, QStringLiteral("labAppVersion"), big);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setGeometry(131, 248, 75, 25);
    OKButton->setDefault(true);
    OKButton->setAutoDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &TfrmAbout::OKButtonClick);
}

void TfrmAbout::FormShow() {
    labAppName->setText(m_plantName);
    labAppVersion->setText(QStringLiteral("Version 1.0.0"));
}

void TfrmAbout::showEvent(QShowEvent* e) {
    FormShow();
    // Centred on the screen the frame is on, not on the frame (where a
    // dialog goes by default), every time it is shown.
    const QScreen* s = parentWidget() ? parentWidget()->screen() : screen();
    if (s) {
        QRect r(QPoint(0, 0), frameGeometry().size());
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
    QDialog::showEvent(e);
}

void TfrmAbout::OKButtonClick() {
    done(QDialog::Accepted);
}

void TfrmAbout::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}
