#pragma once
// The trainer's frame: a multiple-document window with the toolbar, hosting
// the field, switchboard and PLC panels stacked one below the other, and the
// 25 ms timer whose tick (ScanCycle) drives the whole simulation.

#include "global.h"
#include "panels.h"

#include <QHash>
#include <QMainWindow>
#include <QTimer>
#include <functional>

class QDialog;
class QMdiArea;
class QMdiSubWindow;
class HeartbeatBar;
class QToolBar;
class QToolButton;

// The windows the frame drives, created by the program in the fixed order
// and handed over once they all exist.
struct TrainerWindows {
    QWidget* plcWindow = nullptr;
    PlcPanelOps* plc = nullptr;
    PlcLinkOps* link = nullptr;
    QWidget* switchboardWindow = nullptr;
    SwitchboardOps* switchboard = nullptr;
    QWidget* fieldWindow = nullptr;
    PlantOps* field = nullptr;
    QDialog* about = nullptr;
    QDialog* cabinet = nullptr;
    QDialog* ioList = nullptr;
    ScanTapOps* tap = nullptr;
};

// What the frame says about its link and whether it opens the link itself.
// The defaults fit the local link to the simulated PLC; a link to another
// PLC brings its own (an empty text shows no box).
struct LinkTexts {
    // The information box at the first activation.
    QString startHint = QStringLiteral("Run the simulated PLC (trenvik_softplc) first, then press "
                                       "the \"connect to the PLC\" button.");
    // Shown after connecting when the PLC has not told its operating state.
    QString toggleHint = QStringLiteral("Please toggle now the \"run/stop\" selector on the "
                                        "simulated PLC (trenvik_softplc) to detect the current "
                                        "PLC state.");
    // FormCreate warns when trenvik_softplc cannot be found.
    bool needsSimulatedPlc = true;
    // The first activation opens the link as the connect button does.
    bool connectAtStart = false;
};

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // The outer width of every panel frame in the stack.
    static constexpr int PanelOuterWidth = 788;

    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Hands over the other windows (after they are all created).
    void Attach(const TrainerWindows& windows);

    // Before FormCreate: the texts and start behaviour of the chosen link.
    void SetLinkTexts(const LinkTexts& texts) { m_linkTexts = texts; }
    const LinkTexts& linkTexts() const { return m_linkTexts; }

    // Sets ProgramBaseName and checks for the simulated PLC.
    void FormCreate();
    void FormActivate();
    void ArrangeWindows();
    void ToolBtnConnectClick();
    void ToolButton10Click(); // cabinet
    void ToolButton9Click();  // I/O list
    void ToolButton2Click();  // About
    // One simulation cycle (Timer1's tick).
    void ScanCycle();
    void Timer1Timer() { ScanCycle(); }

    // The PLC is a program of its own (the local link, Modbus): the frame
    // looks for the simulated PLC program and tells the user to start it.
    // False when the PLC runs inside the trainer.
    bool ExternalPlc = true;
    // The heartbeat moves only on ticks whose process image differs from
    // the last one (the PLC inside the trainer, whose link cannot stall);
    // otherwise on every tick while the link is open.
    bool HeartbeatOnActivity = false;
    // What the panes docked beside or below the panels add to the frame's
    // size, given the panels' (workbench/); unset, nothing.
    std::function<QSize(QSize panels)> PaneExtent;
    // Called after ArrangeWindows has sized the frame.
    std::function<void()> OnArranged;

    // Replaces the splash shown at the first activation (tests show none).
    void SetSplashFactory(std::function<void(QWidget* owner)> showSplash) {
        m_showSplash = std::move(showSplash);
    }

    QToolBar* ToolBar1 = nullptr;
    QToolButton* ToolBtnConnect = nullptr;
    QWidget* ToolButton3 = nullptr;
    QToolButton* ToolButton4 = nullptr;
    QToolButton* ToolButton5 = nullptr;
    QToolButton* ToolButton6 = nullptr;
    QWidget* ToolButton7 = nullptr;
    QTimer* Timer1 = nullptr;
    QWidget* ToolButton1 = nullptr;
    QToolButton* ToolButton2 = nullptr;
    QWidget* ToolButton8 = nullptr;
    QToolButton* ToolButton9 = nullptr;
    QToolButton* ToolButton10 = nullptr;
    QWidget* ToolButton11 = nullptr;
    HeartbeatBar* ProgressBar1 = nullptr;

    QMdiArea* mdiArea() const { return m_mdi; }
    // The MDI child holding a panel window (null if the panel is not hosted).
    QMdiSubWindow* subWindowOf(QWidget* panel) const;
    // Ticks skipped because an earlier tick was still running (inside a box).
    int skippedTicks() const { return m_skippedTicks; }

    // The program file's name without folder and without a trailing extension.
    static QString BaseNameOf(const QString& programPath);
    // Where the simulated PLC program was looked for, and whether it was found.
    static bool FindSimulatedPlc(const QString& programDir, QString* whereLooked);

protected:
    bool event(QEvent* e) override;

private:
    QToolButton* addButton(int picture, const QString& hint, bool checkable, bool down);
    QWidget* addGap(int width);
    QWidget* addDivider();
    // A panel was maximised: fixed-size panels go back to their place instead.
    void panelStateChanged(QMdiSubWindow* sub, Qt::WindowStates newState);
    void setOuterSize(int width, int height);
    void showModal(QDialog* d);

    QMdiArea* m_mdi = nullptr;
    TrainerWindows m_w;
    QMdiSubWindow* m_subField = nullptr;
    QMdiSubWindow* m_subSwitchboard = nullptr;
    QMdiSubWindow* m_subPlc = nullptr;
    QHash<QMdiSubWindow*, QSize> m_clientSize;
    bool m_inTick = false;
    global::ProcessImage m_beatInputs{}, m_beatOutputs{};
    bool m_inFirstActivation = false;
    LinkTexts m_linkTexts;
    int m_skippedTicks = 0;
    std::function<void(QWidget*)> m_showSplash;
};
