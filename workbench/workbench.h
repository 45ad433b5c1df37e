#pragma once
// One workbench per trainee: the trainer runs the simulated PLC inside
// itself (EmbeddedPlc) and shows the PLC's windows as panes of its frame:
// the CPU panel, the program status and the variable table, and the
// exercises with "Check my program" on the program the PLC has loaded.
//
//   workbench::Workbench bench({"basic_trainer.awl", {"--clock-memory=100"}});
//   Trainer trainer(title, &bench);   // --link=embedded (the default) uses it
//
// The PLC gets the trainer's I/O list as its symbol table. At the first
// start it loads the trainer's sample program and goes to RUN; afterwards
// it loads the program loaded last in this trainer (remembered per trainer
// in the user's settings, organisation "trenvik", application the
// trainer's program name, as is the panes' layout).

#include "embeddedplc.h"
#include "panes.h"
#include "plclauncher.h"
#include "trainer.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

namespace softplc {
class TfrmSoftPlc;
class TfrmProgramStatus;
class TfrmVarTable;
} // namespace softplc

namespace workbench {

class Workbench : public QObject, public TrainerPlcHost {
    Q_OBJECT
public:
    // The pane ids, in toolbar order.
    static inline const QString CpuPane = QStringLiteral("cpu");
    static inline const QString StatusPane = QStringLiteral("status");
    static inline const QString VarTablePane = QStringLiteral("vartable");
    static inline const QString ExercisesPane = QStringLiteral("exercises");

    explicit Workbench(trenvik::PlcDefaults defaults);
    ~Workbench() override;

    std::unique_ptr<S7Engine> createEngine() override;
    void attach(TfrmMain& frame) override;

    // Null until createEngine.
    EmbeddedPlc* plc() const { return plc_.get(); }
    Panes* panes() const { return panes_.get(); }
    softplc::TfrmSoftPlc* cpuPanel() const;
    // The program loaded at start: the remembered one if it still exists,
    // else the sample (empty when neither is found).
    QString startProgram() const;
    // The trainer's I/O list file, if found.
    static QString ioListFile();
    // What "Check my program" checks: the file the PLC loaded, or the
    // folder of a program loaded from several files; empty when none.
    QString loadedProgram() const;
    // Saves the panes' layout (the frame's closing does this too).
    void saveLayout();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rememberProgram(const QString& path);
    void showLink(bool connected);

    trenvik::PlcDefaults defaults_;
    std::unique_ptr<EmbeddedPlc> plc_;
    EmbeddedS7Engine* engine_ = nullptr; // owned by the link's control
    QPointer<TfrmMain> frame_;
    const QObject* frameObject_ = nullptr;
    std::unique_ptr<Panes> panes_;
    bool connected_ = false;
};

} // namespace workbench
