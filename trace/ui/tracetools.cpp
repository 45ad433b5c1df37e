#include "tracetools.h"

#include "faultfile.h"
#include "faultwindow.h"
#include "global.h"
#include "iolist.h"
#include "msgbox.h"
#include "timingdiagram.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QShortcut>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trace {

TraceOptions TraceOptions::parse(const QStringList& arguments) {
    TraceOptions o;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        auto value = [&](const QString& opt, QString* out) {
            if (a.startsWith(opt + QLatin1Char('='))) {
                *out = a.mid(opt.size() + 1);
                return true;
            }
            if (a == opt && i + 1 < arguments.size()) {
                *out = arguments[++i];
                return true;
            }
            return false;
        };
        if (!value(QStringLiteral("--trace"), &o.traceFile))
            value(QStringLiteral("--faults"), &o.faultsFile);
    }
    return o;
}

TraceTools::TraceTools(TfrmMain* frame, QObject* parent) : QObject(parent), m_frame(frame) {
    m_started.start();
    m_clock = [this] { return m_started.elapsed(); };
    m_symbols = LoadProgramSymbols();
    if (m_frame) {
        auto* diagram = new QShortcut(QKeySequence(QStringLiteral("Ctrl+T")), m_frame);
        diagram->setContext(Qt::ApplicationShortcut);
        connect(diagram, &QShortcut::activated, this, [this] { ShowDiagram(); });
        auto* faults = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F")), m_frame);
        faults->setContext(Qt::ApplicationShortcut);
        connect(faults, &QShortcut::activated, this, [this] { ShowFaultWindow(); });
    }
}

TraceTools::~TraceTools() {
    FinishRecording();
    if (global::Link() == this)
        global::SetLink(m_inner);
    delete m_diagram.data();
    delete m_faultWindow.data();
}

QString TraceTools::ProgramSymbolsPath() {
    const QString name = global::ProgramBaseName + QStringLiteral(".io");
    for (const QString& dir : TfrmIOlist::SearchFolders()) {
        const QString path = QDir(dir).filePath(name);
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

IoSymbols TraceTools::LoadProgramSymbols() {
    QFile f(ProgramSymbolsPath());
    if (!f.fileName().isEmpty() && f.open(QIODevice::ReadOnly))
        return IoSymbols::parse(QString::fromUtf8(f.read(MaxFaultFileBytes)));
    return {};
}

QString TraceTools::SameFile(const QString& path, const QStringList& others) {
    const QFileInfo a(path);
    if (!a.exists())
        return {};
    for (const QString& other : others) {
        const QFileInfo b(other);
        if (!other.isEmpty() && b.exists() && a.canonicalFilePath() == b.canonicalFilePath())
            return other;
    }
    return {};
}

void TraceTools::Install(TrainerWindows& w) {
    m_inner = w.link;
    if (m_inner) {
        w.link = this;
        global::SetLink(this);
    }
    w.tap = this;
    if (w.plcWindow) {
        // The PLC panel's context menu opens the diagram and the faults.
        w.plcWindow->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w.plcWindow, &QWidget::customContextMenuRequested, this,
                [this, panel = w.plcWindow](const QPoint& pos) {
                    QMenu menu(panel);
                    menu.addAction(QStringLiteral("Timing diagram\tCtrl+T"), this,
                                   [this] { ShowDiagram(); });
                    menu.addAction(QStringLiteral("Faults...\tCtrl+Shift+F"), this,
                                   [this] { ShowFaultWindow(); });
                    menu.exec(panel->mapToGlobal(pos));
                });
    }
}

void TraceTools::ApplyOptions(const TraceOptions& o) {
    if (!o.faultsFile.isEmpty())
        LoadFaults(o.faultsFile);
    if (!o.traceFile.isEmpty()) {
        QString error;
        // The trace must not overwrite what the trainer reads.
        QStringList inputs{ProgramSymbolsPath()};
        if (!o.faultsFile.isEmpty())
            inputs.prepend(o.faultsFile);
        if (const QString input = SameFile(o.traceFile, inputs); !input.isEmpty()) {
            error = QStringLiteral("The trace file \"%1\" is the trainer's input file \"%2\"; "
                                   "the run is not recorded.")
                        .arg(o.traceFile, input);
            std::fprintf(stderr, "%s\n", qPrintable(error));
            platform::messageBoxes().error(error);
        } else if (StartRecording(o.traceFile, &error)) {
            QuitOnSignals(this, [this] { FinishRecording(); });
        } else {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            platform::messageBoxes().error(error);
        }
    }
}

bool TraceTools::LoadFaults(const QString& path) {
    const FaultFile f = loadFaults(path, m_symbols);
    if (!f.ok()) {
        const QString text = QStringLiteral("The fault file was not loaded; the trainer runs "
                                            "without faults.\n\n") +
                             f.errors.join(QLatin1Char('\n'));
        std::fprintf(stderr, "%s\n", qPrintable(f.errors.join(QLatin1Char('\n'))));
        platform::messageBoxes().error(text);
        m_faults.clear();
        return false;
    }
    m_faults.set(f.faults);
    return true;
}

void TraceTools::BeforePlant() {
    m_tickTime = Now();
    m_asRead = global::OutputImage;
    if (!m_faults.empty())
        global::OutputImage = m_faults.applyOutputs(m_asRead, m_tickTime);
}

void TraceTools::AfterPlant() {
    // The PLC's own outputs again for everything after the plant's step.
    global::OutputImage = m_asRead;
    Sample s;
    s.timeMs = m_tickTime;
    s.inputs = m_faults.empty() ? global::InputImage
                                : m_faults.applyInputs(global::InputImage, m_tickTime);
    s.outputs = m_asRead;
    s.plcState = global::PlcState;
    s.connected = global::Connected;
    m_buffer.record(s);
    if (m_vcd) {
        m_vcd->sample(s);
        if (m_tickTime - m_lastFlush >= 1000) {
            m_file->flush();
            m_lastFlush = m_tickTime;
        }
        checkWritten();
    }
    emit Recorded();
}

void TraceTools::OpenLink() {
    if (m_inner)
        m_inner->OpenLink();
}
void TraceTools::CloseLink() {
    if (m_inner)
        m_inner->CloseLink();
}
void TraceTools::ReadOutputs() {
    if (m_inner)
        m_inner->ReadOutputs();
}
bool TraceTools::PlcStateKnown() const {
    return m_inner && m_inner->PlcStateKnown();
}

void TraceTools::WriteInputs() {
    if (!m_inner)
        return;
    if (m_faults.empty()) {
        m_inner->WriteInputs();
        return;
    }
    // The link sends what the PLC would receive through the faulty wiring;
    // the field's own image comes back afterwards, whatever the link does.
    struct Restore {
        global::ProcessImage field;
        ~Restore() { global::InputImage = field; }
    } restore{global::InputImage};
    global::InputImage = m_faults.applyInputs(restore.field, Now());
    m_inner->WriteInputs();
}

bool TraceTools::StartRecording(const QString& path, QString* error) {
    FinishRecording();
    auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("Cannot write the trace file \"%1\": %2").arg(path, why);
        return false;
    };
    // Opened without blocking: a FIFO nobody reads fails at once (ENXIO)
    // instead of hanging the start. Once open, writes block as usual.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int e = errno;
        return fail(e == ENXIO ? QStringLiteral("it is a FIFO that no program reads")
                               : QString::fromLocal8Bit(std::strerror(e)));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return fail(QStringLiteral("not a file"));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(file->errorString());
    }
    m_file = std::move(file);
    m_tracePath = path;
    m_vcd = std::make_unique<VcdWriter>(m_file.get(), m_symbols);
    m_writeFailed = false;
    // The run is recorded from program start: the images as they are now
    // (all 0 before the first tick), written at once so a file that cannot
    // take them (a full disk, /dev/full) is known before the run.
    Sample s;
    s.timeMs = Now();
    s.inputs = global::InputImage;
    s.outputs = global::OutputImage;
    s.plcState = global::PlcState;
    s.connected = global::Connected;
    m_vcd->sample(s);
    m_file->flush();
    m_lastFlush = s.timeMs;
    if (m_file->error() != QFileDevice::NoError) {
        const QString why = m_file->errorString();
        m_vcd.reset();
        m_file.reset();
        return fail(why);
    }
    return true;
}

void TraceTools::checkWritten() {
    if (!m_file || m_file->error() == QFileDevice::NoError)
        return;
    // Said once; the run goes on without its recording.
    const QString text = QStringLiteral("Cannot write the trace file \"%1\": %2. Recording "
                                        "stopped.")
                             .arg(m_tracePath, m_file->errorString());
    m_vcd.reset();
    m_file.reset();
    m_writeFailed = true;
    std::fprintf(stderr, "%s\n", qPrintable(text));
    platform::messageBoxes().error(text);
}

void TraceTools::FinishRecording() {
    if (!m_vcd)
        return;
    if (!m_vcd->started()) {
        // A run ended before its first tick still leaves a complete dump.
        Sample s;
        s.timeMs = Now();
        s.inputs = global::InputImage;
        s.outputs = global::OutputImage;
        m_vcd->sample(s);
    }
    m_vcd->finish(Now());
    m_file->flush();
    checkWritten();
    if (!m_file)
        return;
    m_file->close();
    m_vcd.reset();
    m_file.reset();
}

TimingDiagram* TraceTools::ShowDiagram() {
    if (!m_diagram) {
        m_diagram = new TimingDiagram(&m_buffer, &m_symbols, &m_faults, m_frame);
        connect(this, &TraceTools::Recorded, m_diagram.data(), &TimingDiagram::Recorded);
    }
    m_diagram->show();
    m_diagram->raise();
    m_diagram->activateWindow();
    return m_diagram;
}

FaultWindow* TraceTools::ShowFaultWindow() {
    if (!m_faultWindow)
        m_faultWindow = new FaultWindow(this, m_frame);
    m_faultWindow->show();
    m_faultWindow->raise();
    m_faultWindow->activateWindow();
    return m_faultWindow;
}

} // namespace trace
