#pragma once
// The program editor as a window of its own (the simulated PLC's "Edit"):
// the ProgramEditor with its actions in menus, the shortcuts shown there,
// and the window's size and splitter remembered.

#include <QMainWindow>

namespace editor {

class EditorHost;
class ProgramEditor;

class EditorWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit EditorWindow(EditorHost& host, QWidget* parent = nullptr);
    ProgramEditor* editor() const { return editor_; }
    // Remembers the window's size and the splitter's position.
    void saveLayout();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void updateTitle();
    ProgramEditor* editor_;
};

} // namespace editor
