// File dialogs open at a useful size whatever window asks for them, and
// exports are suggested in the user's folders, never in the folder the
// program happens to run in (a build folder, say).

#include "filedialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestFileDialogs : public QObject {
    Q_OBJECT

private slots:
    void usefulSizeWhateverTheParent() {
        QWidget small;
        small.resize(200, 100);
        QFileDialog dialog(&small, QStringLiteral("Export VCD"));
        trenvik::giveUsefulSize(dialog);
        const QSize screen = small.screen()->availableSize();
        QCOMPARE(dialog.size(), trenvik::UsefulFileDialogSize.boundedTo(screen));
        QVERIFY(dialog.width() > small.width() && dialog.height() > small.height());
    }

    void exportsSuggestedInTheUsersFolders() {
        QTemporaryDir build;
        const QString before = QDir::currentPath();
        QDir::setCurrent(build.path());
        const QString first = trenvik::exportSuggestion({}, QStringLiteral("trace.vcd"));
        QDir::setCurrent(before);
        const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString folder = QFileInfo(first).absolutePath();
        QVERIFY2(folder == (QFileInfo(docs).isDir() ? docs : QDir::homePath()), qPrintable(first));
        QVERIFY(!first.startsWith(build.path()));
        QCOMPARE(QFileInfo(first).fileName(), QStringLiteral("trace.vcd"));
        // Then beside the last export.
        const QString last = build.filePath(QStringLiteral("run1.csv"));
        QCOMPARE(trenvik::exportSuggestion(last, QStringLiteral("trace.csv")),
                 build.filePath(QStringLiteral("trace.csv")));
    }
};

QTEST_MAIN(TestFileDialogs)
#include "tst_filedialogs.moc"
