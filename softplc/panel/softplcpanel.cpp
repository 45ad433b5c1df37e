#include "softplcpanel.h"

#include "canvas.h"
#include "datafolders.h"
#include "editorwindow.h"
#include "filedialogs.h"
#include "msgbox.h"
#include "panelsettings.h"
#include "programeditor.h"
#include "programloader.h"
#include "programstatuswindow.h"
#include "softplceditorhost.h"
#include "softplclink.h"
#include "templates.h"
#include "vartablewindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QTimer>
#include <QUrl>
#include <cmath>

using platform::TColor;

namespace softplc {

namespace {

constexpr TColor FaceColour = platform::rgb(0, 64, 64);
constexpr TColor LedOff = platform::rgb(72, 84, 84);
constexpr TColor LedYellow = platform::rgb(255, 210, 0);
constexpr TColor TextDark = platform::rgb(0, 0, 0);
constexpr TColor TextError = platform::rgb(176, 0, 0);
constexpr TColor TextState = platform::rgb(0, 0, 128);
constexpr TColor TextInfo = platform::rgb(64, 64, 64);

const QRect FaceRect(6, 6, 166, 388);
const QRect BadgeRect(16, 18, 86, 19);
// LED squares and their names, top to bottom.
constexpr int LedLeft = 20, LedTop = 70, LedStep = 19, LedSize = 11;
const char* const LedNames[] = {"SF", "DC5V", "FRCE", "RUN", "STOP"};
constexpr int LedCount = 5;
const QRect SwitchRect(14, 176, 150, 118);
const QRect ClockRect(16, 318, 146, 22);  // clock memory, under its caption
const QRect FamilyRect(16, 344, 146, 22); // CPU family, under the clock memory
// The bytes the trainer exchanges, as columns of eight LEDs (bit 0 on top).
const QRect IoRect(186, 88, 446, 82);
constexpr int IoColumn = 13, IoLedW = 8, IoLedH = 5, IoLedStep = 6;

// The key switch: the knob's centre and the positions' labels.
constexpr QPointF KnobCentre(44, 59);
constexpr double KnobRadius = 27;
const QRect LabelRects[4] = {QRect(86, 4, 60, 20), QRect(86, 32, 60, 20), QRect(86, 64, 60, 20),
                             QRect(86, 94, 60, 20)};

QRect ledRect(int i) {
    return QRect(LedLeft, LedTop + i * LedStep, LedSize, LedSize);
}

// A shape of the classic class library: black outline, filled inside.
void drawShape(QPainter& p, const QRect& r, TColor fill) {
    p.fillRect(r, platform::toQColor(platform::clBlack));
    p.fillRect(r.adjusted(1, 1, -1, -1), platform::toQColor(fill));
}

QString msNumber(std::int64_t us) {
    return QString::number(double(us) / 1000.0, 'f', 3);
}

QString msText(std::int64_t us) {
    return msNumber(us) + QStringLiteral(" ms");
}

QString hexRow(const SoftPlc::LinkImage& img) {
    QStringList out;
    for (std::uint8_t b : img)
        out << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return out.join(QLatin1Char(' '));
}

} // namespace

// ----- the key switch -----------------------------------------------------

TModeSwitch::TModeSwitch(QWidget* parent) : QWidget(parent) {
    setFixedSize(SwitchRect.size());
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Mode selector: click a position"));
}

QString TModeSwitch::PositionName(KeySwitch p) {
    switch (p) {
    case KeySwitch::RunP:
        return QStringLiteral("RUN-P");
    case KeySwitch::Run:
        return QStringLiteral("RUN");
    case KeySwitch::Stop:
        return QStringLiteral("STOP");
    case KeySwitch::MRes:
        break;
    }
    return QStringLiteral("MRES");
}

void TModeSwitch::SetPosition(KeySwitch p) {
    if (p == m_position)
        return;
    m_position = p;
    update();
}

std::optional<KeySwitch> TModeSwitch::PositionAt(QPoint p) {
    for (int i = 0; i < 4; ++i)
        if (LabelRects[i].adjusted(-4, -3, 4, 3).contains(p))
            return KeySwitch(i);
    // On the knob: the position whose label lies nearest in angle.
    const QPointF d = QPointF(p) - KnobCentre;
    if (std::hypot(d.x(), d.y()) > KnobRadius + 6 || d.x() <= 0)
        return std::nullopt;
    const double a = std::atan2(d.y(), d.x());
    int best = 0;
    double bestDiff = 1e9;
    for (int i = 0; i < 4; ++i) {
        const QPointF c = QPointF(LabelRects[i].left(), LabelRects[i].center().y()) - KnobCentre;
        const double diff = std::abs(std::atan2(c.y(), c.x()) - a);
        if (diff < bestDiff) {
            bestDiff = diff;
            best = i;
        }
    }
    return KeySwitch(best);
}

void TModeSwitch::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    if (auto pos = PositionAt(e->position().toPoint()))
        emit turned(*pos);
}

void TModeSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Recessed plate.
    p.setPen(QPen(QColor(0, 32, 32), 1));
    p.setBrush(QColor(0, 52, 52));
    p.drawRoundedRect(QRectF(0.5, 0.5, width() - 1, height() - 1), 6, 6);

    // Ticks from the rim towards each label, the chosen one lit.
    p.setFont(platform::pixelFont(QStringLiteral("Arial"), 11, true));
    for (int i = 0; i < 4; ++i) {
        const QRect r = LabelRects[i];
        const QPointF target(r.left() - 2, r.center().y() + 0.5);
        const QPointF dir = (target - KnobCentre) /
                            std::hypot((target - KnobCentre).x(), (target - KnobCentre).y());
        const bool on = int(m_position) == i;
        p.setPen(QPen(on ? QColor(255, 255, 255) : QColor(0, 150, 150), on ? 2.0 : 1.2));
        p.drawLine(KnobCentre + dir * (KnobRadius + 3), KnobCentre + dir * (KnobRadius + 9));
        p.setPen(on ? QColor(255, 255, 255) : QColor(120, 190, 190));
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, PositionName(KeySwitch(i)));
    }

    // The knob: a dark disc with a bevelled rim.
    QRadialGradient rim(KnobCentre - QPointF(8, 8), KnobRadius * 1.6);
    rim.setColorAt(0, QColor(110, 110, 110));
    rim.setColorAt(1, QColor(20, 20, 20));
    p.setPen(QPen(QColor(0, 0, 0), 1.5));
    p.setBrush(rim);
    p.drawEllipse(KnobCentre, KnobRadius, KnobRadius);
    p.setBrush(QColor(38, 38, 38));
    p.setPen(Qt::NoPen);
    p.drawEllipse(KnobCentre, KnobRadius - 6, KnobRadius - 6);

    // The key, turned towards the chosen label.
    const QRect r = LabelRects[int(m_position)];
    const QPointF target(r.left(), r.center().y() + 0.5);
    const double angle = std::atan2(target.y() - KnobCentre.y(), target.x() - KnobCentre.x());
    p.save();
    p.translate(KnobCentre);
    p.rotate(angle * 180.0 / M_PI);
    QLinearGradient key(0, -5, 0, 5);
    key.setColorAt(0, QColor(235, 235, 225));
    key.setColorAt(1, QColor(150, 150, 140));
    p.setBrush(key);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.drawRoundedRect(QRectF(-KnobRadius + 8, -4.5, 2 * KnobRadius - 12, 9), 3, 3);
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(QPointF(KnobRadius - 9, 0), 2, 2); // pointer mark
    p.restore();
}

// ----- the window ---------------------------------------------------------

TfrmSoftPlc::TfrmSoftPlc(SoftPlc& plc, QWidget* parent) : QWidget(parent), plc_(plc) {
    setWindowTitle(QStringLiteral("Trenvik simulated PLC"));
    setFixedSize(ClientWidth, ClientHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, platform::toQColor(platform::clSilver));
    setPalette(pal);
    const QFont normal = platform::pixelFont(QStringLiteral("Arial"), 12);
    const QFont bold = platform::pixelFont(QStringLiteral("Arial"), 12, true);
    setFont(normal);

    selMode = new TModeSwitch(this);
    selMode->move(SwitchRect.topLeft());
    selMode->SetPosition(plc_.switchPosition());
    connect(selMode, &TModeSwitch::turned, this, &TfrmSoftPlc::TurnSwitch);

    // The CPU property "clock memory", set like the key: in STOP or RUN-P.
    spnClock = new QSpinBox(this);
    spnClock->setGeometry(ClockRect);
    spnClock->setRange(-1, Cpu::MarkerBytes - 1);
    spnClock->setSpecialValueText(QStringLiteral("off"));
    spnClock->setPrefix(QStringLiteral("MB "));
    spnClock->setKeyboardTracking(false);
    spnClock->setValue(plc_.clockMemoryByte());
    spnClock->setToolTip(QStringLiteral(
        "Clock memory: a marker byte whose bits blink at 10, 5, 2.5, 2, 1.25, 1, 0.625 and "
        "0.5 Hz (bit 0 to bit 7)"));
    connect(spnClock, &QSpinBox::valueChanged, this, [this](int n) {
        plc_.setClockMemoryByte(n);
        refresh();
    });

    // The CPU property "CPU family", set like the clock memory.
    cmbFamily = new QComboBox(this);
    cmbFamily->setGeometry(FamilyRect);
    cmbFamily->addItem(QStringLiteral("CPU S7-300"), 300);
    cmbFamily->addItem(QStringLiteral("CPU S7-400"), 400);
    cmbFamily->setCurrentIndex(plc_.cpuFamily() == 400 ? 1 : 0);
    cmbFamily->setToolTip(QStringLiteral(
        "CPU family: an S7-300 has two accumulators, an S7-400 four (ENT, LEAVE) and loads "
        "and transfers every bit of the status word"));
    connect(cmbFamily, &QComboBox::currentIndexChanged, this, [this](int i) {
        plc_.setCpuFamily(cmbFamily->itemData(i).toInt());
        refresh();
    });

    auto label = [&](int x, int y, int w, int h, const QFont& f) {
        auto* l = new QLabel(this);
        l->setGeometry(x, y, w, h);
        l->setFont(f);
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    const int x = 186, w = ClientWidth - x - 8;
    auto* caption = label(x, 10, 60, 22, bold);
    caption->setText(QStringLiteral("Program:"));
    labProgram = label(x + 62, 10, 140, 22, bold);
    cmbMnemonics = new QComboBox(this);
    cmbMnemonics->addItem(QStringLiteral("Mnemonics: auto"), int(Mnemonics::Auto));
    cmbMnemonics->addItem(QStringLiteral("Mnemonics: DE"), int(Mnemonics::German));
    cmbMnemonics->addItem(QStringLiteral("Mnemonics: EN"), int(Mnemonics::English));
    cmbMnemonics->setGeometry(ClientWidth - 8 - 2 * 76 - 6 - 6 - 122, 8, 122, 26);
    cmbMnemonics->setToolTip(
        QStringLiteral("The program's mnemonics: German (U, E, A, ...) or English (A, I, Q, "
                       "...), or found from the text. Remembered for each program file."));
    cmbMnemonics->setCurrentIndex(cmbMnemonics->findData(int(plc_.options().parse.mnemonics)));
    connect(cmbMnemonics, &QComboBox::activated, this,
            [this](int i) { ChooseMnemonics(Mnemonics(cmbMnemonics->itemData(i).toInt())); });
    btnOpen = new QPushButton(QStringLiteral("Open..."), this);
    btnOpen->setGeometry(ClientWidth - 8 - 2 * 76 - 6, 8, 76, 26);
    btnReload = new QPushButton(QStringLiteral("Reload"), this);
    btnReload->setGeometry(ClientWidth - 8 - 76, 8, 76, 26);
    connect(btnOpen, &QPushButton::clicked, this, &TfrmSoftPlc::OpenClick);
    connect(btnReload, &QPushButton::clicked, this, &TfrmSoftPlc::ReloadClick);
    // The right column under "Open..." and "Reload": the program status
    // (Ctrl+M, "monitor") and the variable table (Ctrl+T).
    const int columnX = ClientWidth - 8 - 2 * 76 - 6, columnW = 2 * 76 + 6;
    btnStatus = new QPushButton(QStringLiteral("Program status..."), this);
    btnStatus->setGeometry(columnX, 37, columnW, 24);
    btnStatus->setToolTip(
        QStringLiteral("Show the program with the result of every line (Ctrl+M)"));
    connect(btnStatus, &QPushButton::clicked, this, &TfrmSoftPlc::StatusClick);
    auto* statusKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_M), this);
    connect(statusKey, &QShortcut::activated, this, &TfrmSoftPlc::StatusClick);
    btnVarTable = new QPushButton(QStringLiteral("Variable table..."), this);
    btnVarTable->setGeometry(columnX, 62, columnW, 24);
    btnVarTable->setToolTip(QStringLiteral("Watch, modify and force addresses (Ctrl+T)"));
    connect(btnVarTable, &QPushButton::clicked, this, &TfrmSoftPlc::VarTableClick);
    auto* varTableKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_T), this);
    connect(varTableKey, &QShortcut::activated, this, &TfrmSoftPlc::VarTableClick);
    // The program editor (Ctrl+E), at the foot of the CPU's front.
    btnEdit = new QPushButton(QStringLiteral("Edit program..."), this);
    btnEdit->setGeometry(FamilyRect.translated(0, FamilyRect.height() + 4));
    btnEdit->setToolTip(
        QStringLiteral("Write, check and download the program, and watch it run (Ctrl+E)"));
    connect(btnEdit, &QPushButton::clicked, this, [this] { EditClick(); });
    auto* editKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_E), this);
    connect(editKey, &QShortcut::activated, this, [this] { EditClick(); });

    labCycle = label(x, 40, columnX - x - 6, 18, normal);
    labLink = label(x, 65, columnX - x - 6, 18, normal);
    labLink->setTextFormat(Qt::PlainText);

    auto* diagCaption = label(x, IoRect.bottom() + 8, w, 18, bold);
    diagCaption->setText(QStringLiteral("Diagnostic buffer (newest first)"));
    // Right of the caption: why "Open..." is disabled (RUN), or the
    // progress of a load (never both: RUN allows no loading).
    labHint = label(x + 176, IoRect.bottom() + 8, w - 176, 18, normal);
    labHint->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labHint->setText(QStringLiteral("To load, turn the key to STOP or RUN-P"));
    labHint->setPalette([&] {
        QPalette p = labHint->palette();
        p.setColor(QPalette::WindowText, platform::toQColor(TextState));
        return p;
    }());
    labHint->hide();
    barLoad = new QProgressBar(this);
    barLoad->setGeometry(x + w - 180, IoRect.bottom() + 9, 180, 16);
    barLoad->setRange(0, 100);
    barLoad->setFormat(QStringLiteral("loading %p %"));
    barLoad->hide();
    loader_ = new ProgramLoader(plc_, this);
    connect(loader_, &ProgramLoader::progress, barLoad, &QProgressBar::setValue);
    connect(loader_, &ProgramLoader::started, this, [this] {
        barLoad->setValue(0);
        refresh();
    });
    connect(loader_, &ProgramLoader::finished, this, &TfrmSoftPlc::refresh);
    lstDiag = new QListWidget(this);
    lstDiag->setGeometry(x, IoRect.bottom() + 28, w, ClientHeight - IoRect.bottom() - 28 - 8);
    lstDiag->setFont(platform::pixelFont(QStringLiteral("Arial"), 12));
    lstDiag->setSelectionMode(QAbstractItemView::NoSelection);
    lstDiag->setFocusPolicy(Qt::NoFocus);
    lstDiag->setWordWrap(true);
    // A program error's line opens its source at that line.
    connect(lstDiag, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        const QString file = item->data(Qt::UserRole).toString();
        if (!file.isEmpty())
            EditAt(file, item->data(Qt::UserRole + 1).toInt());
    });

    ChooseFiles = [this] {
        // Starts in the last program's folder, else the user's documents;
        // the installed sample programs are one click away in the side bar.
        // One or several sources, or with "Whole folder" every source of
        // the folder shown.
        QFileDialog dlg(
            this, QStringLiteral("Open an STL program"),
            trenvik::programDialogFolder(plc_.chosenFile()),
            QStringLiteral("STL sources (*.awl *.db *.udt *.src *.stl *.txt);;All files (*)"));
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setFileMode(QFileDialog::ExistingFiles);
        trenvik::giveUsefulSize(dlg); // not the panel's size
        if (const QString samples = trenvik::samplesFolder(); !samples.isEmpty())
            dlg.setSidebarUrls(dlg.sidebarUrls() << QUrl::fromLocalFile(samples));
        QStringList folder;
        if (auto* grid = qobject_cast<QGridLayout*>(dlg.layout())) {
            auto* whole = new QPushButton(QStringLiteral("Whole folder"), &dlg);
            whole->setToolTip(
                QStringLiteral("Load every source of the folder shown as one program"));
            connect(whole, &QPushButton::clicked, &dlg, [&dlg, &folder] {
                folder = {dlg.directory().absolutePath()};
                static_cast<QDialog&>(dlg).done(QDialog::Accepted);
            });
            grid->addWidget(whole, grid->rowCount(), 0, 1, -1, Qt::AlignLeft);
        }
        if (dlg.exec() != QDialog::Accepted)
            return QStringList();
        return folder.isEmpty() ? dlg.selectedFiles() : folder;
    };

    connect(&plc_, &SoftPlc::changed, this, &TfrmSoftPlc::refresh, Qt::QueuedConnection);
    tmrRefresh = new QTimer(this);
    tmrRefresh->setInterval(250);
    connect(tmrRefresh, &QTimer::timeout, this, &TfrmSoftPlc::refresh);
    setLink(nullptr);
    refresh();
}

TfrmSoftPlc::~TfrmSoftPlc() {
    // The loader's workers post to this window's PLC: end them first.
    delete loader_;
    delete frmStatus_;
    delete frmEditor_; // before the host it calls
}

void TfrmSoftPlc::StatusClick() {
    if (OpenStatus) {
        OpenStatus();
        return;
    }
    if (!frmStatus_) {
        frmStatus_ = new TfrmProgramStatus(plc_);
        placeBeside(frmStatus_);
    }
    frmStatus_->show();
    frmStatus_->raise();
    frmStatus_->activateWindow();
    frmStatus_->refreshStatus();
}

void TfrmSoftPlc::placeBeside(QWidget* w) const {
    // Neither over the trainer (centred on the screen) nor over this panel
    // or the other window, and never past the screen's edges.
    const QScreen* s = screen();
    if (!s)
        return;
    const QRect area = s->availableGeometry();
    QList<QRect> taken{trainerFrameOn(area), frameGeometry()};
    for (const QWidget* other :
         {static_cast<const QWidget*>(varTable_), static_cast<const QWidget*>(frmStatus_)})
        if (other && other != w && other->isVisible())
            taken.append(other->frameGeometry());
    // The decoration the window manager adds, as this panel has it.
    const QSize decoration = (frameGeometry().size() - size()).expandedTo(QSize(2, 30));
    const QRect r = windowPlacement(area, w->size() + decoration, taken);
    w->resize(r.size() - decoration);
    w->move(r.topLeft());
}

void TfrmSoftPlc::closeEvent(QCloseEvent* e) {
    // The program ends with this window: the editor's changes first.
    if (frmEditor_ && frmEditor_->isVisible()) {
        if (!frmEditor_->editor()->maybeClose()) {
            e->ignore();
            return;
        }
        frmEditor_->saveLayout();
        frmEditor_->hide();
    }
    storePanelPosition(pos());
    QWidget::closeEvent(e);
    if (!e->isAccepted())
        return;
    // The panel's windows go with it.
    if (varTable_)
        varTable_->close();
    if (frmStatus_)
        frmStatus_->close();
    emit closed();
}

void TfrmSoftPlc::showEvent(QShowEvent* e) {
    tmrRefresh->start();
    refresh();
    QWidget::showEvent(e);
}

void TfrmSoftPlc::hideEvent(QHideEvent* e) {
    tmrRefresh->stop();
    QWidget::hideEvent(e);
}

void TfrmSoftPlc::ShowLinkText(const QString& text) {
    if (link_)
        disconnect(link_, nullptr, this, nullptr);
    link_ = nullptr;
    linkText_ = text;
    labLink->setToolTip(linkText_);
    labLink->setText(
        labLink->fontMetrics().elidedText(linkText_, Qt::ElideMiddle, labLink->width()));
}

void TfrmSoftPlc::setLink(SoftPlcLink* link, const QString& statusWhenDown) {
    if (link_)
        disconnect(link_, nullptr, this, nullptr);
    link_ = link;
    linkDown_ = statusWhenDown;
    trainer_ = false;
    if (link_) {
        connect(link_, &SoftPlcLink::trainerChanged, this, &TfrmSoftPlc::setTrainer,
                Qt::QueuedConnection);
        trainer_ = link_->hasTrainer();
    }
    setTrainer(trainer_);
}

void TfrmSoftPlc::setTrainer(bool connected) {
    trainer_ = connected;
    if (!link_ || !link_->isListening())
        labLink->setText(QStringLiteral("Link: not available") +
                         (linkDown_.isEmpty() ? QString() : QStringLiteral(": ") + linkDown_));
    else if (trainer_)
        labLink->setText(QStringLiteral("Link: serving a trainer"));
    else
        labLink->setText(
            QStringLiteral("Link: waiting for a trainer (%1)").arg(link_->socketPath()));
    // The full text (with the socket path) as the tooltip; the line shows
    // what fits beside the buttons.
    linkText_ = labLink->text();
    labLink->setToolTip(linkText_);
    labLink->setText(
        labLink->fontMetrics().elidedText(linkText_, Qt::ElideMiddle, labLink->width()));
}

void TfrmSoftPlc::TurnSwitch(KeySwitch to) {
    plc_.setSwitch(to);
    selMode->SetPosition(plc_.switchPosition());
    refresh();
}

void TfrmSoftPlc::VarTableClick() {
    if (OpenVarTable) {
        OpenVarTable();
        return;
    }
    if (!varTable_) {
        varTable_ = new TfrmVarTable(plc_, this);
        placeBeside(varTable_);
    }
    varTable_->show();
    varTable_->raise();
    varTable_->activateWindow();
}

void TfrmSoftPlc::EditClick(const QStringList& files) {
    if (!frmEditor_) {
        editorHost_ = std::make_unique<SoftPlcEditorHost>(plc_, *this);
        frmEditor_ = new editor::EditorWindow(*editorHost_, this);
    }
    editor::ProgramEditor* e = frmEditor_->editor();
    for (const QString& f : files)
        e->openFile(f);
    if (files.isEmpty() && e->tabCount() == 0) {
        if (!plc_.chosenFile().isEmpty())
            e->openFile(plc_.chosenFile());
        else
            e->newProgram(editor::emptyTemplate());
    }
    frmEditor_->show();
    frmEditor_->raise();
    frmEditor_->activateWindow();
}

void TfrmSoftPlc::EditAt(const QString& file, int line) {
    EditClick({file});
    editor::ProgramEditor* e = frmEditor_->editor();
    if (e->currentTab() && e->currentTab() == e->tabOf(file))
        e->goToLine(line);
}

void TfrmSoftPlc::OpenClick() {
    QStringList paths;
    if (ChooseFile) {
        if (const QString path = ChooseFile(); !path.isEmpty())
            paths << path;
    } else if (ChooseFiles) {
        paths = ChooseFiles();
    }
    if (paths.isEmpty())
        return;
    LoadProgram(paths);
}

void TfrmSoftPlc::ReloadClick() {
    if (plc_.chosenFile().isEmpty()) {
        plc_.reload(); // says that no file was chosen yet
        refresh();
        return;
    }
    // A program is loaded only in STOP or RUN-P: in RUN the key turns on
    // the user's word.
    if (plc_.snapshot().mode == Mode::Run) {
        if (!platform::messageBoxes().confirm(
                QStringLiteral("The CPU is in RUN: a program can be loaded only in STOP or RUN-P.\r"
                               "Turn the key to RUN-P and reload the program?")))
            return;
        TurnSwitch(KeySwitch::RunP);
    }
    LoadProgram(plc_.chosenFiles());
}

void TfrmSoftPlc::LoadProgram(const QStringList& paths, std::function<void(bool)> then) {
    const Mnemonics set = storedMnemonics(paths.value(0)).value_or(ChosenMnemonics());
    cmbMnemonics->setCurrentIndex(cmbMnemonics->findData(int(set)));
    ParseOptions opts = plc_.options().parse;
    opts.mnemonics = set;
    loader_->load(paths, opts, std::move(then));
}

void TfrmSoftPlc::ChooseMnemonics(Mnemonics set) {
    cmbMnemonics->setCurrentIndex(cmbMnemonics->findData(int(set)));
    const QString path = plc_.chosenFile();
    if (path.isEmpty())
        return;
    storeMnemonics(path, set);
    if (plc_.snapshot().mode != Mode::Run)
        LoadProgram(plc_.chosenFiles());
}

Mnemonics TfrmSoftPlc::ChosenMnemonics() const {
    return Mnemonics(cmbMnemonics->currentData().toInt());
}

void TfrmSoftPlc::refresh() {
    const SoftPlc::Snapshot s = plc_.snapshot();

    const bool running = s.mode != Mode::Stop;
    const TColor sf = s.fault ? platform::clRed : LedOff;
    const TColor run = running ? platform::clLime : LedOff;
    const TColor stop = running ? LedOff : LedYellow;
    const TColor frce = s.forcing ? LedYellow : LedOff;
    if (sf != ledSf_ || run != ledRun_ || stop != ledStop_ || frce != ledFrce_ || !shownOnce_) {
        ledSf_ = sf;
        ledRun_ = run;
        ledStop_ = stop;
        ledFrce_ = frce;
        update(QRect(LedLeft - 1, LedTop - 1, LedSize + 2, LedCount * LedStep));
    }

    // Loading is possible in STOP and RUN-P only, as on the CPU.
    const bool canLoad = s.mode != Mode::Run;
    btnOpen->setEnabled(canLoad);
    spnClock->setEnabled(canLoad);
    cmbFamily->setEnabled(canLoad);
    // In RUN, Reload asks to turn the key to RUN-P first.
    btnReload->setEnabled(!plc_.chosenFile().isEmpty());
    const QString keyHint = QStringLiteral("To load a program, turn the key to STOP or RUN-P");
    btnOpen->setToolTip(canLoad ? QStringLiteral("Load an STL program: one or several sources "
                                                 "(.awl) or a folder of them")
                                : keyHint);
    btnReload->setToolTip(
        plc_.chosenFiles().join(QLatin1Char('\n')) +
        (canLoad ? QString()
                 : QStringLiteral("\nIn RUN: turns the key to RUN-P first, if you agree")));
    labHint->setVisible(!canLoad);
    const bool loading = loader_->busy();
    barLoad->setVisible(loading);
    if (loading)
        barLoad->setValue(loader_->percent());

    const QString loadingName = QFileInfo(loader_->loadingFile()).fileName();
    if (!shownOnce_ || s.programFile != shown_.programFile || s.hasProgram != shown_.hasProgram ||
        loadingName != shownLoading_) {
        const QString name = loading        ? QStringLiteral("loading %1").arg(loadingName)
                             : s.hasProgram ? QFileInfo(s.programFile).fileName()
                                            : QStringLiteral("(none)");
        shownLoading_ = loadingName;
        labProgram->setText(
            labProgram->fontMetrics().elidedText(name, Qt::ElideMiddle, labProgram->width()));
        labProgram->setToolTip(loading ? loader_->loadingFile() : s.programFile);
        setWindowTitle(s.hasProgram ? QStringLiteral("Trenvik simulated PLC - %1").arg(name)
                                    : QStringLiteral("Trenvik simulated PLC"));
    }
    const QString cycle =
        s.stats.cycles == 0
            ? QStringLiteral("Cycle time: no cycle yet (minimum %1)")
                  .arg(msText(plc_.options().minCycleUs))
            : QStringLiteral("Cycle time: last %1  min %2  max %3 ms")
                  .arg(msNumber(s.stats.lastUs), msNumber(s.stats.minUs), msNumber(s.stats.maxUs));
    if (labCycle->text() != cycle)
        labCycle->setText(cycle);
    if (!shownOnce_ || s.inputs != shown_.inputs || s.outputs != shown_.outputs)
        update(IoRect);

    const QList<PanelEntry> entries = plc_.entries();
    const bool same = entries.size() == shownEntries_.size() &&
                      (entries.isEmpty() || (entries.first().text == shownEntries_.first().text &&
                                             entries.first().time == shownEntries_.first().time &&
                                             entries.last().text == shownEntries_.last().text));
    if (!same) {
        lstDiag->clear();
        for (const PanelEntry& e : entries) {
            auto* item = new QListWidgetItem(e.time.toString(QStringLiteral("HH:mm:ss.zzz")) +
                                                 QStringLiteral("  ") + e.text,
                                             lstDiag);
            item->setForeground(platform::toQColor(e.kind == PanelEntry::Error   ? TextError
                                                   : e.kind == PanelEntry::State ? TextState
                                                                                 : TextInfo));
            if (!e.file.isEmpty()) {
                item->setData(Qt::UserRole, e.file);
                item->setData(Qt::UserRole + 1, e.line);
                item->setToolTip(QStringLiteral("Double-click to edit %1 at line %2")
                                     .arg(QFileInfo(e.file).fileName())
                                     .arg(e.line));
            }
        }
        shownEntries_ = entries;
    }
    shown_ = s;
    shownOnce_ = true;
}

TColor TfrmSoftPlc::LedColour(const QString& name) const {
    if (name == QLatin1String("SF"))
        return ledSf_;
    if (name == QLatin1String("RUN"))
        return ledRun_;
    if (name == QLatin1String("STOP"))
        return ledStop_;
    if (name == QLatin1String("FRCE"))
        return ledFrce_;
    if (name == QLatin1String("DC5V"))
        return platform::clLime;
    return LedOff;
}

QString TfrmSoftPlc::ProgramText() const {
    return labProgram->text();
}
QString TfrmSoftPlc::CycleText() const {
    return labCycle->text();
}
QString TfrmSoftPlc::LinkText() const {
    return linkText_;
}
QString TfrmSoftPlc::ImageText() const {
    return QStringLiteral("EB0..15  ") + hexRow(shown_.inputs) + QStringLiteral("\nAB0..15  ") +
           hexRow(shown_.outputs);
}

void TfrmSoftPlc::drawImages(QPainter& p) const {
    // A sunken dark panel like the CPU face, two groups of sixteen columns.
    p.fillRect(IoRect, platform::toQColor(platform::clGray));
    p.fillRect(IoRect.adjusted(1, 1, 0, 0), platform::toQColor(platform::clWhite));
    p.fillRect(IoRect.adjusted(1, 1, -1, -1), platform::toQColor(FaceColour));
    const QFont caption = platform::pixelFont(QStringLiteral("Arial"), 11, true);
    const QFont small = platform::pixelFont(QStringLiteral("Arial"), 9);
    for (int g = 0; g < 2; ++g) {
        const SoftPlc::LinkImage& img = g == 0 ? shown_.inputs : shown_.outputs;
        const int left = IoRect.left() + 10 + g * (16 * IoColumn + 16);
        p.setFont(caption);
        p.setPen(QColor(150, 210, 210));
        p.drawText(
            QRect(left, IoRect.top() + 4, 16 * IoColumn, 13), Qt::AlignLeft | Qt::AlignVCenter,
            g == 0 ? QStringLiteral("EB 0..15  inputs") : QStringLiteral("AB 0..15  outputs"));
        p.setFont(small);
        p.setPen(platform::toQColor(platform::clTeal));
        for (int n = 0; n < SoftPlc::LinkBytes; ++n) {
            const int x = left + n * IoColumn;
            p.drawText(QRect(x - 2, IoRect.top() + 18, IoColumn, 10), Qt::AlignCenter,
                       QString::number(n));
            for (int b = 0; b < 8; ++b) {
                const QRect led(x, IoRect.top() + 30 + b * IoLedStep, IoLedW, IoLedH);
                drawShape(p, led, (img[std::size_t(n)] >> b) & 1 ? platform::clLime : LedOff);
            }
        }
    }
}

void TfrmSoftPlc::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.setClipRegion(e->region());
    p.fillRect(rect(), platform::toQColor(platform::clSilver));

    // The CPU face.
    drawShape(p, FaceRect, FaceColour);

    // The badge, raised, in teal.
    p.fillRect(BadgeRect, platform::toQColor(platform::clTeal));
    p.setPen(platform::toQColor(platform::clWhite));
    p.drawLine(BadgeRect.topLeft(), BadgeRect.topRight() - QPoint(1, 0));
    p.drawLine(BadgeRect.topLeft(), BadgeRect.bottomLeft() - QPoint(0, 1));
    p.setPen(platform::toQColor(platform::clGray));
    p.drawLine(BadgeRect.bottomLeft(), BadgeRect.bottomRight());
    p.drawLine(BadgeRect.topRight(), BadgeRect.bottomRight());
    p.setPen(platform::toQColor(platform::clWhite));
    p.setFont(platform::pixelFont(QStringLiteral("Arial"), 12, true));
    p.drawText(BadgeRect, Qt::AlignCenter, QStringLiteral("TRENVIK"));
    p.setFont(platform::pixelFont(QStringLiteral("Arial"), 11));
    p.setPen(QColor(150, 210, 210));
    p.drawText(QRect(16, 42, 150, 14), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("CPU  simulated PLC"));

    // The labels on the face repaint it behind them whenever their text
    // changes (the cycle time, a few times a second): the LEDs and the I/O
    // images, the costly parts, are drawn only when they are in the region.
    const QRect dirty = e->rect();

    // Status LEDs with their names.
    const TColor leds[LedCount] = {ledSf_, platform::clLime, ledFrce_, ledRun_, ledStop_};
    p.setFont(platform::pixelFont(QStringLiteral("Arial"), 11));
    const QRect ledArea(LedLeft - 1, LedTop - 2, LedSize + 70, LedCount * LedStep + 4);
    for (int i = 0; i < LedCount && dirty.intersects(ledArea); ++i) {
        drawShape(p, ledRect(i), leds[i]);
        p.setPen(platform::toQColor(platform::clWhite));
        p.drawText(QRect(LedLeft + LedSize + 8, LedTop + i * LedStep - 2, 60, LedSize + 4),
                   Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(LedNames[i]));
    }

    if (dirty.intersects(IoRect))
        drawImages(p);

    p.setFont(platform::pixelFont(QStringLiteral("Arial"), 11));
    p.setPen(QColor(150, 210, 210));
    p.drawText(QRect(ClockRect.left(), ClockRect.top() - 17, ClockRect.width(), 14),
               Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Clock memory"));

    // Slot lines at the foot of the face, like a module's ventilation.
    p.setPen(QColor(0, 40, 40));
    for (int y = 352; y < 384; y += 7)
        p.drawLine(22, y, 156, y);
    p.setPen(QColor(0, 96, 96));
    for (int y = 353; y < 385; y += 7)
        p.drawLine(22, y, 156, y);
}

} // namespace softplc
