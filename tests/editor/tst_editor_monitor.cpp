// Monitor inline: the program status beside the lines of the editor, for
// an input on and off; lines a jump skipped told apart; the runs of a
// line that ran more than once; monitoring off while the editor is hidden.

#include "editorrig.h"

using editor::LineStatus;
using editor::SourceTab;
using edrig::Rig;
using softplc::KeySwitch;

namespace {

const char* program = "// inline status\n"        // 1
                      "FUNCTION FC 1 : VOID\n"    // 2
                      "BEGIN\n"                   // 3
                      "      L     MW 20\n"       // 4
                      "      +     1\n"           // 5
                      "      T     MW 20\n"       // 6
                      "END_FUNCTION\n"            // 7
                      "ORGANIZATION_BLOCK OB 1\n" // 8
                      "BEGIN\n"                   // 9
                      "      U     E 0.0\n"       // 10
                      "      =     A 4.0\n"       // 11
                      "      SPB   m1\n"          // 12
                      "      L     7\n"           // 13
                      "m1:   CALL  FC 1\n"        // 14
                      "      CALL  FC 1\n"        // 15
                      "END_ORGANIZATION_BLOCK\n"; // 16

} // namespace

class TestEditorMonitor : public QObject {
    Q_OBJECT
    QTemporaryDir config_;

    static void input(Rig& r, std::uint8_t eb0) {
        const std::uint8_t b[] = {eb0};
        r.m.plc->writeInputs(0, b);
        r.m.step();
        r.ed.refreshMonitor();
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path())); }

    void statusBesideTheLines() {
        Rig r;
        const QString path = r.files.write("m.awl", program);
        QVERIFY(r.load(path, KeySwitch::RunP));
        r.ed.openFile(path);
        QVERIFY(r.show());
        r.ed.setStatusColumns(editor::StatusColumns::Rlo | editor::StatusColumns::Accu1);
        r.ed.monitorAction()->trigger();
        QVERIFY(r.ed.monitoring());
        QVERIFY(r.m.plc->monitor().enabled());

        input(r, 0);
        QVERIFY2(r.ed.statusText(10).startsWith("RLO 0"),
                 qPrintable(r.ed.statusText(10) + " / " + r.ed.message()));
        QCOMPARE(r.ed.statusText(13), QString("RLO 1  ACCU1 7")); // SPB leaves RLO 1
        QCOMPARE(r.ed.statusState(13), LineStatus::Ran);
        QCOMPARE(r.ed.statusText(1), QString()); // a comment has no status
        input(r, 1);
        QVERIFY2(r.ed.statusText(10).startsWith("RLO 1"), qPrintable(r.ed.statusText(10)));
        QVERIFY(r.ed.statusText(11).startsWith("RLO 1"));
        // The jump skips line 13.
        QCOMPARE(r.ed.statusState(13), LineStatus::NotRun);
        QCOMPARE(r.ed.statusText(13), QString("-"));
        // FC 1 ran twice.
        QVERIFY2(r.ed.statusText(6).endsWith("(2 runs)"), qPrintable(r.ed.statusText(6)));
        input(r, 0);
        QVERIFY(r.ed.statusText(10).startsWith("RLO 0"));

        // Hidden: the CPU stops monitoring; shown again: on again.
        r.window.hide();
        QVERIFY(!r.m.plc->monitor().enabled());
        QVERIFY(r.show());
        QVERIFY(r.m.plc->monitor().enabled());
        r.ed.monitorAction()->trigger();
        QVERIFY(!r.m.plc->monitor().enabled());
        QCOMPARE(r.ed.statusText(10), QString());
    }
};

QTEST_MAIN(TestEditorMonitor)
#include "tst_editor_monitor.moc"
