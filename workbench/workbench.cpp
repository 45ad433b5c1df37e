#include "workbench.h"

#include "datafolders.h"
#include "exercisespane.h"
#include "frmmain.h"
#include "global.h"
#include "iolist.h"
#include "programloader.h"
#include "programstatuswindow.h"
#include "softplcpanel.h"
#include "vartablewindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QSettings>
#include <QShortcut>

namespace workbench {

namespace {

QSettings trainerSettings() {
    return QSettings(QStringLiteral("trenvik"), global::ProgramBaseName);
}

const QString ProgramKey = QStringLiteral("plc/program");
const QString LayoutKey = QStringLiteral("workbench/state");

softplc::SoftPlc::Options optionsFor(const trenvik::PlcDefaults& d) {
    softplc::SoftPlc::Options o;
    for (const QString& opt : d.plcOptions) {
        const QString clock = QStringLiteral("--clock-memory=");
        if (opt.startsWith(clock))
            o.clockMemoryByte = opt.mid(clock.size()).toInt();
    }
    if (const QString io = Workbench::ioListFile(); !io.isEmpty())
        o.symbolFiles.push_back(QFile::encodeName(io).toStdString());
    return o;
}

} // namespace

Workbench::Workbench(trenvik::PlcDefaults defaults) : defaults_(std::move(defaults)) {}

Workbench::~Workbench() {
    if (frame_)
        frame_->removeEventFilter(this);
}

QString Workbench::ioListFile() {
    const QString name = global::ProgramBaseName + QStringLiteral(".io");
    for (const QString& dir : TfrmIOlist::SearchFolders()) {
        const QFileInfo f(QDir(dir).filePath(name));
        if (f.isFile())
            return f.absoluteFilePath();
    }
    return {};
}

QString Workbench::startProgram() const {
    const QString last = trainerSettings().value(ProgramKey).toString();
    if (!last.isEmpty() && QFileInfo(last).isFile())
        return last;
    const QString samples = trenvik::samplesFolder();
    const QString sample = samples.isEmpty() ? QString() : QDir(samples).filePath(defaults_.sample);
    return QFileInfo(sample).isFile() ? sample : QString();
}

void Workbench::rememberProgram(const QString& path) {
    trainerSettings().setValue(ProgramKey, QFileInfo(path).absoluteFilePath());
}

std::unique_ptr<S7Engine> Workbench::createEngine() {
    if (!plc_) {
        plc_ = std::make_unique<EmbeddedPlc>(optionsFor(defaults_));
        const QString program = startProgram();
        if (!program.isEmpty() && plc_->plc().loadFile(program))
            plc_->plc().setSwitch(softplc::KeySwitch::Run);
    }
    auto engine = std::make_unique<EmbeddedS7Engine>(*plc_);
    engine_ = engine.get();
    engine->OnConnectionChanged = [this](bool on) { showLink(on); };
    return engine;
}

QString Workbench::loadedProgram() const {
    if (!plc_)
        return {};
    const QStringList files = plc_->plc().chosenFiles();
    if (files.size() == 1)
        return files.front();
    return files.isEmpty() ? QString() : QFileInfo(files.front()).absolutePath();
}

softplc::TfrmSoftPlc* Workbench::cpuPanel() const {
    return panes_ ? qobject_cast<softplc::TfrmSoftPlc*>(panes_->content(CpuPane)) : nullptr;
}

void Workbench::showLink(bool connected) {
    connected_ = connected;
    if (!panes_)
        return;
    // Only a panel already made is told; a new one asks at its making.
    auto* dock = panes_->pane(CpuPane);
    if (!dock || !dock->widget())
        return;
    if (auto* panel = cpuPanel())
        panel->ShowLinkText(connected ? QStringLiteral("Link: serving this trainer")
                                      : QStringLiteral("Link: inside this trainer, not connected "
                                                       "(\"connect to the PLC\")"));
}

void Workbench::attach(TfrmMain& frame) {
    if (!plc_)
        return;
    frame_ = &frame;
    frameObject_ = &frame;
    panes_ = std::make_unique<Panes>(frame);
    softplc::SoftPlc& plc = plc_->plc();
    panes_->add(CpuPane, QStringLiteral("CPU"), QStringLiteral("CPU panel"), [this, &plc] {
        auto* panel = new softplc::TfrmSoftPlc(plc);
        // Its buttons open the other panes instead of windows of their own.
        panel->OpenVarTable = [this] { panes_->show(VarTablePane); };
        panel->OpenStatus = [this] { panes_->show(StatusPane); };
        // Its keys act while it has the focus, so the frame's keep theirs.
        for (QShortcut* k : panel->findChildren<QShortcut*>())
            k->setContext(Qt::WidgetWithChildrenShortcut);
        connect(panel->Loader(), &softplc::ProgramLoader::finished, this, [this](bool loaded) {
            if (loaded && plc_)
                rememberProgram(plc_->plc().chosenFile());
        });
        QMetaObject::invokeMethod(
            this, [this] { showLink(connected_); }, Qt::QueuedConnection);
        return panel;
    });
    panes_->add(StatusPane, QStringLiteral("Status"), QStringLiteral("Program status"),
                [&plc] { return new softplc::TfrmProgramStatus(plc); });
    panes_->add(VarTablePane, QStringLiteral("VAT"), QStringLiteral("Variable table"),
                [&plc] { return new softplc::TfrmVarTable(plc); });
    const exercises::Trainer trainer = global::ProgramBaseName == QLatin1String("trenvik_app2")
                                           ? exercises::Trainer::Spraying
                                           : exercises::Trainer::Basic;
    panes_->add(
        ExercisesPane, QStringLiteral("Exercises"), QStringLiteral("Exercises"), [this, trainer] {
            return new exercises::ExercisesPane(trainer, [this] { return loadedProgram(); });
        });
    // The layout of the last run, else the CPU panel open.
    if (!panes_->restore(trainerSettings().value(LayoutKey).toByteArray()))
        panes_->show(CpuPane);
    showLink(connected_);
    frame.installEventFilter(this);
}

void Workbench::saveLayout() {
    if (panes_)
        trainerSettings().setValue(LayoutKey, panes_->save());
}

bool Workbench::eventFilter(QObject* watched, QEvent* event) {
    // Compared as a QObject: the frame may be half destroyed when its last
    // events arrive.
    if (event->type() == QEvent::Close && watched == frameObject_)
        saveLayout();
    return QObject::eventFilter(watched, event);
}

} // namespace workbench
