#pragma once
// The I/O list window: the program's I/O list file, one line per row, in a
// fixed-pitch font; every line is shown whole, scrolling sideways if need be.

#include <QDialog>
#include <QStringList>

class QListWidget;

// Splits text into lines ending in CR LF, a lone CR or a lone LF.
QStringList SplitLines(const QString& text);

class TfrmIOlist : public QDialog {
    Q_OBJECT
public:
    // Loads the list at once, like the window's creation does.
    explicit TfrmIOlist(QWidget* parent = nullptr);

    // Loads ProgramBaseName + ".io" from the first folder that has it: the
    // current folder, the program's folder, the installed data folder.
    // Shows the standard file error when none has it; the list stays empty.
    void FormCreate();
    // The folders looked in, in order.
    static QStringList SearchFolders();

    QListWidget* lstIO = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};
