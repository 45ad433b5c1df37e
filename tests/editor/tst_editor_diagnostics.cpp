// Live diagnostics: broken programs show their error at the line and column
// after the pause, with a margin marker, a squiggle, the message under the
// line, a row in the problems list and the tab marked; the delay is fired by
// hand and the worker waited for, never the clock.

#include "editorrig.h"

#include <QTabWidget>
#include <QTreeWidget>

using editor::SourceTab;
using edrig::Rig;

class TestEditorDiagnostics : public QObject {
    Q_OBJECT
    QTemporaryDir config_;

private slots:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path())); }

    void errorsAtTheirPlace_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("message");
        QTest::newRow("bad operand")
            << QByteArray("L ED 0\nT AX 8\n") << 2 << 3 << "'AX 8' is not a valid operand for 'T'";
        QTest::newRow("unknown instruction")
            << QByteArray("// x\n      XYZ   E 0.0\n") << 2 << 7 << "unknown instruction 'XYZ'";
        QTest::newRow("mixed sets")
            << QByteArray("U E 0.0\n= Q 4.0\n") << 2 << 3 << "belongs to the English mnemonics";
        QTest::newRow("unknown symbol")
            << QByteArray("L 1\n      U     \"NOPE\"\n") << 2 << 13 << "unknown symbol \"NOPE\"";
        QTest::newRow("wrong block end")
            << QByteArray("ORGANIZATION_BLOCK OB 1\nBEGIN\n  L 5\nEND_FUNCTION\n") << 4 << 1
            << "expected END_ORGANIZATION_BLOCK, found END_FUNCTION";
        QTest::newRow("constant") << QByteArray("ORGANIZATION_BLOCK OB 1\nBEGIN\n  L "
                                                "16#FFFFFFFFF\nEND_ORGANIZATION_BLOCK\n")
                                  << 3 << 5 << "hexadecimal digits";
        QTest::newRow("block not ended")
            << QByteArray("ORGANIZATION_BLOCK OB 1\nBEGIN\n      U     E 0.0\n") << 4 << 1
            << "expected END_ORGANIZATION_BLOCK";
    }
    void errorsAtTheirPlace() {
        QFETCH(QByteArray, text);
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(QString, message);
        Rig r;
        QVERIFY(r.show());
        SourceTab* t = r.ed.openFile(r.files.write("good.awl", "L 1\nT MW 0\n"));
        QVERIFY(t);
        r.check();
        QVERIFY(!t->hasProblem());

        t->selectAll();
        t->replaceSelectedText(QString::fromUtf8(text));
        // Nothing is checked until the pause is over.
        QVERIFY(r.ed.diagnostics()->timer()->isActive());
        QCOMPARE(r.ed.diagnostics()->timer()->interval(), 300);
        QCoreApplication::processEvents();
        QVERIFY(!t->hasProblem());
        r.check();

        QCOMPARE(t->problemLine(), line);
        // An error on the empty last line has no character to underline.
        QCOMPARE(t->squiggleColumn(), t->lineLength(line - 1) > 0 ? column : 0);
        QCOMPARE(int(t->markersAtLine(line - 1)), 1 << SourceTab::ErrorMarker);
        QVERIFY2(t->annotation(line - 1).contains(message), qPrintable(t->annotation(line - 1)));
        QCOMPARE(r.ed.problemsView()->topLevelItemCount(), 1);
        QTreeWidgetItem* row = r.ed.problemsView()->topLevelItem(0);
        QCOMPARE(row->text(1).toInt(), line);
        QCOMPARE(row->text(2).toInt(), column);
        QVERIFY(r.ed.tabMarked(t));

        // Fixed: everything goes.
        t->undo();
        r.check();
        QVERIFY(!t->hasProblem());
        QCOMPARE(t->squiggleColumn(), 0);
        QCOMPARE(int(t->markersAtLine(line - 1)), 0);
        QVERIFY(t->annotation(line - 1).isEmpty());
        QCOMPARE(r.ed.problemsView()->topLevelItemCount(), 0);
        QVERIFY(!r.ed.tabMarked(t));
    }

    // Every tab is checked; an error marks only its tab, and a click in the
    // problems list goes there.
    void tabsAndProblemsList() {
        Rig r;
        QVERIFY(r.show());
        SourceTab* a = r.ed.openFile(r.files.write("a.awl", "L 1\nT MW 0\n"));
        SourceTab* b = r.ed.openFile(r.files.write("b.awl", "L 1\n\n\nT AX 8\n"));
        r.ed.setCurrentTab(a);
        r.check();
        QVERIFY(!r.ed.tabMarked(a));
        QVERIFY(r.ed.tabMarked(b));
        QCOMPARE(r.ed.problemsView()->topLevelItemCount(), 1);
        QCOMPARE(r.ed.problemsView()->topLevelItem(0)->text(0), QString("b.awl"));
        r.ed.jumpToProblem(0);
        QCOMPARE(r.ed.currentTab(), b);
        int line, index;
        b->getCursorPosition(&line, &index);
        QCOMPARE(line, 3);
        QCOMPARE(index, 2);
    }

    // A check still running when the text changes again is superseded:
    // only the newest text's result is shown.
    void newestCheckWins() {
        Rig r;
        SourceTab* t = r.ed.openFile(r.files.write("p.awl", "L 1\nT AX 8\n"));
        r.ed.diagnostics()->fire(); // the broken text is being checked
        t->setText("L 1\nT MW 0\n");
        r.check();
        QVERIFY(!t->hasProblem());
        QCOMPARE(r.ed.problemsView()->topLevelItemCount(), 0);
    }

    // The symbols beside the program are used as the loader uses them, and
    // the mnemonic set the parse decided colours the file.
    void symbolsAndSet() {
        Rig r;
        r.files.write("s.csv", "START,I 0.0,BOOL,start button\n");
        SourceTab* t = r.ed.openFile(r.files.write("s.awl", "A \"START\"\n= Q 4.0\n"));
        r.check();
        QVERIFY(!t->hasProblem());
        QCOMPARE(t->stlLexer()->mnemonics(), softplc::Mnemonics::English);
        QCOMPARE(r.ed.completion().hint("\"START\""),
                 QString("\"START\"  I 0.0  BOOL\nstart button"));
    }
};

QTEST_MAIN(TestEditorDiagnostics)
#include "tst_editor_diagnostics.moc"
