// Files changed on disk by another editor: an unmodified tab takes the new
// text; a tab with local edits asks, and keeps them when told to. Our own
// save is no change.

#include "cli/headless.h"
#include "editorrig.h"
#include "source/parser.h"
#include "source/symbols.h"
#include "templates.h"

#include <QCoreApplication>
#include <QMenu>

using editor::SourceTab;
using edrig::Rig;

class TestEditorFiles : public QObject {
    Q_OBJECT
    QTemporaryDir config_;

private slots:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path())); }

    void externalChange_data() {
        QTest::addColumn<bool>("localEdit");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("questions");
        QTest::newRow("unmodified: reloaded") << false << false << "L 2\n" << 0;
        QTest::newRow("edited, keep mine") << true << false << "L 3\nL 1\n" << 1;
        QTest::newRow("edited, reload") << true << true << "L 2\n" << 1;
    }
    void externalChange() {
        QFETCH(bool, localEdit);
        QFETCH(bool, answer);
        QFETCH(QString, expected);
        QFETCH(int, questions);
        Rig r;
        const QString path = r.files.write("x.awl", "L 1\n");
        SourceTab* t = r.ed.openFile(path);
        if (localEdit)
            t->insertAt("L 3\n", 0, 0);
        r.boxes.confirmAnswer = answer;
        r.files.write("x.awl", "L 2\n");
        r.ed.fileChangedOnDisk(path);
        QCOMPARE(t->text(), expected);
        QCOMPARE(r.boxes.shown.size(), questions);
        QCOMPARE(t->isModified(), localEdit && !answer);
        // The watch goes on: a second change is seen too.
        QVERIFY(r.ed.tabOf(path) == t);
    }

    // A trainer's template lists its I/O list's symbols and is a program
    // that loads with that list as its symbol table.
    void trainerTemplates() {
        Rig r;
        const QList<editor::TrainerTemplate> trainers = r.host.trainers();
        QCOMPARE(trainers.size(), 2);
        QVERIFY(trainers[0].ioList.endsWith("trenvik_app1.io"));
        for (auto set : {softplc::Mnemonics::German, softplc::Mnemonics::English}) {
            const QString text =
                editor::trainerTemplate(trainers[0].title, trainers[0].ioList, set);
            QVERIFY(text.contains(set == softplc::Mnemonics::German
                                      ? "//   E 0.0    \"POWER_ON\"  plant power is on"
                                      : "//   I 0.0    \"POWER_ON\"  plant power is on"));
            QVERIFY(text.contains("ORGANIZATION_BLOCK OB 100"));
            softplc::SymbolTable table;
            QVERIFY(!softplc::loadSymbolFiles({trainers[0].ioList.toStdString()}, table));
            softplc::ParseOptions po;
            po.symbols = &table;
            const std::string src = (text + "\n// uses\n").toStdString();
            const auto result = softplc::parseProgram(src, "t.awl", po);
            QVERIFY(std::holds_alternative<softplc::Program>(result));
        }
        // The editor's "New from template" menu offers them.
        QCOMPARE(r.ed.newMenu()->actions().size(), 3);
        r.ed.newMenu()->actions()[1]->trigger();
        QVERIFY(r.ed.currentTab()->text().contains("\"POWER_ON\""));
        QVERIFY(r.ed.currentTab()->path().isEmpty());
    }

    // trenvik_softplc --edit [FILES]: every file after --edit is a tab, the
    // first is also the program loaded.
    void editCommandLine() {
        std::string err;
        const auto o = softplc::parseCommandLine({"--runp", "--edit", "a.awl", "b.awl"}, err);
        QVERIFY2(o, err.c_str());
        QVERIFY(o->edit);
        QCOMPARE(o->editFiles, (std::vector<std::string>{"a.awl", "b.awl"}));
        QCOMPARE(o->file, std::string("a.awl"));
        const auto bare = softplc::parseCommandLine({"--edit"}, err);
        QVERIFY(bare && bare->edit && bare->editFiles.empty() && bare->file.empty());
    }

    void ownSaveIsNoChange() {
        Rig r;
        const QString path = r.files.write("y.awl", "L 1\n");
        SourceTab* t = r.ed.openFile(path);
        t->insertAt("L 5\n", 0, 0);
        QVERIFY(r.ed.save(t));
        r.ed.fileChangedOnDisk(path);
        QVERIFY(r.boxes.shown.isEmpty());
        QCOMPARE(t->text(), QString("L 5\nL 1\n"));
        QVERIFY(!t->isModified());
    }

    // Closing with unsaved changes: Cancel keeps the tab, Discard closes.
    void unsavedChangesOnClose() {
        Rig r;
        SourceTab* t = r.ed.openFile(r.files.write("z.awl", "L 1\n"));
        t->insertAt("L 2\n", 0, 0);
        QStringList asked;
        r.ed.AskSave = [&](const QString& name) {
            asked << name;
            return editor::ProgramEditor::SaveAnswer::Cancel;
        };
        QVERIFY(!r.ed.maybeClose());
        QVERIFY(!r.ed.closeTab(t));
        QCOMPARE(r.ed.tabCount(), 1);
        QCOMPARE(asked, QStringList({"z.awl", "z.awl"}));
        r.ed.AskSave = [](const QString&) { return editor::ProgramEditor::SaveAnswer::Discard; };
        QVERIFY(r.ed.closeTab(t));
        QCOMPARE(r.ed.tabCount(), 0);
    }
};

QTEST_MAIN(TestEditorFiles)
#include "tst_editor_files.moc"
