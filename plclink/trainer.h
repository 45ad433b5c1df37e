#pragma once
// Program start shared by both trainers: the application title, the windows
// in their fixed creation order (frame, PLC panel, link, switchboard, field,
// About, cabinet, I/O list), and handing them to the frame.

#include "frmmain.h"
#include "linkchoice.h"

#include <QString>
#include <QStringList>
#include <memory>

class S7Engine;
class TfrmPLC;
class TfrmPLCSIMlink;
class TfrmAbout;
class TfrmIOlist;
namespace simtime {
class FrameClock;
}
namespace trace {
class TraceTools;
}

// The simulated PLC inside the trainer (workbench/): the engine behind
// --link=embedded and the PLC's panes in the frame.
class TrainerPlcHost {
public:
    virtual ~TrainerPlcHost() = default;
    virtual std::unique_ptr<S7Engine> createEngine() = 0;
    // After the frame has its panels, before it shows.
    virtual void attach(TfrmMain& frame) = 0;
};

class Trainer {
public:
    // Call after the QApplication exists: gives the application its title,
    // creates the frame (which sets ProgramBaseName and, for an external
    // PLC, checks for the simulated PLC program), the PLC panel and the
    // hidden link window. Without a host, --link=embedded (the default)
    // falls back to the local link to the simulated PLC program.
    explicit Trainer(const QString& applicationTitle, TrainerPlcHost* host = nullptr);
    ~Trainer();

    // Puts the engine the --link option of args asks for behind the link
    // window's control (the constructor does this with the program's
    // arguments) and gives the frame the link's texts. The embedded PLC comes
    // from the host. A Modbus server shows its address in the frame's status
    // line; a malformed option is warned about and the local link stays.
    void ChooseLink(const QStringList& args);

    // The frame's texts and start behaviour for a link: the defaults for
    // the simulated PLC program; none of its hints for the PLC inside the
    // trainer (embeddedHost: a host supplies it); a Modbus server opens at
    // the first activation without a hint box.
    static LinkTexts LinkTextsFor(const LinkChoice& choice, bool embeddedHost = false);

    // After the plant has created its switchboard and field windows.
    void CreateAbout(const QString& plantName);
    // After the plant has created its cabinet: creates the I/O list window,
    // hands everything to the frame and shows it.
    void Finish(QWidget* switchboardWindow, SwitchboardOps* switchboard, QWidget* fieldWindow,
                PlantOps* field, QDialog* cabinet);

    TfrmMain* frmMain() const { return m_main.get(); }
    TfrmPLC* frmPLC() const { return m_plc; }
    TfrmPLCSIMlink* frmPLCSIMlink() const { return m_link.get(); }
    // Whether the PLC runs inside the trainer.
    bool embedded() const { return m_embedded; }
    trace::TraceTools* traceTools() const { return m_trace.get(); }
    // The simulated time and its controls (after Finish); it drives the
    // frame only with the PLC inside the trainer.
    simtime::FrameClock* frameClock() const { return m_clock; }

private:
    TrainerPlcHost* m_host = nullptr;
    bool m_embedded = false;
    std::unique_ptr<TfrmMain> m_main;
    TfrmPLC* m_plc = nullptr;
    std::unique_ptr<TfrmPLCSIMlink> m_link;
    TfrmAbout* m_about = nullptr;
    // The I/O trace and instructor faults (trace/), between the link and the frame.
    std::unique_ptr<trace::TraceTools> m_trace;
    simtime::FrameClock* m_clock = nullptr; // owned by the frame
};
