#include "windowed.h"

#include "datafolders.h"
#include "msgbox.h"
#include "panelsettings.h"
#include "softplclink.h"
#include "softplcmodel.h"
#include "softplcpanel.h"
#include "vartablewindow.h"
#include "widgets.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace softplc {

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char c = 1;
    (void)!::write(signalPipe[1], &c, 1);
}

// SIGINT, SIGTERM and SIGHUP end the event loop, so the link is closed and
// its socket removed as when the window is closed.
void quitOnSignals(QObject* parent) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    auto* n = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, parent);
    QObject::connect(n, &QSocketNotifier::activated, parent, [] {
        char c;
        (void)!::read(signalPipe[0], &c, 1);
        QCoreApplication::quit();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(s, &sa, nullptr);
}

// Where the window was last, if that is still on a screen; otherwise
// beside where a trainer frame started with it opens.
void placeWindow(QWidget& w) {
    const QSize outer = w.frameGeometry().size().expandedTo(w.size() + QSize(2, 30));
    if (const auto at = storedPanelPosition()) {
        for (const QScreen* s : QGuiApplication::screens())
            if (s->availableGeometry().contains(QRect(*at, QSize(40, 40)))) {
                w.move(*at);
                return;
            }
    }
    if (const QScreen* s = QGuiApplication::primaryScreen())
        w.move(panelPlacement(s->availableGeometry(), outer));
}

} // namespace

int runWindowed(const HeadlessOptions& o, int& argc, char** argv) {
    QApplication app(argc, argv);
    platform::installFontSubstitutes();
    quitOnSignals(&app);

    SteadyClock clock;
    SoftPlc::Options opt;
    opt.minCycleUs = o.minCycleMs * 1000;
    opt.cycleLimitUs = o.cycleLimitMs * 1000;
    opt.clockMemoryByte = o.clockMemoryByte;
    opt.cpuFamily = o.cpuFamily;
    opt.forces = o.forces;
    opt.parse.mnemonics = o.mnemonics;
    opt.parse.extended = o.extended;
    opt.symbolFiles = o.symbolFiles;
    SoftPlc plc(clock, opt);
    plc.start();

    SoftPlcLink link(plc);
    const bool linked = link.listen();
    TfrmSoftPlc window(plc);
    window.setLink(&link, linked ? QString() : link.errorString());
    placeWindow(window);
    // Closing the panel ends the program with every window it opened (the
    // program status, the variable table), and the link with it: the
    // trainer then sees the link lost.
    QObject::connect(&window, &TfrmSoftPlc::closed, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    window.show();

    // A program without a symbol table of its own takes the I/O list of the
    // trainer it serves (installed beside the trainers), as the trainer
    // names itself on connecting; a loaded program is read again with it
    // unless the CPU is in RUN (then at the next load).
    QObject::connect(
        &link, &SoftPlcLink::trainerNamed, &window,
        [&plc, &window](const QString& name) {
            if (!plc.options().symbolFiles.empty())
                return;
            const QString io = trainerIoList(name, trenvik::dataFolders());
            if (io.isEmpty())
                return;
            plc.addSymbolFile(QFile::encodeName(io).toStdString());
            plc.addEntry(PanelEntry::Info,
                         QStringLiteral("symbols: the I/O list of %1 (%2)").arg(name, io));
            if (plc.mode() != Mode::Run && !plc.chosenFile().isEmpty())
                window.ReloadClick();
        },
        Qt::QueuedConnection);

    // The key is turned once the program given is loaded (or refused), as
    // a user would: the window is up and responsive meanwhile.
    const auto turnKey = [&window, start = o.start](bool) {
        if (start == HeadlessOptions::Start::Run)
            window.TurnSwitch(KeySwitch::Run);
        else if (start == HeadlessOptions::Start::RunP)
            window.TurnSwitch(KeySwitch::RunP);
    };
    // The variable table is opened once the program (and its symbols) is
    // there, so its symbolic rows resolve.
    const auto openTable = [&window, table = QString::fromLocal8Bit(o.varTable.c_str())] {
        if (table.isEmpty())
            return;
        window.VarTableClick();
        window.VarTable()->OpenFile(table);
    };
    QStringList sources;
    for (const std::string& f : o.files.empty() && !o.file.empty() ? std::vector{o.file} : o.files)
        sources << QString::fromLocal8Bit(f.c_str());
    if (!sources.isEmpty())
        window.LoadProgram(sources, [turnKey, openTable](bool ok) {
            turnKey(ok);
            openTable();
        });
    else {
        turnKey(false);
        openTable();
    }
    if (o.edit) {
        QStringList files;
        for (const std::string& f : o.editFiles)
            files << QString::fromLocal8Bit(f.c_str());
        window.EditClick(files);
    }
    if (!linked) {
        plc.addEntry(PanelEntry::Error,
                     QStringLiteral("link not available: %1").arg(link.errorString()));
        QTimer::singleShot(0, &window, [&] {
            platform::messageBoxes().warning(
                QStringLiteral("The trainers cannot reach this PLC:\r%1").arg(link.errorString()));
        });
    }
    const int status = app.exec();
    storePanelPosition(window.pos()); // also when a signal ended the run
    link.close();
    plc.stop();
    return status;
}

} // namespace softplc
