#pragma once
// The simulated PLC's window: the front of a CPU (badge, LEDs SF, DC5V,
// RUN, STOP and the key switch RUN-P / RUN / STOP / MRES) beside the loaded
// program with "Open..." and "Reload", the cycle time, the link, the first
// sixteen input and output bytes, and the diagnostic buffer, newest first.
//
// The window only sends commands to the SoftPlc and shows its snapshot; it
// refreshes from a 250 ms timer and whenever the PLC reports a change, and
// refresh() may be called directly (tests).

#include "colour.h"
#include "softplcmodel.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QListWidget;
class QPainter;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;

namespace editor {
class EditorWindow;
}

namespace softplc {

class ProgramLoader;
class TfrmVarTable;
class TfrmProgramStatus;
class SoftPlcLink;
class SoftPlcEditorHost;

// The CPU's mode selector: a key turned to one of four positions, set by a
// click on a position's label (or anywhere in its sector).
class TModeSwitch : public QWidget {
    Q_OBJECT
public:
    explicit TModeSwitch(QWidget* parent = nullptr);
    KeySwitch Position() const { return m_position; }
    // Shows a position; emits nothing.
    void SetPosition(KeySwitch p);
    // The position a click at this point chooses, if any.
    static std::optional<KeySwitch> PositionAt(QPoint p);
    static QString PositionName(KeySwitch p);

signals:
    void turned(KeySwitch to);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    KeySwitch m_position = KeySwitch::Stop;
};

class TfrmSoftPlc : public QWidget {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 640;
    static constexpr int ClientHeight = 400;

    explicit TfrmSoftPlc(SoftPlc& plc, QWidget* parent = nullptr);
    ~TfrmSoftPlc() override;

    // Tells the window about the link it shows (may be null: no link).
    void setLink(SoftPlcLink* link, const QString& statusWhenDown = {});
    // Shows this text as the link's line instead (a PLC inside a trainer).
    void ShowLinkText(const QString& text);

    // The operator's actions. Opening and reloading read and parse the
    // file on a worker thread (Loader()); the window stays responsive and
    // shows the progress.
    void TurnSwitch(KeySwitch to);
    void OpenClick();
    void ReloadClick();
    // Shows the variable table window (created at the first click).
    void VarTableClick();
    // "Program status..." (Ctrl+T): shows the program status window.
    void StatusClick();
    // "Edit program..." (Ctrl+E): shows the program editor with the
    // program chosen last (or the files given) in its tabs.
    void EditClick(const QStringList& files = {});
    // Shows a source file in the program editor with the cursor on a line
    // (1-based): a double-click on a program error in the diagnostic buffer.
    void EditAt(const QString& file, int line);
    // Loads a file with the mnemonic set remembered for it (or the
    // command line's); `then` runs when the load ends.
    void LoadProgram(const QString& path, std::function<void(bool)> then = {}) {
        LoadProgram(QStringList{path}, std::move(then));
    }
    void LoadProgram(const QStringList& paths, std::function<void(bool)> then = {});
    // The mnemonic set for the next load; a user's choice is remembered
    // for the program chosen and reloads it when loading is allowed.
    void ChooseMnemonics(Mnemonics set);
    Mnemonics ChosenMnemonics() const;
    // Where "Open..." asks for the file; the default is a file dialog.
    // Returns an empty text when the user cancels.
    std::function<QString()> ChooseFile;
    // The sources of a program: one or several files, or a folder (the
    // window's dialog; used when ChooseFile is not set).
    std::function<QStringList()> ChooseFiles;
    // Where the variable table and the program status open; unset, each in
    // a window of its own (made at the first click).
    std::function<void()> OpenVarTable;
    std::function<void()> OpenStatus;

    // Reads the PLC's snapshot and entries and updates what changed.
    void refresh();

signals:
    // The window was closed (the program ends with it).
    void closed();

public:
    // Observation points (tests, screenshots).
    TModeSwitch* ModeSwitch() const { return selMode; }
    QPushButton* OpenButton() const { return btnOpen; }
    QPushButton* ReloadButton() const { return btnReload; }
    QPushButton* VarTableButton() const { return btnVarTable; }
    TfrmVarTable* VarTable() const { return varTable_; }
    QPushButton* StatusButton() const { return btnStatus; }
    TfrmProgramStatus* StatusWindow() const { return frmStatus_; }
    QPushButton* EditButton() const { return btnEdit; }
    editor::EditorWindow* EditorWindow() const { return frmEditor_; }
    QComboBox* MnemonicsBox() const { return cmbMnemonics; }
    QSpinBox* ClockMemoryBox() const { return spnClock; }
    QProgressBar* LoadBar() const { return barLoad; }
    QLabel* LoadHint() const { return labHint; }
    ProgramLoader* Loader() const { return loader_; }
    QListWidget* DiagnosticList() const { return lstDiag; }
    platform::TColor LedColour(const QString& name) const;
    QString ProgramText() const;
    QString CycleText() const;
    QString LinkText() const;
    QString ImageText() const; // "EB ... / AB ..."

protected:
    void paintEvent(QPaintEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    // The refresh timer runs only while the window is shown.
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void setTrainer(bool connected);
    // Moves (and if need be shrinks) a window of the panel's to free room.
    void placeBeside(QWidget* w) const;
    void drawImages(QPainter& p) const;

    SoftPlc& plc_;
    SoftPlcLink* link_ = nullptr;
    QString linkDown_;
    bool trainer_ = false;
    TModeSwitch* selMode;
    QPushButton* btnOpen;
    QPushButton* btnReload;
    QPushButton* btnVarTable;
    TfrmVarTable* varTable_ = nullptr;
    QPushButton* btnStatus;
    TfrmProgramStatus* frmStatus_ = nullptr; // made at the first click
    QPushButton* btnEdit;
    std::unique_ptr<SoftPlcEditorHost> editorHost_;
    editor::EditorWindow* frmEditor_ = nullptr; // made at the first click
    QComboBox* cmbMnemonics;
    QSpinBox* spnClock;
    QComboBox* cmbFamily;
    QProgressBar* barLoad;
    QLabel* labHint;
    ProgramLoader* loader_;
    QLabel* labProgram;
    QLabel* labCycle;
    QLabel* labLink;
    QString linkText_; // labLink's text before eliding
    QListWidget* lstDiag;
    QTimer* tmrRefresh;
    SoftPlc::Snapshot shown_;
    bool shownOnce_ = false;
    QString shownLoading_; // name of the file loading when last shown
    QList<PanelEntry> shownEntries_;
    platform::TColor ledSf_ = 0, ledRun_ = 0, ledStop_ = 0, ledFrce_ = 0;
};

} // namespace softplc
