#include "frmmain.h"

#include "global.h"
#include "msgbox.h"
#include "panelframe.h"
#include "resources.h"
#include "splash.h"
#include "toolbarparts.h"
#include "widgets.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>

namespace {

const char* const kToolbarPictures[7] = {"TbConnect", "TbField", "TbSwitchboard", "TbPlc",
                                         "TbIoList",  "TbAbout", "TbCabinet"};

// Keeps the 16 x 16 toolbar pictures from being scaled.
QIcon toolbarIcon(int index) {
    const QImage img = platform::picture(QString::fromLatin1(kToolbarPictures[index]));
    return img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img));
}

} // namespace

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Zelmat TRENVIK"));
    platform::setBackground(this, platform::clBtnFace);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setFixedHeight(29);
    ToolBar1->setContentsMargins(0, 0, 0, 0);
    ToolBar1->layout()->setSpacing(0);
    ToolBar1->layout()->setContentsMargins(0, 0, 0, 0);
    addToolBar(Qt::TopToolBarArea, ToolBar1);

    // Left to right, as the toolbar is laid out: 5 + 12 + 24 x 10 + 300.
    ToolButton8 = addGap(5);
    // The heartbeat: fills in 50 ticks while the link is open.
    ProgressBar1 = new HeartbeatBar(ToolBar1);
    ProgressBar1->setMaximum(500);
    ProgressBar1->setValue(0);
    ProgressBar1->setFixedSize(12, 22);
    ToolBar1->addWidget(ProgressBar1);
    ToolBtnConnect = addButton(0, QStringLiteral("connect to the PLC"), true, false);
    ToolButton1 = addDivider();
    ToolButton4 = addButton(1, QStringLiteral("show field"), true, true);
    ToolButton5 = addButton(2, QStringLiteral("show switchboard"), true, true);
    ToolButton6 = addButton(3, QStringLiteral("show PLC"), true, true);
    ToolButton7 = addDivider();
    ToolButton10 = addButton(6, QStringLiteral("show Cabinet"), false, false);
    ToolButton9 = addButton(4, QStringLiteral("show I/O list"), false, false);
    ToolButton11 = addDivider();
    ToolButton2 = addButton(5, QStringLiteral("About"), false, false);
    ToolButton3 = addGap(300);

    // The click signal comes after a two-state button has changed its down
    // state, so the handlers read the new state.
    connect(ToolBtnConnect, &QToolButton::clicked, this, &TfrmMain::ToolBtnConnectClick);
    connect(ToolButton4, &QToolButton::clicked, this, &TfrmMain::ArrangeWindows);
    connect(ToolButton5, &QToolButton::clicked, this, &TfrmMain::ArrangeWindows);
    connect(ToolButton6, &QToolButton::clicked, this, &TfrmMain::ArrangeWindows);
    connect(ToolButton10, &QToolButton::clicked, this, &TfrmMain::ToolButton10Click);
    connect(ToolButton9, &QToolButton::clicked, this, &TfrmMain::ToolButton9Click);
    connect(ToolButton2, &QToolButton::clicked, this, &TfrmMain::ToolButton2Click);

    m_mdi = new QMdiArea(this);
    m_mdi->setMinimumSize(1, 1);
    m_mdi->setBackground(QBrush(QColor(171, 171, 171)));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdi);

    Timer1 = new QTimer(this);
    Timer1->setInterval(25);
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &TfrmMain::Timer1Timer);

    m_showSplash = [](QWidget* owner) {
        TfrmSplash splash(owner);
        splash.exec();
    };

    setMinimumSize(1, 1);
    resize(800, 707);
}

TfrmMain::~TfrmMain() {
    // The panels' frames are destroyed after this part of the frame; the
    // state changes they report on the way must not reach it.
    for (QMdiSubWindow* sub : {m_subField, m_subSwitchboard, m_subPlc})
        if (sub)
            disconnect(sub, nullptr, this, nullptr);
}

QToolButton* TfrmMain::addButton(int picture, const QString& hint, bool checkable, bool down) {
    auto* b = new QToolButton(ToolBar1);
    b->setIcon(toolbarIcon(picture));
    b->setToolTip(hint);
    b->setCheckable(checkable);
    b->setChecked(down);
    b->setAutoRaise(true);
    b->setFixedSize(24, 22);
    b->setFocusPolicy(Qt::NoFocus);
    ToolBar1->addWidget(b);
    return b;
}

QWidget* TfrmMain::addGap(int width) {
    auto* w = new QWidget(ToolBar1);
    w->setFixedSize(width, 22);
    ToolBar1->addWidget(w);
    return w;
}

QWidget* TfrmMain::addDivider() {
    auto* w = new ToolbarDivider(ToolBar1);
    w->setFixedSize(24, 22);
    ToolBar1->addWidget(w);
    return w;
}

void TfrmMain::Attach(const TrainerWindows& windows) {
    m_w = windows;
    auto host = [this](QWidget* panel) -> QMdiSubWindow* {
        if (!panel)
            return nullptr;
        // Minimise and maximise icons only, no system menu, a one-pixel
        // border of our own. Every frame is PanelOuterWidth wide, so the
        // stack has one straight right edge: the panel sits at the client's
        // top left at its own size, a narrower panel has its background
        // colour beside it, and a wider one loses the columns past the
        // frame, where it draws nothing.
        auto* sub = new QMdiSubWindow;
        sub->setStyle(PanelFrameStyle::instance());
        const QSize client(PanelOuterWidth - 2 * PanelFrameStyle::Border, panel->height());
        auto* holder = new QWidget;
        holder->setObjectName(panel->objectName() + QStringLiteral("Client"));
        holder->setFixedSize(client);
        holder->setPalette(panel->palette());
        holder->setAutoFillBackground(true);
        const QSize own = panel->size();
        panel->setParent(holder);
        panel->setGeometry(QRect(QPoint(0, 0), own));
        sub->setWidget(holder);
        m_mdi->addSubWindow(sub, Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint);
        sub->setWindowTitle(panel->windowTitle());
        sub->setAttribute(Qt::WA_DeleteOnClose, false);
        sub->hide();
        m_clientSize.insert(sub, client);
        connect(
            sub, &QMdiSubWindow::windowStateChanged, this,
            [this, sub](Qt::WindowStates, Qt::WindowStates now) { panelStateChanged(sub, now); });
        return sub;
    };
    m_subField = host(m_w.fieldWindow);
    m_subSwitchboard = host(m_w.switchboardWindow);
    m_subPlc = host(m_w.plcWindow);
}

QMdiSubWindow* TfrmMain::subWindowOf(QWidget* panel) const {
    if (panel && panel == m_w.fieldWindow)
        return m_subField;
    if (panel && panel == m_w.switchboardWindow)
        return m_subSwitchboard;
    if (panel && panel == m_w.plcWindow)
        return m_subPlc;
    return nullptr;
}

QString TfrmMain::BaseNameOf(const QString& programPath) {
    const QString name = QFileInfo(programPath).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

bool TfrmMain::FindSimulatedPlc(const QString& programDir, QString* whereLooked) {
    const QString name = QStringLiteral("trenvik_softplc");
    const QFileInfo beside(QDir(programDir).filePath(name));
    if (whereLooked)
        *whereLooked = QDir::toNativeSeparators(beside.absolutePath());
    if (beside.isFile() && beside.isExecutable())
        return true;
    return !QStandardPaths::findExecutable(name).isEmpty();
}

void TfrmMain::FormCreate() {
    global::ProgramBaseName = BaseNameOf(QCoreApplication::applicationFilePath());
    if (!ExternalPlc)
        return;
    // The link needs the simulated PLC program; nothing is registered or run
    // here, the user is only told when it cannot be found.
    QString where;
    if (m_linkTexts.needsSimulatedPlc &&
        !FindSimulatedPlc(QCoreApplication::applicationDirPath(), &where))
        platform::messageBoxes().warning(
            QStringLiteral("Error finding the simulated PLC trenvik_softplc in %1 or on the "
                           "PATH\r\rIs the simulated PLC installed?")
                .arg(where));
}

bool TfrmMain::event(QEvent* e) {
    const bool r = QMainWindow::event(e);
    if (e->type() == QEvent::WindowActivate) {
        FormActivate();
    } else if (e->type() == QEvent::Show && global::FirstActivation) {
        // Without a window manager the frame may never be activated; the
        // first showing then stands in for the first activation.
        QTimer::singleShot(0, this, [this] {
            if (global::FirstActivation)
                FormActivate();
        });
    }
    return r;
}

void TfrmMain::FormActivate() {
    ArrangeWindows();
    // Closing the splash re-activates the frame while the first activation
    // is still running: that activation only rearranges.
    if (!global::FirstActivation || m_inFirstActivation)
        return;
    m_inFirstActivation = true;
    if (m_showSplash)
        m_showSplash(this);
    global::FirstActivation = false;
    if (!m_linkTexts.startHint.isEmpty())
        platform::messageBoxes().information(m_linkTexts.startHint);
    Timer1->start();
    if (m_linkTexts.connectAtStart && !ToolBtnConnect->isChecked()) {
        ToolBtnConnect->setChecked(true);
        ToolBtnConnectClick();
    }
    m_inFirstActivation = false;
}

void TfrmMain::setOuterSize(int width, int height) {
    // The frame's outer size includes the window manager's decoration.
    const QRect outer = frameGeometry(), inner = geometry();
    const int extraW = isVisible() ? outer.width() - inner.width() : 0;
    const int extraH = isVisible() ? outer.height() - inner.height() : 0;
    resize(width - extraW, height - extraH);
}

void TfrmMain::ArrangeWindows() {
    int y = 0;
    const std::pair<QToolButton*, QMdiSubWindow*> panels[] = {
        {ToolButton4, m_subField}, {ToolButton5, m_subSwitchboard}, {ToolButton6, m_subPlc}};
    for (const auto& [toggle, sub] : panels) {
        if (!sub)
            continue;
        if (toggle->isChecked()) {
            sub->showNormal();
            // The panel's designed size plus the frame's caption and border.
            sub->setFixedSize(PanelFrameStyle::outerSize(m_clientSize.value(sub)));
            sub->move(0, y);
            sub->show();
            y = sub->y() + sub->height();
        } else {
            sub->hide();
        }
    }
    const QSize stack(800, y < 60 ? 70 : y + 60);
    const QSize extra = PaneExtent ? PaneExtent(stack) : QSize(0, 0);
    setOuterSize(stack.width() + extra.width(), stack.height() + extra.height());
    if (OnArranged)
        OnArranged();
}

void TfrmMain::panelStateChanged(QMdiSubWindow* sub, Qt::WindowStates newState) {
    // A panel has one size only: maximising it (button, caption double-click
    // or menu) puts it, and every other shown panel, back in its stacked place.
    if (!(newState & Qt::WindowMaximized))
        return;
    sub->showNormal();
    ArrangeWindows();
}

void TfrmMain::ToolBtnConnectClick() {
    if (!m_w.link)
        return;
    if (ToolBtnConnect->isChecked()) {
        m_w.link->OpenLink();
        // The PLC tells its state on connecting; only a link that brought
        // none makes the user toggle the PLC's switch so that it does.
        if (global::Connected && !m_w.link->PlcStateKnown() && !m_linkTexts.toggleHint.isEmpty())
            platform::messageBoxes().information(m_linkTexts.toggleHint);
    } else if (platform::messageBoxes().confirm(
                   QStringLiteral("Are you sure you want to disconnect from PLCSIM?"))) {
        m_w.link->CloseLink();
        ProgressBar1->setValue(0);
    }
    ToolBtnConnect->setChecked(global::Connected);
    ToolBtnConnect->repaint();
}

void TfrmMain::showModal(QDialog* d) {
    if (d)
        d->exec();
}

void TfrmMain::ToolButton10Click() {
    showModal(m_w.cabinet);
}
void TfrmMain::ToolButton9Click() {
    showModal(m_w.ioList);
}
void TfrmMain::ToolButton2Click() {
    showModal(m_w.about);
}

void TfrmMain::ScanCycle() {
    // A box shown from inside a tick runs a nested event loop in which the
    // timer keeps firing; such ticks are skipped so no tick ever runs halfway
    // through another.
    if (m_inTick) {
        ++m_skippedTicks;
        return;
    }
    m_inTick = true;
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{m_inTick};

    using namespace global;
    try {
        if (m_w.link)
            m_w.link->ReadOutputs();
        if (!Connected)
            ToolBtnConnect->setChecked(false);
        if (m_w.plc) {
            m_w.plc->SetRunLed(PlcState == plcRun || PlcState == plcRunP ? platform::clLime
                                                                         : platform::clGray);
            m_w.plc->SetStopLed(PlcState == plcStop ? platform::clRed : platform::clGray);
        }
        if (!Connected || PlcState == plcStop) {
            OutputImage.fill(0);
            ShownOutputs.fill(255);
        }
        if (Connected) {
            // With HeartbeatOnActivity the bar holds still while the process
            // image stays as it was, so a plant at rest repaints nothing.
            const bool active =
                !HeartbeatOnActivity || InputImage != m_beatInputs || OutputImage != m_beatOutputs;
            m_beatInputs = InputImage;
            m_beatOutputs = OutputImage;
            if (active) {
                const int next = ProgressBar1->value() + 10;
                ProgressBar1->setValue(next > ProgressBar1->maximum() ? 0 : next);
            }
        } else {
            ProgressBar1->setValue(0);
        }
        // Guard: a link that fails by raising an error instead of returning
        // a status ends the tick here with the link closed.
        if (Connected)
            (void)OutputImage.at(0);
    } catch (const std::exception&) {
        if (m_w.link)
            m_w.link->CloseLink();
        platform::messageBoxes().plain(QStringLiteral("disconnected from PLCSIM"));
        return;
    }

    if (m_w.plc)
        m_w.plc->UpdateLeds();
    // The tap (faults, trace) brackets the plant's step.
    if (m_w.tap)
        m_w.tap->BeforePlant();
    if (m_w.field)
        m_w.field->UpdatePlant();
    if (m_w.switchboard)
        m_w.switchboard->UpdateLamps();
    if (m_w.tap)
        m_w.tap->AfterPlant();
    if (Connected && m_w.link)
        m_w.link->WriteInputs();
}
