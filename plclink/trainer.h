#pragma once
// Program start shared by both trainers: the application title, the windows
// in their fixed creation order (frame, PLC panel, link, switchboard, field,
// About, cabinet, I/O list), and handing them to the frame.

#include "frmmain.h"
#include "linkchoice.h"

#include <QString>
#include <QStringList>
#include <memory>

class TfrmPLC;
class TfrmPLCSIMlink;
class TfrmAbout;
class TfrmIOlist;
namespace trace {
class TraceTools;
}

class Trainer {
public:
    // Call after the QApplication exists: gives the application its title,
    // creates the frame (which sets ProgramBaseName and checks for the
    // simulated PLC), the PLC panel and the hidden link window.
    explicit Trainer(const QString& applicationTitle);
    ~Trainer();

    // Puts the engine the --link option of args asks for behind the link
    // window's control (the constructor does this with the program's
    // arguments) and gives the frame the link's texts. A Modbus server
    // shows its address in the frame's status line; a malformed option is
    // warned about and the local link stays.
    void ChooseLink(const QStringList& args);

    // The frame's texts and start behaviour for a link: the defaults for
    // the simulated PLC; a Modbus server opens at the first activation
    // without a hint box.
    static LinkTexts LinkTextsFor(const LinkChoice& choice);

    // After the plant has created its switchboard and field windows.
    void CreateAbout(const QString& plantName);
    // After the plant has created its cabinet: creates the I/O list window,
    // hands everything to the frame and shows it.
    void Finish(QWidget* switchboardWindow, SwitchboardOps* switchboard, QWidget* fieldWindow,
                PlantOps* field, QDialog* cabinet);

    TfrmMain* frmMain() const { return m_main.get(); }
    TfrmPLC* frmPLC() const { return m_plc; }
    TfrmPLCSIMlink* frmPLCSIMlink() const { return m_link.get(); }
    trace::TraceTools* traceTools() const { return m_trace.get(); }

private:
    std::unique_ptr<TfrmMain> m_main;
    TfrmPLC* m_plc = nullptr;
    std::unique_ptr<TfrmPLCSIMlink> m_link;
    TfrmAbout* m_about = nullptr;
    // The I/O trace and instructor faults (trace/), between the link and the frame.
    std::unique_ptr<trace::TraceTools> m_trace;
};
