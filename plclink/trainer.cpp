#include "trainer.h"

#include "about.h"
#include "frameclock.h"
#include "global.h"
#include "iolist.h"
#include "linkchoice.h"
#include "modbusengine.h"
#include "msgbox.h"
#include "plc.h"
#include "plcsimlink.h"
#include "tracetools.h"
#include "widgets.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>

Trainer::Trainer(const QString& applicationTitle, TrainerPlcHost* host) : m_host(host) {
    global::Reset();
    // The title goes to the application name: a display name would be
    // appended to every window caption.
    QCoreApplication::setApplicationName(applicationTitle);
    platform::installFontSubstitutes();
    m_main = std::make_unique<TfrmMain>();
    // The frame's texts follow the chosen link before FormCreate looks for
    // the simulated PLC. A PLC inside the trainer needs no separate program:
    // no search for it, and no hint to start it first.
    QString ignored;
    const auto choice = parseLinkChoice(QCoreApplication::arguments(), &ignored);
    m_main->ExternalPlc = !(m_host && choice && choice->kind == LinkChoice::Kind::Embedded);
    if (choice)
        m_main->SetLinkTexts(LinkTextsFor(*choice, m_host != nullptr));
    m_main->FormCreate();
    m_plc = new TfrmPLC();
    m_link = std::make_unique<TfrmPLCSIMlink>();
    ChooseLink(QCoreApplication::arguments());
}

void Trainer::ChooseLink(const QStringList& args) {
    QString error;
    const auto choice = parseLinkChoice(args, &error);
    if (!choice) {
        platform::messageBoxes().warning(error);
        return;
    }
    m_main->SetLinkTexts(LinkTextsFor(*choice, m_host != nullptr));
    if (choice->kind == LinkChoice::Kind::Embedded && m_host) {
        m_link->S7ProSim1->Disconnect();
        m_link->S7ProSim1->setEngine(m_host->createEngine());
        m_embedded = true;
        m_main->ExternalPlc = false;
        m_main->HeartbeatOnActivity = true;
        return;
    }
    if (choice->kind != LinkChoice::Kind::Modbus) {
        // Our PLC program takes the trainer's I/O list as its symbol table
        // when it has none: the trainer names itself in its Hello.
        if (auto* socket = dynamic_cast<SocketS7Engine*>(&m_link->S7ProSim1->engine())) {
            QByteArray name;
            for (QChar c : global::ProgramBaseName)
                if ((c.isLetterOrNumber() && c.unicode() < 128) || c == u'_' || c == u'-')
                    name += char(c.unicode());
            socket->setTrainerName(name.left(linkproto::MaxTrainerName));
        }
        return;
    }
    auto engine = std::make_unique<ModbusS7Engine>(choice->host, choice->port);
    // Where the masters reach the trainer: the user sees it in the status
    // line, as no box asks for a click.
    auto* label = new QLabel(QStringLiteral("Modbus TCP server on %1").arg(engine->address()));
    label->setObjectName(QStringLiteral("lblLinkAddress"));
    m_main->statusBar()->addWidget(label);
    m_link->S7ProSim1->Disconnect();
    m_link->S7ProSim1->setEngine(std::move(engine));
}

LinkTexts Trainer::LinkTextsFor(const LinkChoice& choice, bool embeddedHost) {
    LinkTexts t;
    if (choice.kind == LinkChoice::Kind::Embedded && embeddedHost) {
        // The PLC runs inside the trainer: there is nothing to start first,
        // and it tells its state itself.
        t.startHint.clear();
        t.toggleHint.clear();
        t.needsSimulatedPlc = false;
    } else if (choice.kind == LinkChoice::Kind::Modbus) {
        // Remote I/O of another PLC, often on a computer nobody sits at: it
        // serves from the start without a box to click, and nothing speaks
        // of the simulated PLC. The masters write the PLC's state.
        t.startHint.clear();
        t.toggleHint.clear();
        t.needsSimulatedPlc = false;
        t.connectAtStart = true;
    }
    return t;
}

Trainer::~Trainer() {
    // The trace completes its file and hands the link back first.
    m_trace.reset();
    // The link closes before the windows it reports to go away.
    m_link.reset();
    m_main.reset();
}

void Trainer::CreateAbout(const QString& plantName) {
    m_about = new TfrmAbout(plantName, m_main.get());
}

void Trainer::Finish(QWidget* switchboardWindow, SwitchboardOps* switchboard, QWidget* fieldWindow,
                     PlantOps* field, QDialog* cabinet) {
    if (cabinet)
        cabinet->setParent(m_main.get(), cabinet->windowFlags());
    auto* ioList = new TfrmIOlist(m_main.get());
    TrainerWindows w;
    w.plcWindow = m_plc;
    w.plc = m_plc;
    w.link = m_link.get();
    w.switchboardWindow = switchboardWindow;
    w.switchboard = switchboard;
    w.fieldWindow = fieldWindow;
    w.field = field;
    w.about = m_about;
    w.cabinet = cabinet;
    w.ioList = ioList;
    // --trace=FILE.vcd and --faults=FILE: the trace and fault layer.
    m_trace = std::make_unique<trace::TraceTools>(m_main.get());
    m_trace->Install(w);
    m_trace->ApplyOptions(trace::TraceOptions::parse(QCoreApplication::arguments()));
    m_main->Attach(w);
    // With the PLC inside the trainer the plant, the PLC and the trace share
    // the simulated clock; over a socket or Modbus the PLC keeps its own.
    m_clock = new simtime::FrameClock(*m_main, m_embedded);
    if (m_embedded)
        m_trace->SetClock([clock = m_clock] { return clock->clock().nowMs(); });
    if (m_embedded)
        m_host->attach(*m_main);
    // A lost link stops the plant before its warning opens: one tick runs
    // with the link closed and the outputs at 0.
    m_link->OnLinkLost = [main = m_main.get()] { main->ScanCycle(); };
    // The frame starts centred on the screen at its designed outer size
    // (with the panes the host opened, if any).
    if (m_embedded)
        m_main->ArrangeWindows();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(0, 0), m_main->size());
        r.moveCenter(screen->availableGeometry().center());
        m_main->move(r.topLeft());
    }
    m_main->show();
}
