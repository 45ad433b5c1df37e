#pragma once
// The program editor: one tab per source file of the program, highlighting,
// live diagnostics with a problems list, completion and symbol hints,
// download into the CPU and the program status beside the lines. A
// self-contained widget: a host docks it (a trainer's workbench) or wraps
// it in a window (EditorWindow, the simulated PLC's "Edit"); all it needs of
// the host is an EditorHost.
//
//   editor::ProgramEditor* e = new editor::ProgramEditor(host, parent);
//   e->openFile("prog.awl");
//   dock->setWidget(e);                 // its toolbar comes along
//   menu->addActions(e->fileActions());  // or the actions in the host's menus

#include "completion.h"
#include "diagnostics.h"
#include "editorhost.h"
#include "inlinestatus.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class QTreeWidget;

namespace editor {

class SourceTab;

class ProgramEditor : public QWidget {
    Q_OBJECT
public:
    explicit ProgramEditor(EditorHost& host, QWidget* parent = nullptr);
    ~ProgramEditor() override;

    // --- tabs and files
    // Opens the file in a tab (or shows its tab); nullptr and a message box
    // when it cannot be read.
    SourceTab* openFile(const QString& path);
    // A new untitled tab with this text.
    SourceTab* newProgram(const QString& text = {});
    int tabCount() const;
    SourceTab* tab(int i) const;
    SourceTab* currentTab() const;
    SourceTab* tabOf(const QString& path) const;
    void setCurrentTab(SourceTab* t);
    bool save(SourceTab* t);
    bool saveAs(SourceTab* t);
    bool saveAll();
    // Closes a tab, asking about unsaved changes; false when the user cancels.
    bool closeTab(SourceTab* t);
    // Asks about every modified tab; false when the user cancels (close the
    // window only on true).
    bool maybeClose();
    bool anyModified() const;
    // A file changed on disk: an unmodified tab reloads, a modified one asks.
    void fileChangedOnDisk(const QString& path);

    // --- the host's hooks for dialogs (tests replace them)
    std::function<QStringList()> ChooseOpenFiles;                    // empty: cancelled
    std::function<QString(const QString& suggested)> ChooseSaveFile; // empty: cancelled
    enum class SaveAnswer { Save, Discard, Cancel };
    std::function<SaveAnswer(const QString& name)> AskSave;
    std::function<int(int current, int max)> AskLine; // 0: cancelled

    // --- diagnostics
    DiagnosticsRunner* diagnostics() const { return runner_; }
    QTreeWidget* problemsView() const { return problems_; }
    // Whether the tab is marked as holding an error.
    bool tabMarked(SourceTab* t) const;
    void jumpToProblem(int row);

    // --- download and monitor
    // Saves all tabs and loads the current tab's program into the CPU.
    void download();
    bool monitoring() const;
    void setMonitoring(bool on);
    // Reads the CPU's latest monitored cycle into the status margin.
    void refreshMonitor();
    unsigned statusColumns() const { return columns_; }
    void setStatusColumns(unsigned c);
    // The status margin's text of a line (1-based) of the current tab.
    QString statusText(int line) const;
    LineStatus::State statusState(int line) const;

    // --- what hosts put in menus and toolbars
    QList<QAction*> fileActions() const;
    QList<QAction*> editActions() const;
    QList<QAction*> viewActions() const;
    QList<QAction*> plcActions() const;
    QMenu* recentMenu() const { return mnuRecent_; }
    QMenu* newMenu() const { return mnuNew_; }
    QToolBar* toolBar() const { return toolBar_; }
    QSplitter* splitter() const { return splitter_; }
    QAction* downloadAction() const { return actDownload_; }
    QAction* monitorAction() const { return actMonitor_; }

    // The line under the toolbar: what the last download or check said.
    QString message() const;
    const CompletionModel& completion() const { return completion_; }

    // Find bar.
    void showFind(bool replace);
    bool findNext(const QString& text, bool forward = true);
    int replaceAll(const QString& text, const QString& with);
    void goToLine(int line);

signals:
    // The set of tabs or a tab's name or modified state changed.
    void titleChanged();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void makeActions();
    void makeTemplatesMenu();
    SourceTab* addTab(SourceTab* t);
    void updateTabTitle(SourceTab* t);
    void edited(SourceTab* t);
    QList<CheckSource> collectSources() const;
    void showResult(const CheckResult& r);
    void say(const QString& text, bool error = false);
    void doDownload(const QString& path);
    void watchVisibleLines();
    void clearStatusMargin(SourceTab* t);
    void addRecent(const QString& path);
    void fillRecent();
    void hover(SourceTab* t, int position);
    void applyColumns();

    EditorHost& host_;
    QToolBar* toolBar_;
    QSplitter* splitter_;
    QTabWidget* tabs_;
    QTreeWidget* problems_;
    QLabel* labMessage_;
    QWidget* findBar_;
    QLineEdit* edtFind_;
    QLineEdit* edtReplace_;
    QWidget* replaceRow_;
    DiagnosticsRunner* runner_;
    QFileSystemWatcher* watcher_;
    QTimer* tmrMonitor_;
    CompletionModel completion_;
    QList<QPointer<SourceTab>> checkedTabs_; // the tabs of the check in progress, by source index
    QList<SourceTab*> marked_;

    QAction *actNew_, *actOpen_, *actSave_, *actSaveAs_, *actSaveAll_, *actClose_;
    QAction *actUndo_, *actRedo_, *actFind_, *actReplace_, *actGoto_, *actComment_;
    QAction *actIndent_, *actUnindent_, *actZoomIn_, *actZoomOut_, *actZoomReset_;
    QAction *actDownload_, *actMonitor_, *actHex_;
    QList<QAction*> columnActions_;
    QMenu* mnuRecent_;
    QMenu* mnuNew_;
    unsigned columns_ =
        StatusColumns::Rlo | StatusColumns::Sta | StatusColumns::Accu1 | StatusColumns::Operand;
    std::shared_ptr<const softplc::CycleSnapshot> shownSnap_;
    QString shownFile_;
    std::pair<int, int> watched_{0, 0};
    bool downloading_ = false;
};

} // namespace editor
