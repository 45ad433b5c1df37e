// A program of three sources in the panel: "Open..." with the folder, the
// result after a cycle, the numbers given in the diagnostic buffer, and
// "Reload" reading the same set again after a source changed.

#include "../stl/sourcesrig.h"
#include "programloader.h"
#include "softplcpanel.h"
#include "softplcrig.h"
#include "vartablewindow.h"

#include <QApplication>
#include <QLabel>
#include <QTableWidget>
#include <QtTest>

using namespace softplc;

namespace {

void settle(TfrmSoftPlc& w, const std::function<void()>& action) {
    QSignalSpy done(w.Loader(), &ProgramLoader::finished);
    action();
    if (w.Loader()->busy())
        QVERIFY(done.wait(20'000));
    w.refresh();
}

int markerWord(plcrig::ManualPlc& m, int at) {
    int v = 0;
    m.plc->withCpu([&](Cpu& c) { v = c.markers()[at] << 8 | c.markers()[at + 1]; });
    return v;
}

} // namespace

class TestSourcesPanel : public QObject {
    Q_OBJECT
private slots:
    void openFolderAndReload();
};

void TestSourcesPanel::openFolderAndReload() {
    QTemporaryDir dir;
    const QString folder = sourcesrig::writeProgram(dir.path());
    plcrig::ManualPlc m;
    TfrmSoftPlc w(*m.plc);
    w.show();
    w.ChooseFiles = [&] { return QStringList{folder}; };
    settle(w, [&] { w.OpenClick(); });
    m.step();
    const QStringList entries = m.entryTexts();
    QVERIFY2(entries.contains("program prog loaded"), qPrintable(entries.join('\n')));
    const QString given = entries.filter("numbers given: ").value(0);
    QVERIFY2(given.contains("FB 65535 \"Count\"") && given.contains("UDT 65535 \"Recipe\""),
             qPrintable(given));
    QCOMPARE(m.plc->snapshot().programFiles.size(), 3);
    w.TurnSwitch(KeySwitch::RunP);
    m.step(2);
    QCOMPARE(markerWord(m, 10), 12);
    QCOMPARE(markerWord(m, 14), 42);

    // The variable table knows the data block by the name its header gave.
    w.VarTableClick();
    TfrmVarTable* vat = w.VarTable();
    QVERIFY(vat);
    vat->AddRow({"\"Count_DB\".n", VarFormat::Dec, "", ""});
    QApplication::processEvents();
    vat->RefreshValues();
    QVERIFY2(vat->RowError(0).isEmpty(), qPrintable(vat->RowError(0)));
    QCOMPARE(vat->Grid()->item(0, TfrmVarTable::ColValue)->text(), QString("6"));

    // A changed source: Reload reads the whole set again.
    QFile main(folder + "/main.awl");
    QVERIFY(main.open(QIODevice::WriteOnly));
    main.write(QByteArray(sourcesrig::Main).replace("a := 5", "a := 30"));
    main.close();
    settle(w, [&] { w.ReloadClick(); });
    m.step(2);
    QCOMPARE(markerWord(m, 10), 37);
    QCOMPARE(m.plc->chosenFiles(), QStringList{folder});
}

QTEST_MAIN(TestSourcesPanel)
#include "tst_sources_panel.moc"
