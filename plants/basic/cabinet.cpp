#include "cabinet.h"

#include "global.h"
#include "panels.h"
#include "resources.h"
#include "widgets.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>

namespace {

void setBoxColour(QCheckBox* box, platform::TColor c) {
    QPalette pal = box->palette();
    pal.setColor(QPalette::Window, platform::toQColor(c));
    pal.setColor(QPalette::Button, platform::toQColor(c));
    box->setPalette(pal);
    box->setAutoFillBackground(true);
}

} // namespace

TfrmCabinet::TfrmCabinet(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmCabinet"));
    setWindowTitle(QStringLiteral("cabinet"));
    setFixedSize(443, 362);
    platform::setBackground(this, platform::clWhite);

    platform::LabelStyle title;
    title.family = QStringLiteral("MS Sans Serif");
    title.pixelSize = 11;
    title.bold = true;
    title.alignment = Qt::AlignHCenter | Qt::AlignTop;
    title.border = true;
    labTitle =
        platform::makeLabel(this, 8, 4, 153, 17, QStringLiteral(" overload protections"), title);
    labTitle->setObjectName(QStringLiteral("labTitle"));

    imgCabinet = new QLabel(this);
    imgCabinet->setObjectName(QStringLiteral("imgCabinet"));
    imgCabinet->setGeometry(168, 4, 272, 354);
    imgCabinet->setPixmap(QPixmap::fromImage(platform::picture(QStringLiteral("CabinetBasic"))));

    const int tops[RelayCount] = {36, 74, 113, 152, 190, 229};
    QCheckBox** named[RelayCount] = {&chkRT1, &chkRT2, &chkRT3, &chkRT4, &chkRT5, &chkRT6};
    void (TfrmCabinet::*handlers[RelayCount])() = {
        &TfrmCabinet::chkRT1Click, &TfrmCabinet::chkRT2Click, &TfrmCabinet::chkRT3Click,
        &TfrmCabinet::chkRT4Click, &TfrmCabinet::chkRT5Click, &TfrmCabinet::chkRT6Click};
    for (int i = 0; i < RelayCount; ++i) {
        auto* box = new QCheckBox(QStringLiteral("motor M%1").arg(i + 1), this);
        box->setObjectName(QStringLiteral("chkRT%1").arg(i + 1));
        box->setGeometry(16, tops[i], 145, 17);
        setBoxColour(box, platform::clWhite);
        box->installEventFilter(this);
        // clicked comes after the box has toggled, so the handler reads
        // the new state.
        connect(box, &QCheckBox::clicked, this, handlers[i]);
        *named[i] = box;
        m_relays[std::size_t(i)] = box;
    }
}

QCheckBox* TfrmCabinet::Relay(int n) const {
    return n >= 1 && n <= RelayCount ? m_relays[std::size_t(n - 1)] : nullptr;
}

void TfrmCabinet::relayClick(int n) {
    QCheckBox* box = Relay(n);
    if (!box)
        return;
    if (box->isChecked()) {
        global::SetInputBit(0, n);
        setBoxColour(box, platform::clRed);
    } else {
        global::ClearInputBit(0, n);
        setBoxColour(box, platform::clWhite);
    }
    global::WriteInputs();
}

void TfrmCabinet::FormKeyDown(int key) {
    if (key == Qt::Key_Escape)
        reject();
}

bool TfrmCabinet::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        FormKeyDown(key);
        if (key == Qt::Key_Escape)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmCabinet::keyPressEvent(QKeyEvent* event) {
    FormKeyDown(event->key());
    if (event->key() != Qt::Key_Escape)
        QDialog::keyPressEvent(event);
}
