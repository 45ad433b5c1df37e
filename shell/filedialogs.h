#pragma once
// File dialogs of a useful size whatever window asks for them (a small
// panel or a full frame), and where exports are suggested: the user's
// documents folder (else the home folder), never the folder the program
// happens to run in.

#include <QSize>
#include <QString>

class QFileDialog;
class QWidget;

namespace trenvik {

// The size a file dialog opens at: UsefulFileDialogSize, or the screen's
// available area when that is smaller.
constexpr QSize UsefulFileDialogSize(900, 560);
void giveUsefulSize(QFileDialog& dialog);

// An existing file to open; empty when cancelled.
QString chooseOpenFile(QWidget* parent, const QString& caption, const QString& folder,
                       const QString& filter);
// A file to write, starting at `suggested` (a full path); empty when cancelled.
QString chooseSaveFile(QWidget* parent, const QString& caption, const QString& suggested,
                       const QString& filter);

// Where an export named `fileName` is suggested: beside the last export
// when there was one, else in the documents or home folder.
QString exportSuggestion(const QString& lastExport, const QString& fileName);

} // namespace trenvik
