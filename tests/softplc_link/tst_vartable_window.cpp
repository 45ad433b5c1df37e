// The variable table window, opened from the CPU panel and shown: rows
// added by typing, live values, modify, force (row marked, FRCE lit),
// stop forcing, row errors, and the table file through the window. The
// CPU is stepped by hand and the refresh slot called directly.

#include "msgbox.h"
#include "softplcpanel.h"
#include "softplcrig.h"
#include "vartablewindow.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace softplc;
using plcrig::Files;
using plcrig::ManualPlc;

namespace {

constexpr platform::TColor Off = platform::rgb(72, 84, 84);
constexpr platform::TColor Yellow = platform::rgb(255, 210, 0);
using W = TfrmVarTable;

QString cell(const W& w, int row, int column) {
    return w.Grid()->item(row, column)->text();
}

// Selects one row, or none (-1), as a click on the row header would.
void pick(W& w, int row) {
    w.Grid()->clearSelection();
    if (row >= 0)
        w.Grid()->selectRow(row);
}

} // namespace

class TestVarTableWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path())); }
    void watchModifyForceAndStop();
    void tableFileThroughTheWindow();

private:
    QTemporaryDir config_;
};

void TestVarTableWindow::watchModifyForceAndStop() {
    Files files;
    ManualPlc m;
    // AB 0 echoes EB 0; MW 0 counts cycles.
    QVERIFY(m.plc->loadFile(files.write("p.awl", "L EB 0\nT AB 0\nL MW 0\n+ 1\nT MW 0\n")));
    TfrmSoftPlc panel(*m.plc);
    panel.show();
    panel.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    panel.TurnSwitch(KeySwitch::Run);
    m.step();
    QTest::keyClick(&panel, Qt::Key_T, Qt::ControlModifier);
    W* w = panel.VarTable();
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowExposed(w));

    // Typing an address into the empty last line adds a row.
    QTableWidget* g = w->Grid();
    QCOMPARE(g->rowCount(), 1);
    g->item(0, W::ColAddress)->setText("mw20");
    QCOMPARE(int(w->Rows().size()), 1);
    QCOMPARE(g->rowCount(), 2);
    QCOMPARE(cell(*w, 0, W::ColAddress), QString("MW 20"));
    QCOMPARE(cell(*w, 0, W::ColFormat), QString("HEX"));
    g->item(0, W::ColFormat)->setText("dec");
    g->item(0, W::ColModify)->setText("42");
    w->AddRow({"E 0.1", VarFormat::Auto, "TRUE", "forced below"});
    w->AddRow({"AB 0", VarFormat::Hex, "", ""});
    w->AddRow({"MW 0", VarFormat::Dec, "", ""});
    w->AddRow({"XW 1", VarFormat::Auto, "", ""});
    QApplication::processEvents();
    w->RefreshValues();
    QCOMPARE(cell(*w, 0, W::ColValue), QString("0"));
    QCOMPARE(cell(*w, 3, W::ColValue), QString("1"));
    QVERIFY(w->RowError(4).contains("is not an address"));
    QCOMPARE(g->item(4, W::ColAddress)->foreground().color(), QColor(176, 0, 0));

    // Modify the selected row: written once at the next checkpoint.
    pick(*w, 0);
    QTest::mouseClick(w->ModifyButton(), Qt::LeftButton);
    QCOMPARE(w->StatusLabel()->text(),
             QString("modify: 1 value(s) written at the next cycle checkpoint"));
    m.step();
    w->RefreshValues();
    QCOMPARE(cell(*w, 0, W::ColValue), QString("42"));
    QCOMPARE(cell(*w, 3, W::ColValue), QString("2"));

    // Force with every row: MW 20 has a value too, so nothing is forced.
    pick(*w, -1);
    QTest::mouseClick(w->ForceButton(), Qt::LeftButton);
    QCOMPARE(w->StatusLabel()->text(),
             QString("force refused:\nMW 20: only inputs and outputs can be forced"));
    m.step();
    panel.refresh();
    QCOMPARE(panel.LedColour("FRCE"), Off);

    // Force the input row: the program and the trainer see it.
    pick(*w, 1);
    QTest::mouseClick(w->ForceButton(), Qt::LeftButton);
    m.step();
    w->RefreshValues();
    panel.refresh();
    QVERIFY(w->RowForced(1));
    QVERIFY(!w->RowForced(2));
    QCOMPARE(g->verticalHeaderItem(1)->text(), QString("F"));
    QCOMPARE(g->item(1, W::ColValue)->background().color(), QColor(255, 236, 140));
    QCOMPARE(cell(*w, 1, W::ColValue), QString("TRUE"));
    QCOMPARE(cell(*w, 2, W::ColValue), QString("B#16#02"));
    QCOMPARE(m.out(0), std::uint8_t(0x02));
    QCOMPARE(panel.LedColour("FRCE"), Yellow);
    QCOMPARE(cell(*w, 0, W::ColValue), QString("42")); // modified once, kept

    QTest::mouseClick(w->StopForcingButton(), Qt::LeftButton);
    m.step();
    w->RefreshValues();
    panel.refresh();
    QVERIFY(!w->RowForced(1));
    QCOMPARE(g->verticalHeaderItem(1)->text(), QString("2"));
    QCOMPARE(cell(*w, 1, W::ColValue), QString("FALSE"));
    QCOMPARE(m.out(0), std::uint8_t(0x00));
    QCOMPARE(panel.LedColour("FRCE"), Off);

    // In STOP a marker is written at once; an input is refused.
    panel.TurnSwitch(KeySwitch::Stop);
    w->SetRows({{"MW 30", VarFormat::Dec, "-5", {}}, {"E 0.0", VarFormat::Auto, "1", {}}});
    QTest::mouseClick(w->ModifyButton(), Qt::LeftButton);
    QCOMPARE(cell(*w, 0, W::ColValue), QString("-5"));
    QVERIFY(
        w->StatusLabel()->text().contains("E 0.0: inputs and outputs are not modified in STOP"));

    // Clearing an address takes its row out once the edit is over; so does Delete.
    g->item(1, W::ColAddress)->setText("");
    QCoreApplication::processEvents();
    QCOMPARE(int(w->Rows().size()), 1);
    QCOMPARE(g->rowCount(), 2);
    pick(*w, 0);
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Delete);
    QVERIFY(w->Rows().empty());
    QCOMPARE(g->rowCount(), 1);
}

void TestVarTableWindow::tableFileThroughTheWindow() {
    platform::RecordingMessageBoxes boxes;
    Files files;
    ManualPlc m;
    W w(*m.plc);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.AddRow({"E 0.3", VarFormat::Bool, "TRUE", "start"});
    w.AddRow({"\"Unknown\"", VarFormat::Auto, "", "needs a symbol table"});
    const QString path = files.path("t.vat");
    w.ChooseSaveFile = [&] { return path; };
    w.SaveClick();
    QVERIFY(boxes.shown.isEmpty());

    W other(*m.plc);
    other.ChooseOpenFile = [&] { return path; };
    other.OpenClick();
    QCOMPARE(other.Rows(), w.Rows());
    QCOMPARE(other.RowError(1), QString("unknown symbol \"Unknown\""));

    // A bad file: an error box naming file and line, the rows kept.
    const QString bad = files.write("bad.vat", "VARTABLE 1\nE 0.3\tBOOL\nMW 0\tBOOL\n");
    other.ChooseOpenFile = [&] { return bad; };
    other.OpenClick();
    QCOMPARE(boxes.shown.size(), 1);
    QVERIFY2(boxes.shown[0].text.endsWith(
                 "bad.vat:3: 'MW 0': format BOOL does not fit a word (HEX, BIN, DEC, CHAR, "
                 "S5TIME, COUNTER)"),
             qPrintable(boxes.shown[0].text));
    QCOMPARE(other.Rows(), w.Rows());
}

QTEST_MAIN(TestVarTableWindow)
#include "tst_vartable_window.moc"
