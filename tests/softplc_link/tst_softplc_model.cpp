// The simulated PLC without its window: when inputs and outputs cross to
// the link, what the key switch does, loading and reloading, the faults
// that stop the CPU, and the panel's command line.

#include "cli/headless.h"
#include "softplcrig.h"

#include <QtTest>
#include <sys/stat.h>

using namespace softplc;
using plcrig::Files;
using plcrig::ManualPlc;

class TestSoftPlcModel : public QObject {
    Q_OBJECT

private slots:
    void inputsAtCycleStartOutputsFromLastCycle();
    void keySwitch_data();
    void keySwitch();
    void memoryResetClearsRetentiveMemory();
    void loadErrorsKeepTheProgram_data();
    void loadErrorsKeepTheProgram();
    void reloadTakenOverAtCycleBoundary();
    void symbolFileBesideTheProgram();
    void faultsStopTheCpu_data();
    void faultsStopTheCpu();
    void linkEventsKeepTheStopReasons();
    void threadAppliesCommandsBetweenCycles();
    void panelCommandLine_data();
    void panelCommandLine();
};

void TestSoftPlcModel::inputsAtCycleStartOutputsFromLastCycle() {
    Files files;
    ManualPlc m;
    QVERIFY(m.plc->loadFile(files.write("echo.awl", plcrig::Echo)));
    m.plc->setSwitch(KeySwitch::RunP);
    QVERIFY(m.step());

    const std::uint8_t in[3] = {0x5A, 0xA5, 0x0F};
    m.plc->writeInputs(0, std::span(in, 1));
    m.plc->writeInputs(9, std::span(in + 1, 2));
    // Written, but no cycle has taken them yet: neither the input image
    // nor the outputs show them.
    QCOMPARE(m.plc->snapshot().inputs[0], std::uint8_t(0));
    QCOMPARE(m.out(8), std::uint8_t(0));
    QVERIFY(m.step());
    QCOMPARE(m.plc->snapshot().inputs[0], std::uint8_t(0x5A));
    QCOMPARE(m.out(8), std::uint8_t(0x5A));
    QCOMPARE(m.out(1), std::uint8_t(0xA5));
    QCOMPARE(m.out(2), std::uint8_t(0x0F));

    // A write that runs past byte 15 is cut at the image's end; one that
    // starts outside it changes nothing.
    const std::uint8_t many[4] = {1, 2, 3, 4};
    m.plc->writeInputs(14, std::span(many, 4));
    m.plc->writeInputs(16, std::span(many, 1));
    m.plc->writeInputs(-1, std::span(many, 1));
    QVERIFY(m.step());
    QCOMPARE(m.out(6), std::uint8_t(1));
    QCOMPARE(m.out(7), std::uint8_t(2));
    QCOMPARE(m.out(8), std::uint8_t(0x5A));
}

void TestSoftPlcModel::keySwitch_data() {
    QTest::addColumn<bool>("program");
    QTest::addColumn<QString>("turns"); // positions in order
    QTest::addColumn<QString>("heard"); // states told to the link
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("entry"); // newest entry contains

    QTest::newRow("STOP, RUN, RUN-P, STOP")
        << true << "RUN RUNP STOP"
        << "RUN RUNP STOP" << int(Mode::Stop) << "STOP by request";
    QTest::newRow("RUN-P to RUN is no restart") << true << "RUNP RUN"
                                                << "RUNP RUN" << int(Mode::Run) << "mode RUN";
    QTest::newRow("same position twice") << true << "RUN RUN"
                                         << "RUN" << int(Mode::Run) << "warm restart, RUN";
    QTest::newRow("RUN without a program")
        << false << "RUN"
        << "" << int(Mode::Stop) << "RUN refused: no program loaded";
    QTest::newRow("MRES from RUN goes through STOP")
        << true << "RUN MRES"
        << "RUN STOP STOP" << int(Mode::Stop) << "memory reset";
    QTest::newRow("MRES from STOP") << true << "MRES"
                                    << "STOP" << int(Mode::Stop) << "memory reset";
}

void TestSoftPlcModel::keySwitch() {
    QFETCH(bool, program);
    QFETCH(QString, turns);
    QFETCH(QString, heard);
    QFETCH(int, mode);
    QFETCH(QString, entry);
    Files files;
    ManualPlc m;
    if (program)
        QVERIFY(m.plc->loadFile(files.write("p.awl", plcrig::FortyTwo)));
    for (const QString& t : turns.split(' ')) {
        const KeySwitch k = t == "RUN"    ? KeySwitch::Run
                            : t == "RUNP" ? KeySwitch::RunP
                            : t == "STOP" ? KeySwitch::Stop
                                          : KeySwitch::MRes;
        m.plc->setSwitch(k);
        m.step();
    }
    QCOMPARE(m.heard.join(' '), heard);
    QCOMPARE(int(m.plc->snapshot().mode), mode);
    QVERIFY2(m.newestEntry().contains(entry), qPrintable(m.entryTexts().join(" | ")));
    // MRES is not a resting position: the key springs back to STOP.
    if (turns.endsWith("MRES"))
        QCOMPARE(m.plc->switchPosition(), KeySwitch::Stop);
    // Outputs reach the link only while the CPU runs.
    QCOMPARE(m.out(0), std::uint8_t(mode == int(Mode::Stop) ? 0 : 42));
}

void TestSoftPlcModel::memoryResetClearsRetentiveMemory() {
    Files files;
    ManualPlc m;
    QVERIFY(m.plc->loadFile(files.write("count.awl", plcrig::Counter)));
    m.plc->setSwitch(KeySwitch::Run);
    m.step(3);
    QCOMPARE(m.out(0), std::uint8_t(3));
    // A warm restart keeps the retentive MB 0 ...
    m.plc->setSwitch(KeySwitch::Stop);
    m.plc->setSwitch(KeySwitch::Run);
    m.step();
    QCOMPARE(m.out(0), std::uint8_t(4));
    // ... a memory reset clears it; the program stays loaded.
    m.plc->setSwitch(KeySwitch::MRes);
    QVERIFY(m.plc->snapshot().hasProgram);
    m.plc->setSwitch(KeySwitch::Run);
    m.step();
    QCOMPARE(m.out(0), std::uint8_t(1));
}

void TestSoftPlcModel::loadErrorsKeepTheProgram_data() {
    QTest::addColumn<bool>("loadedBefore");
    QTest::addColumn<QByteArray>("text"); // null: the file does not exist
    QTest::addColumn<QString>("entry");

    for (bool before : {true, false}) {
        const char* tag = before ? "running program kept" : "none loaded";
        QTest::addRow("parse error, %s", tag)
            << before << QByteArray(plcrig::Broken) << "not loaded: bad.awl:2:3: ";
        QTest::addRow("missing file, %s", tag) << before << QByteArray() << "cannot read ";
        QTest::addRow("binary junk, %s", tag)
            << before << QByteArray("\x00\xff\x01garbage\x7f", 11) << "not loaded: bad.awl:1:";
    }
    QTest::newRow("too large") << true << QByteArray(5000, ' ') << "is too large for a program";
    QTest::newRow("endless device")
        << true << QByteArray("/dev/zero") << "/dev/zero is not a regular file";
    QTest::newRow("a folder without sources")
        << true << QByteArray("/") << "the folder / holds no source files";
    QTest::newRow("a pipe with no writer") << true << QByteArray("fifo") << "is not a regular file";
    QTest::newRow("only comments")
        << true << QByteArray("\n// nothing yet\n") << "not loaded: bad.awl: no instructions";
}

void TestSoftPlcModel::loadErrorsKeepTheProgram() {
    QFETCH(bool, loadedBefore);
    QFETCH(QByteArray, text);
    QFETCH(QString, entry);
    Files files;
    SoftPlc::Options o;
    o.maxFileBytes = 4096;
    ManualPlc m(o);
    const QString good = files.write("good.awl", plcrig::FortyTwo);
    if (loadedBefore) {
        QVERIFY(m.plc->loadFile(good));
        m.plc->setSwitch(KeySwitch::RunP);
        m.step();
    }
    QString bad = text.startsWith('/') ? QString::fromLatin1(text)
                  : text.isNull()      ? files.path("bad.awl")
                                       : files.write("bad.awl", text);
    if (text == "fifo") {
        bad = files.path("fifo.awl");
        QCOMPARE(::mkfifo(QFile::encodeName(bad).constData(), 0600), 0);
    }
    QVERIFY(!m.plc->loadFile(bad));
    QVERIFY2(m.newestEntry().contains(entry), qPrintable(m.newestEntry()));
    QCOMPARE(m.plc->entries().first().kind, PanelEntry::Error);
    QCOMPARE(m.plc->snapshot().hasProgram, loadedBefore);
    QCOMPARE(m.plc->snapshot().programFile, loadedBefore ? good : QString());
    QCOMPARE(m.step(), loadedBefore);
    QCOMPARE(m.out(0), std::uint8_t(loadedBefore ? 42 : 0));
    // Reload tries the file chosen last, the broken one, again.
    QCOMPARE(m.plc->chosenFile(), bad);
}

void TestSoftPlcModel::symbolFileBesideTheProgram() {
    // prog.awl finds prog.csv (or .asc, .sdf, .io) beside it; the --symbols
    // files come on top. A bad table refuses the program like a parse error
    // and the running program stays.
    Files files;
    SoftPlc::Options o;
    o.symbolFiles = {files.write("extra.sdf", "\"Answer\",\"MW 4\",\"INT\",\"\"\n").toStdString()};
    ManualPlc m(o);
    files.write("prog.csv", "Out;AB 0;BYTE\n");
    QVERIFY(
        m.plc->loadFile(files.write("prog.awl", "L 42\nT \"Answer\"\nL \"Answer\"\nT \"Out\"\n")));
    m.plc->setSwitch(KeySwitch::RunP);
    m.step();
    QCOMPARE(m.out(0), std::uint8_t(42));

    files.write("bad.csv", "Out;AB 0;BOOL\n");
    QVERIFY(!m.plc->loadFile(files.write("bad.awl", "L 7\nT \"Out\"\n")));
    QCOMPARE(m.newestEntry(),
             "not loaded: " + files.path("bad.csv") +
                 ":1: symbol \"Out\": data type BOOL does not fit the address AB 0");
    m.step();
    QCOMPARE(m.out(0), std::uint8_t(42));
}

void TestSoftPlcModel::reloadTakenOverAtCycleBoundary() {
    Files files;
    ManualPlc m;
    const QString path = files.write("p.awl", plcrig::FortyTwo);
    QVERIFY(!m.plc->reload()); // nothing chosen yet
    QVERIFY(m.plc->loadFile(path));
    m.plc->setSwitch(KeySwitch::RunP);
    m.step();
    QCOMPARE(m.out(0), std::uint8_t(42));

    // RUN-P: the new code runs from the next cycle, without a stop.
    files.write("p.awl", plcrig::Seven);
    QVERIFY(m.plc->reload());
    QCOMPARE(m.out(0), std::uint8_t(42));
    m.step();
    QCOMPARE(m.out(0), std::uint8_t(7));
    QCOMPARE(m.heard, QStringList{"RUNP"});
    QVERIFY(m.newestEntry().contains("program p.awl loaded"));

    // RUN: refused, the old code goes on.
    m.plc->setSwitch(KeySwitch::Run);
    files.write("p.awl", plcrig::FortyTwo);
    m.plc->reload();
    m.step();
    QCOMPARE(m.out(0), std::uint8_t(7));
    QVERIFY2(m.newestEntry().contains("not loaded: a program can be loaded in STOP or RUN-P"),
             qPrintable(m.newestEntry()));
}

void TestSoftPlcModel::faultsStopTheCpu_data() {
    QTest::addColumn<QByteArray>("program");
    QTest::addColumn<bool>("fault");
    QTest::addColumn<QString>("entry");

    QTest::newRow("runaway program")
        << QByteArray(plcrig::Runaway) << true << "STOP: p.awl:1: 'SPA x': cycle time exceeded";
    QTest::newRow("runtime error") << QByteArray("L 1\nT AB 0\nL EB 128\n") << true
                                   << "STOP: p.awl:3: 'L EB 128': address EB 128 is outside";
    QTest::newRow("failed assertion") << QByteArray("L 1\nT AB 0\n__ASSERT== AB 0, 2\n") << true
                                      << "STOP: p.awl:3: '__ASSERT== AB 0, 2': ";
    QTest::newRow("CALL SFC 46 is no fault")
        << QByteArray("L 1\nT AB 0\nCALL SFC 46\n") << false << "STOP: p.awl:3:";
}

void TestSoftPlcModel::faultsStopTheCpu() {
    QFETCH(QByteArray, program);
    QFETCH(bool, fault);
    QFETCH(QString, entry);
    Files files;
    SoftPlc::Options o;
    o.parse.extended = true;
    ManualPlc m(o);
    QVERIFY(m.plc->loadFile(files.write("p.awl", program)));
    m.plc->setSwitch(KeySwitch::RunP);
    QVERIFY(!m.step());
    const auto s = m.plc->snapshot();
    QCOMPARE(s.mode, Mode::Stop);
    QCOMPARE(s.fault, fault);
    QCOMPARE(m.heard, (QStringList{"RUNP", "STOP"}));
    QCOMPARE(m.out(0), std::uint8_t(0));
    QVERIFY2(m.newestEntry().startsWith(entry), qPrintable(m.entryTexts().join(" | ")));
    QCOMPARE(m.plc->entries().first().kind, fault ? PanelEntry::Error : PanelEntry::State);
    // The key still stands at RUN-P; a restart clears SF.
    QCOMPARE(m.plc->switchPosition(), KeySwitch::RunP);
    m.plc->setSwitch(KeySwitch::RunP);
    QCOMPARE(m.plc->snapshot().fault, false);
    QCOMPARE(m.plc->snapshot().mode, Mode::RunP);
}

// Trainers that come and go a thousand times fill one counted line and
// their two newest events; the stop reason before them stays in the
// buffer, and a full buffer drops link lines before anything else.
void TestSoftPlcModel::linkEventsKeepTheStopReasons() {
    Files files;
    ManualPlc m;
    QVERIFY(m.plc->loadFile(files.write("p.awl", "L 1\nT AB 0\nL EB 128\n")));
    m.plc->setSwitch(KeySwitch::RunP);
    QVERIFY(!m.step());
    const QString stopReason = m.newestEntry();
    QVERIFY(stopReason.startsWith("STOP: p.awl:3:"));
    for (int i = 0; i < 1000; ++i)
        m.plc->addEntry(PanelEntry::Link, i % 2 ? QStringLiteral("trainer disconnected: bye")
                                                : QStringLiteral("trainer connected"));
    const QList<PanelEntry> e = m.plc->entries();
    QCOMPARE(e[0].text, QStringLiteral("trainer disconnected: bye"));
    QCOMPARE(e[1].text, QStringLiteral("trainer connected"));
    QVERIFY2(e[2].text.startsWith("trainer connected/disconnected, 998 times since "),
             qPrintable(e[2].text));
    QCOMPARE(e[2].folded, 998);
    QCOMPARE(e[3].text, stopReason);

    // With the buffer full of other entries, link events take only the
    // places of older link lines.
    SoftPlc::Options o;
    o.entriesKept = 6;
    ManualPlc small(o);
    for (int i = 0; i < 4; ++i)
        small.plc->addEntry(PanelEntry::Error, QStringLiteral("error %1").arg(i));
    for (int i = 0; i < 50; ++i)
        small.plc->addEntry(PanelEntry::Link, QStringLiteral("second trainer refused: busy"));
    QStringList kept;
    for (const PanelEntry& x : small.plc->entries())
        if (x.kind != PanelEntry::Link)
            kept << x.text;
    QCOMPARE(kept, (QStringList{"error 3", "error 2", "error 1", "error 0"}));
}

// The CPU thread: commands posted from here are applied in order between
// cycles, and stop() ends the thread after the cycle in progress. Nothing
// is waited for on the clock: stop() joins, and the thread applies every
// queued command before it looks at quit (commands queued before start()).
void TestSoftPlcModel::threadAppliesCommandsBetweenCycles() {
    Files files;
    SteadyClock clock;
    SoftPlc::Options o;
    o.minCycleUs = 1000;
    SoftPlc plc(clock, o);
    QStringList heard;
    std::mutex m;
    plc.setStateListener([&](Mode mode) {
        std::lock_guard l(m);
        heard << linkStateText(mode);
    });
    QVERIFY(plc.loadFile(files.write("p.awl", plcrig::FortyTwo)));
    plc.setSwitch(KeySwitch::Run);
    plc.setSwitch(KeySwitch::Stop);
    plc.setSwitch(KeySwitch::RunP);
    plc.start();
    plc.stop();
    QCOMPARE(heard, (QStringList{"RUN", "STOP", "RUNP"}));
    QCOMPARE(plc.snapshot().mode, Mode::RunP);
    QVERIFY(plc.snapshot().programFile.endsWith("p.awl"));
}

void TestSoftPlcModel::panelCommandLine_data() {
    QTest::addColumn<QString>("args");
    QTest::addColumn<int>("start"); // -1: refused
    QTest::addColumn<int>("minCycleMs");

    using S = HeadlessOptions::Start;
    QTest::newRow("defaults") << "" << int(S::Stop) << 10;
    QTest::newRow("run with file") << "--run p.awl" << int(S::Run) << 10;
    QTest::newRow("run-p, min cycle") << "--runp --min-cycle=25 p.awl" << int(S::RunP) << 25;
    QTest::newRow("min cycle as next word") << "--min-cycle 1" << int(S::Stop) << 1;
    QTest::newRow("min cycle zero") << "--min-cycle=0" << -1 << 0;
    QTest::newRow("min cycle too long") << "--min-cycle=10001" << -1 << 0;
    QTest::newRow("min cycle not a number") << "--min-cycle=fast" << -1 << 0;
}

void TestSoftPlcModel::panelCommandLine() {
    QFETCH(QString, args);
    QFETCH(int, start);
    QFETCH(int, minCycleMs);
    std::vector<std::string> v;
    for (const QString& a : args.split(' ', Qt::SkipEmptyParts))
        v.push_back(a.toStdString());
    std::string error;
    const auto o = parseCommandLine(v, error);
    QCOMPARE(o.has_value(), start >= 0);
    if (!o) {
        QVERIFY2(QString::fromStdString(error).contains("--min-cycle"), error.c_str());
        return;
    }
    QVERIFY(!o->headless);
    QCOMPARE(int(o->start), start);
    QCOMPARE(o->minCycleMs, minCycleMs);
}

QTEST_GUILESS_MAIN(TestSoftPlcModel)
#include "tst_softplc_model.moc"
