#include "relaycabinet.h"

#include "canvas.h"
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

RelayCabinet::RelayCabinet(const QString& picture, const QList<Relay>& relays, QWidget* parent)
    : QDialog(parent) {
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
    imgCabinet->setPixmap(QPixmap::fromImage(platform::picture(picture)));

    for (int i = 0; i < relays.size(); ++i) {
        const int n = i + 1;
        auto* box = new QCheckBox(QString::fromLatin1(relays[i].caption), this);
        box->setObjectName(QStringLiteral("chkRT%1").arg(n));
        box->setGeometry(16, relays[i].top, 145, 17);
        setBoxColour(box, platform::clWhite);
        box->installEventFilter(this);
        // clicked comes after the box has toggled, so the handler reads
        // the new state.
        connect(box, &QCheckBox::clicked, this, [this, n] { relayClick(n); });
        m_relays.append(box);
    }
    fitCaptions();
}

void RelayCabinet::fitCaptions() {
    // The boxes have a fixed width, so the captions get one font for all,
    // the largest that shows the longest caption whole, check mark included.
    constexpr int kLargest = 11, kSmallest = 7;
    for (int size = kLargest; size >= kSmallest; --size) {
        const QFont font = platform::pixelFont(QStringLiteral("MS Sans Serif"), size);
        bool fits = true;
        for (QCheckBox* box : std::as_const(m_relays)) {
            box->setFont(font);
            fits = fits && box->sizeHint().width() <= box->width();
        }
        if (fits)
            return;
    }
}

QCheckBox* RelayCabinet::RelayBox(int n) const {
    return n >= 1 && n <= m_relays.size() ? m_relays[n - 1] : nullptr;
}

void RelayCabinet::relayClick(int n) {
    QCheckBox* box = RelayBox(n);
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

void RelayCabinet::FormKeyDown(int key) {
    if (key == Qt::Key_Escape)
        reject();
}

bool RelayCabinet::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        FormKeyDown(key);
        if (key == Qt::Key_Escape)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void RelayCabinet::keyPressEvent(QKeyEvent* event) {
    FormKeyDown(event->key());
    if (event->key() != Qt::Key_Escape)
        QDialog::keyPressEvent(event);
}
