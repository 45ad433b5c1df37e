#include "editorwindow.h"

#include "programeditor.h"
#include "sourcetab.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QSettings>
#include <QSplitter>

namespace editor {

EditorWindow::EditorWindow(EditorHost& host, QWidget* parent) : QMainWindow(parent, Qt::Window) {
    editor_ = new ProgramEditor(host, this);
    setCentralWidget(editor_);
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    const QList<QAction*> fa = editor_->fileActions();
    file->addAction(fa[0]);
    file->addMenu(editor_->newMenu());
    file->addAction(fa[1]);
    file->addMenu(editor_->recentMenu());
    file->addSeparator();
    for (int i = 2; i < fa.size(); ++i)
        file->addAction(fa[i]);
    menuBar()->addMenu(QStringLiteral("&Edit"))->addActions(editor_->editActions());
    menuBar()->addMenu(QStringLiteral("&View"))->addActions(editor_->viewActions());
    QMenu* plc = menuBar()->addMenu(QStringLiteral("&PLC"));
    const QList<QAction*> pa = editor_->plcActions();
    plc->addAction(pa[0]);
    plc->addAction(pa[1]);
    plc->addSeparator();
    for (int i = 2; i < pa.size(); ++i)
        plc->addAction(pa[i]);
    // The shortcuts work anywhere in the window, not only in the text.
    for (QAction* a : editor_->actions())
        a->setShortcutContext(Qt::WindowShortcut);

    QSettings s(QStringLiteral("trenvik"), QStringLiteral("editor"));
    resize(s.value(QStringLiteral("size"), QSize(900, 680)).toSize());
    const QByteArray split = s.value(QStringLiteral("splitter")).toByteArray();
    if (split.isEmpty() || !editor_->splitter()->restoreState(split))
        editor_->splitter()->setSizes({520, 110});
    connect(editor_, &ProgramEditor::titleChanged, this, &EditorWindow::updateTitle);
    updateTitle();
}

void EditorWindow::updateTitle() {
    SourceTab* t = editor_->currentTab();
    setWindowTitle(t ? QStringLiteral("%1%2 - Program editor")
                           .arg(t->title(), t->isModified() ? QStringLiteral("*") : QString())
                     : QStringLiteral("Program editor"));
}

void EditorWindow::closeEvent(QCloseEvent* e) {
    if (!editor_->maybeClose()) {
        e->ignore();
        return;
    }
    saveLayout();
    e->accept();
}

void EditorWindow::saveLayout() {
    QSettings s(QStringLiteral("trenvik"), QStringLiteral("editor"));
    s.setValue(QStringLiteral("size"), size());
    s.setValue(QStringLiteral("splitter"), editor_->splitter()->saveState());
}

} // namespace editor
