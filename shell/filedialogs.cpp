#include "filedialogs.h"

#include "datafolders.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

namespace trenvik {

void giveUsefulSize(QFileDialog& dialog) {
    QSize size = UsefulFileDialogSize;
    const QWidget* anchor = dialog.parentWidget() ? dialog.parentWidget() : &dialog;
    if (const QScreen* screen =
            anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize());
    dialog.resize(size);
}

namespace {

QString run(QFileDialog& dialog) {
    giveUsefulSize(dialog);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

} // namespace

QString chooseOpenFile(QWidget* parent, const QString& caption, const QString& folder,
                       const QString& filter) {
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    return run(dialog);
}

QString chooseSaveFile(QWidget* parent, const QString& caption, const QString& suggested,
                       const QString& filter) {
    QFileDialog dialog(parent, caption, QFileInfo(suggested).absolutePath(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.selectFile(QFileInfo(suggested).fileName());
    return run(dialog);
}

QString exportSuggestion(const QString& lastExport, const QString& fileName) {
    return QDir(programDialogFolder(lastExport)).filePath(fileName);
}

} // namespace trenvik
