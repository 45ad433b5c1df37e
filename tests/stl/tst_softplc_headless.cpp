// The headless command line: options, exit statuses, printed values, and
// the program binary end to end.

#include "cli/headless.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sstream>

using namespace softplc;

namespace {

std::vector<std::string> split(const QString& args) {
    std::vector<std::string> v;
    for (const QString& a : args.split(' ', Qt::SkipEmptyParts))
        v.push_back(a.toStdString());
    return v;
}

QString examples() {
    return qEnvironmentVariable("TRENVIK_SOURCE_DIR") + "/examples/";
}

} // namespace

class TestSoftplcHeadless : public QObject {
    Q_OBJECT

private slots:
    void commandLine_data();
    void commandLine();
    void memoryRefs_data();
    void memoryRefs();
    void exitStatuses_data();
    void exitStatuses();
    void echoExampleWithPresetInputs();
    void selfCheckingExamples_data();
    void selfCheckingExamples();
    void monitorListing_data();
    void monitorListing();
    void binaryEndToEnd_data();
    void binaryEndToEnd();
};

void TestSoftplcHeadless::commandLine_data() {
    QTest::addColumn<QString>("args");
    QTest::addColumn<QString>("error"); // empty: accepted

    QTest::newRow("minimal") << "--headless p.awl"
                             << "";
    QTest::newRow("all options")
        << "--headless --cycles=5 --period 20 --cycle-time=50 --input=EB0=5 "
           "--input EW2=16#1234 --print=AB8..AB15,MW10 --selfcheck --mnemonics=en "
           "--symbols=a.io --symbols b.csv --cpu=400 p.awl"
        << "";
    QTest::newRow("cpu family other than 300 or 400") << "--headless --cpu=1500 p.awl"
                                                      << "--cpu takes 300 or 400, not '1500'";
    QTest::newRow("no file") << "--headless"
                             << "no program file";
    QTest::newRow("two sources make one program") << "--headless p.awl lib.awl"
                                                  << "";
    QTest::newRow("unknown option") << "--headless --fast p.awl"
                                    << "unknown option --fast";
    QTest::newRow("cycles zero") << "--headless --cycles=0 p.awl"
                                 << "--cycles";
    QTest::newRow("cycles not a number") << "--headless --cycles=x p.awl"
                                         << "--cycles";
    QTest::newRow("missing value") << "--headless p.awl --period"
                                   << "needs a value";
    QTest::newRow("input to an output") << "--headless --input=AB0=1 p.awl"
                                        << "--input";
    QTest::newRow("input byte too big") << "--headless --input=EB0=300 p.awl"
                                        << "does not fit";
    QTest::newRow("input outside the image") << "--headless --input=EB128=1 p.awl"
                                             << "--input";
    QTest::newRow("input without value") << "--headless --input=EB0 p.awl"
                                         << "--input";
    QTest::newRow("print bad") << "--headless --print=XB1 p.awl"
                               << "--print";
    QTest::newRow("print bad range") << "--headless --print=AB9..AB8 p.awl"
                                     << "range";
    QTest::newRow("print a range of data block bits")
        << "--headless --print=DB1.DBX0.0..DB1.DBX0.1 p.awl"
        << "range";
    QTest::newRow("print a range across data blocks")
        << "--headless --print=DB1.DBB0..DB2.DBB1 p.awl"
        << "range";
    QTest::newRow("print a data block bit without its bit")
        << "--headless --print=DB1.DBX4 p.awl"
        << "nor a data block bit such as DB10.DBX4.0";
    QTest::newRow("preset a data block") << "--headless --input=DB1.DBB0=1 p.awl"
                                         << "--input";
    QTest::newRow("bad mnemonics") << "--headless --mnemonics=fr p.awl"
                                   << "--mnemonics";
    QTest::newRow("symbols without a file") << "--headless --symbols= p.awl"
                                            << "--symbols needs a file name";
    QTest::newRow("clock memory outside the markers")
        << "--headless --clock-memory=2048 p.awl"
        << "--clock-memory needs a marker byte number from 0 to 2047, not '2048'";
    QTest::newRow("clock memory not a number") << "--headless --clock-memory=MB1 p.awl"
                                               << "--clock-memory needs a marker byte";
    QTest::newRow("monitor") << "--headless --monitor p.awl"
                             << "";
    QTest::newRow("trigger not a line") << "--headless --trigger=L3 p.awl"
                                        << "--trigger needs a line number, not 'L3'";
    QTest::newRow("trigger line 0") << "--headless --trigger=0 p.awl"
                                    << "--trigger needs a line number";
    QTest::newRow("edit is for the panel") << "--headless --edit p.awl"
                                           << "--edit opens the panel's editor";
    QTest::newRow("clock memory in the last marker byte") << "--headless --clock-memory 2047 p.awl"
                                                          << "";
}

void TestSoftplcHeadless::commandLine() {
    QFETCH(QString, args);
    QFETCH(QString, error);
    std::string err;
    auto o = parseCommandLine(split(args), err);
    QCOMPARE(o.has_value(), error.isEmpty());
    if (!o) {
        QVERIFY2(QString::fromStdString(err).contains(error), err.c_str());
        return;
    }
    QVERIFY(o->headless);
    QCOMPARE(QString::fromStdString(o->file), QString("p.awl"));
    if (QTest::currentDataTag() == QByteArray("all options")) {
        QCOMPARE(o->cycles, 5u);
        QCOMPARE(o->periodMs, 20);
        QCOMPARE(o->cycleLimitMs, 50);
        QCOMPARE(int(o->presets.size()), 2);
        QCOMPARE(o->presets[1].second, 0x1234u);
        QCOMPARE(o->presets[1].first.width, 2);
        QCOMPARE(int(o->prints.size()), 9);
        QCOMPARE(QString::fromStdString(o->prints[8].text), QString("MW10"));
        QVERIFY(o->extended);
        QCOMPARE(o->mnemonics, Mnemonics::English);
        QCOMPARE(o->symbolFiles, (std::vector<std::string>{"a.io", "b.csv"}));
        QCOMPARE(o->cpuFamily, 400);
    }
}

// The forms --print takes for data blocks, blanks and letter case as the
// engine's own operands allow.
void TestSoftplcHeadless::memoryRefs_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("parsed"); // area width offset block bit text; empty: refused
    QTest::newRow("word") << "DB10.DBW4"
                          << "D 2 4 10 -1 DB10.DBW4";
    QTest::newRow("word with a blank") << "DB10.DBW 4"
                                       << "D 2 4 10 -1 DB10.DBW4";
    QTest::newRow("blanks and lower case") << "db 10.dbx 4.7"
                                           << "D 1 4 10 7 DB10.DBX4.7";
    QTest::newRow("byte") << "DB10.DBB4"
                          << "D 1 4 10 -1 DB10.DBB4";
    QTest::newRow("double word") << "DB10.DBD4"
                                 << "D 4 4 10 -1 DB10.DBD4";
    QTest::newRow("last byte of the largest block") << "DB65535.DBB65535"
                                                    << "D 1 65535 65535 -1 DB65535.DBB65535";
    QTest::newRow("marker word still works") << "MW 10"
                                             << "M 2 10 0 -1 MW10";
    QTest::newRow("bit 8") << "DB10.DBX4.8"
                           << "";
    QTest::newRow("offset beyond any block") << "DB10.DBW65536"
                                             << "";
    QTest::newRow("DB 0") << "DB0.DBW4"
                          << "";
    QTest::newRow("no address") << "DB10"
                                << "";
    QTest::newRow("no number") << "DB.DBW4"
                               << "";
    QTest::newRow("unknown width") << "DB10.DBQ4"
                                   << "";
    QTest::newRow("instance register") << "DB10.DIW4"
                                       << "";
    QTest::newRow("byte with a bit") << "DB10.DBB4.1"
                                     << "";
}

void TestSoftplcHeadless::memoryRefs() {
    QFETCH(QString, text);
    QFETCH(QString, parsed);
    const auto r = parseMemoryRef(text.toStdString());
    QCOMPARE(r.has_value(), !parsed.isEmpty());
    if (r)
        QCOMPARE(QString("%1 %2 %3 %4 %5 %6")
                     .arg(QChar(r->area))
                     .arg(r->width)
                     .arg(r->offset)
                     .arg(r->block)
                     .arg(r->bit)
                     .arg(QString::fromStdString(r->text)),
                 parsed);
}

void TestSoftplcHeadless::exitStatuses_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    QTest::newRow("plain program runs its cycles")
        << "L MB 0\n+ 1\nT MB 0"
        << "--cycles=7 --print=MB0" << int(ExitOk) << "MB0=16#07"
        << "";
    QTest::newRow("SFC 46 ends early")
        << "L MB 0\n+ 1\nT MB 0\nL MB 0\nL 3\n==I\nSPBN x\nCALL SFC 46\nx: NOP 0"
        << "--selfcheck --print=MB0" << int(ExitOk) << "3 cycles, STOP"
        << "";
    QTest::newRow("parse error") << "SET\nU E 0.9"
                                 << "" << int(ExitParse) << ""
                                 << "prog.awl:2:3: ";
    QTest::newRow("every parse error, one line each, in source order")
        << "FOO\nSET\nU E 0.9\n__STWRST\nBAR"
        << "" << int(ExitParse) << ""
        << "prog.awl:1:1: unknown instruction 'FOO'\nprog.awl:3:3: "
           "expected a bit address such as E 0.0 (bit 0 to 7)\nprog.awl:4:1: "
           "'__STWRST' is an extended (self-checking) instruction; enable them to use it "
           "(option --selfcheck)\nprog.awl:5:1: unknown instruction 'BAR'\n";
    QTest::newRow("extension off is a parse error") << "__STWRST"
                                                    << "" << int(ExitParse) << ""
                                                    << "(option --selfcheck)";
    QTest::newRow("ambiguous SE names the mnemonics option, not --selfcheck")
        << "SET\nSE T 1"
        << "" << int(ExitParse) << ""
        << "prog.awl:2:1: cannot tell whether 'SE' is German (on-delay timer) or English "
           "(extended pulse timer); choose the set with the option --mnemonics=de|en (de: German, "
           "en: English); the panel offers the choice too\n";
    QTest::newRow("assertion failed")
        << "L 2\nT MW 4\n__ASSERT== MW 4, 3"
        << "--selfcheck" << int(ExitAssertion) << ""
        << "prog.awl:3: '__ASSERT== MW 4, 3': assertion failed: MW 4 == 3 (left 2, right 3)";
    QTest::newRow("runtime error") << "U(\nU(\nU(\nU(\nU(\nU(\nU(\nU("
                                   << "" << int(ExitRuntime) << ""
                                   << "prog.awl:8: 'U(': nesting stack overflow";
    QTest::newRow("cycle time exceeded") << "m: SPA m"
                                         << "--cycle-time=20" << int(ExitRuntime) << ""
                                         << "cycle time exceeded";
    QTest::newRow("self-check still running at the limit")
        << "SET"
        << "--selfcheck --cycles=4" << int(ExitCycleLimit) << ""
        << "cycle limit reached after 4 cycles";
    QTest::newRow("inputs are preset") << "L EW 0\nT AW 8"
                                       << "--input=EW0=16#ABCD --cycles=1 --print=AB8..AB9"
                                       << int(ExitOk) << "AB8=16#AB\nAB9=16#CD"
                                       << "";
    QTest::newRow("timers follow the simulated period")
        << "SET\nL S5T#1S\nSE T 1\nU T 1\n= A 0.0"
        << "--cycles=100 --period=10 --print=AB0" << int(ExitOk) << "AB0=16#00"
        << "";
    QTest::newRow("timer expires within the run")
        << "SET\nL S5T#1S\nSE T 1\nU T 1\n= A 0.0"
        << "--cycles=101 --period=10 --print=AB0" << int(ExitOk) << "AB0=16#01"
        << "";
    QTest::newRow("OB 100 before the first cycle")
        << "ORGANIZATION_BLOCK OB 100\nBEGIN\nL 40\nT MB 20\nEND_ORGANIZATION_BLOCK\n"
           "ORGANIZATION_BLOCK OB 1\nBEGIN\nL MB 20\n+ 1\nT MB 20\nEND_ORGANIZATION_BLOCK"
        << "--cycles=2 --print=MB20" << int(ExitOk) << "MB20=16#2A"
        << "";
    QTest::newRow("clock memory follows the simulated period")
        << "L MB 7\nT AB 0"
        << "--clock-memory=7 --cycles=56 --period=10 --print=AB0" << int(ExitOk)
        << "AB0=16#33" // at 550 ms: the 0.1, 0.2, 0.8 and 1 s waves are high
        << "";
    const QString db10 = "DATA_BLOCK DB 10\n STRUCT\n  A : INT; B : BOOL; C : BOOL;\n"
                         "  W : WORD := W#16#1234; D : DINT := L#-2;\n END_STRUCT;\n"
                         "BEGIN\nEND_DATA_BLOCK\n"
                         "ORGANIZATION_BLOCK OB 1\nBEGIN\nL DB10.A\n+ 1\nT DB10.A\nSET\n"
                         "= DB10.C\nEND_ORGANIZATION_BLOCK\n";
    QTest::newRow("data block values as the last cycle left them")
        << db10
        << "--cycles=3 --print=DB10.DBW0,DB10.DBX2.1,DB10.DBX2.0,DB10.DBB4,DB10.DBW4,DB10.DBD6"
        << int(ExitOk)
        << "DB10.DBW0=16#0003\nDB10.DBX2.1=1\nDB10.DBX2.0=0\nDB10.DBB4=16#12\n"
           "DB10.DBW4=16#1234\nDB10.DBD6=16#FFFFFFFE\n3 cycles"
        << "";
    QTest::newRow("a range of data block bytes")
        << db10 << "--cycles=1 --print=DB10.DBB4..DB10.DBB5" << int(ExitOk)
        << "DB10.DBB4=16#12\nDB10.DBB5=16#34"
        << "";
    QTest::newRow("a data block the program lacks: refused before the run")
        << db10 << "--print=MW0,DB11.DBW0" << int(ExitUsage) << ""
        << "--print=DB11.DBW0: DB 11 is not in this program\n";
    QTest::newRow("past the end of the block")
        << db10 << "--print=DB10.DBD8" << int(ExitUsage) << ""
        << "--print=DB10.DBD8: DB 10 is 10 bytes long (bytes 0 to 9); this needs bytes 8 to 11";
    QTest::newRow("a bit past the end") << db10 << "--print=DB10.DBX10.0" << int(ExitUsage) << ""
                                        << "this needs byte 10";
    QTest::newRow("English forced")
        << "L S5T#1S\nSET\nSE T 1\nA T 1\n= Q 0.0"
        << "--mnemonics=en --cycles=1 --print=QB0" << int(ExitOk) << "QB0=16#01"
        << "";
}

void TestSoftplcHeadless::exitStatuses() {
    QFETCH(QString, program);
    QFETCH(QString, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    std::string error;
    auto o = parseCommandLine(split("--headless prog.awl " + args), error);
    QVERIFY2(o.has_value(), error.c_str());
    std::ostringstream so, se;
    const QByteArray text = program.toUtf8();
    QCOMPARE(runHeadlessText(*o, std::string_view(text.constData(), size_t(text.size())), so, se),
             status);
    if (status == ExitUsage)
        QVERIFY2(so.str().empty(), so.str().c_str()); // refused before any cycle
    QVERIFY2(QString::fromStdString(so.str()).contains(out), so.str().c_str());
    QVERIFY2(QString::fromStdString(se.str()).contains(err), se.str().c_str());
}

void TestSoftplcHeadless::echoExampleWithPresetInputs() {
    std::string error;
    auto o =
        parseCommandLine(split("--headless " + examples() +
                               "blink_echo.awl --input=ED0=16#01020304 --input=ED4=16#F0E0D0C0 "
                               "--cycles=60 --print=AB8..AB15,MB10"),
                         error);
    QVERIFY2(o.has_value(), error.c_str());
    std::ostringstream so, se;
    QCOMPARE(runHeadless(*o, so, se), int(ExitOk));
    const QString out = QString::fromStdString(so.str());
    QVERIFY2(
        out.contains(
            "AB8=16#01\nAB9=16#02\nAB10=16#03\nAB11=16#04\nAB12=16#F0\nAB13=16#E0\nAB14=16#D0\n"
            "AB15=16#C0\n"),
        qPrintable(out));
    // 60 cycles of 10 ms: the blinker has switched on after 0.5 s.
    QVERIFY2(out.contains("MB10=16#01"), qPrintable(out));
}

// --monitor prints each statement of the last cycle; a line the jump
// skipped shows "-". --trigger picks the last cycle in which its line ran
// with RLO 1.
void TestSoftplcHeadless::monitorListing_data() {
    QTest::addColumn<QString>("args");
    QTest::addColumn<QString>("out");
    const QString head = " line  statement          RLO STA  ACCU 1    ACCU 2\n";
    QTest::newRow("jump taken") << "--cycles=1 --input=EB0=1"
                                << head + "    1  U E 0.0              1   1  00000000  00000000\n"
                                          "    2  SPB m1               1   1  00000000  00000000\n"
                                          "    3  L 7                  -   -  -         -\n"
                                          "    4  L 5                  1   1  00000005  00000000\n"
                                          "    5  L MW 2               1   1  00000000  00000005\n"
                                          "    6  + 1                  1   1  00000001  00000005\n"
                                          "    7  T MW 2               1   1  00000001  00000005\n"
                                          "    8  BE (end of block)    1   1  00000001  00000005\n";
    QTest::newRow("no jump") << "--cycles=1"
                             << head + "    1  U E 0.0              0   0  00000000  00000000\n"
                                       "    2  SPB m1               1   1  00000000  00000000\n"
                                       "    3  L 7                  1   1  00000007  00000000\n";
    QTest::newRow("trigger hit every cycle")
        << "--cycles=3 --input=EB0=1 --trigger=4"
        << "    5  L MW 2               1   1  00000002  00000005\n";
    QTest::newRow("trigger never hit") << "--cycles=3 --trigger=3 --input=EB0=1"
                                       << "no cycle ran line 3 with RLO 1\n";
}

void TestSoftplcHeadless::monitorListing() {
    QFETCH(QString, args);
    QFETCH(QString, out);
    std::string error;
    auto o = parseCommandLine(split("--headless --quiet --monitor prog.awl " + args), error);
    QVERIFY2(o.has_value(), error.c_str());
    std::ostringstream so, se;
    const char* program = "      U     E     0.0\n      SPB   m1\n      L     7\nm1:   L     5\n"
                          "      L     MW 2\n      +     1\n      T     MW 2\n";
    QCOMPARE(runHeadlessText(*o, program, so, se), int(ExitOk));
    QVERIFY2(QString::fromStdString(so.str()).contains(out), so.str().c_str());
}

// Every self-checking example runs to CALL SFC 46, with the options its
// header names.
void TestSoftplcHeadless::selfCheckingExamples_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("options");
    QTest::newRow("bit logic") << "selfcheck_bitlogic.awl"
                               << "";
    QTest::newRow("sequence") << "selfcheck_sequence.awl"
                              << "";
    QTest::newRow("timers") << "selfcheck_timers.awl"
                            << "";
    QTest::newRow("arithmetic") << "selfcheck_arith.awl"
                                << "";
    QTest::newRow("English") << "selfcheck_english.awl"
                             << "";
    QTest::newRow("startup and clock memory") << "selfcheck_startup_clock.awl"
                                              << "--clock-memory=100";
    QTest::newRow("pointers") << "selfcheck_pointers.awl"
                              << "";
}

void TestSoftplcHeadless::selfCheckingExamples() {
    QFETCH(QString, file);
    QFETCH(QString, options);
    std::string error;
    auto o = parseCommandLine(
        split("--headless --selfcheck --cycles=2000 " + options + " " + examples() + file), error);
    QVERIFY2(o.has_value(), error.c_str());
    std::ostringstream so, se;
    const int status = runHeadless(*o, so, se);
    QVERIFY2(status == ExitOk, se.str().c_str());
    QVERIFY2(QString::fromStdString(so.str()).contains("STOP by CALL SFC 46"), so.str().c_str());
}

void TestSoftplcHeadless::binaryEndToEnd_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("source"); // written to prog.awl when not empty
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");

    QTest::newRow("self-checking example")
        << QStringList{"--headless", "--selfcheck", examples() + "selfcheck_sequence.awl"} << ""
        << 0 << "STOP by CALL SFC 46";
    QTest::newRow("parse error names the place")
        << QStringList{"--headless", "@"} << "SET\n  L MW x\n"
        << 2 << "prog.awl:2:5: ";
    QTest::newRow("several parse errors: all of them")
        << QStringList{"--headless", "@"} << "SET\n  L MW x\nFOO\n"
        << 2
        << "prog.awl:2:5: expected an address number from 0 to 65535 after 'MW'\n"
           "prog.awl:3:1: unknown instruction 'FOO'\n";
    QTest::newRow("failed assertion")
        << QStringList{"--headless", "--selfcheck", "@"} << "__ASSERT== 1, 2\n"
        << 3 << "assertion failed";
    QTest::newRow("missing file") << QStringList{"--headless", "/nonexistent/x.awl"} << "" << 1
                                  << "cannot read";
    QTest::newRow("a folder without sources is refused, not run empty")
        << QStringList{"--headless", "/"} << "" << 1 << "the folder / holds no source files";
    QTest::newRow("a device is refused")
        << QStringList{"--headless", "/dev/zero"} << "" << 1 << "is not a regular file";
    QTest::newRow("only comments: no instructions")
        << QStringList{"--headless", "@"} << "// to do\n"
        << 2 << "prog.awl: no instructions";
    QTest::newRow("usage error") << QStringList{"--headless", "--bogus", "x.awl"} << "" << 1
                                 << "usage:";
    QTest::newRow("help") << QStringList{"--help"} << "" << 0 << "exit status";
    QTest::newRow("symbols from the basic trainer's I/O list")
        << QStringList{"--headless",
                       "--symbols=" + qEnvironmentVariable("TRENVIK_SOURCE_DIR") +
                           "/plants/basic/trenvik_app1.io",
                       examples() + "basic_trainer_symbolic.awl",
                       "--input=EB0=1",
                       "--input=EB2=1",
                       "--cycles=2",
                       "--print=AB8,AB12"}
        << "" << 0 << "AB8=16#01\nAB12=16#10";
    // The structured example in manual mode with C1's forward button held
    // and no trainer to move it: C1's instance reports the travel fault
    // after its 5 s timeout, and the program collects it in M 20.0.
    QTest::newRow("structured example: a cylinder that never arrives")
        << QStringList{"--headless",
                       "--symbols=" + qEnvironmentVariable("TRENVIK_SOURCE_DIR") +
                           "/plants/basic/trenvik_app1.io",
                       "--symbols=" + examples() + "basic_trainer_structured.csv",
                       "--clock-memory=100",
                       examples() + "basic_trainer_structured.awl",
                       "--input=EB0=1",
                       "--input=EB4=2",
                       "--input=EW6=16#5515",
                       "--cycles=510",
                       "--print=AB9,DB11.DBX6.2,DB11.DBX6.3,DB11.DBD 12,MB20"}
        << "" << 0 << "AB9=16#04\nDB11.DBX6.2=0\nDB11.DBX6.3=1\nDB11.DBD12=16#00001388\nMB20=16#01";
    QTest::newRow("a symbol file that is missing")
        << QStringList{"--headless", "--symbols", "none.csv", "@"} << "SET\n"
        << 1 << "none.csv: cannot be read";
    QTest::newRow("panel option refused before any window")
        << QStringList{"--run", "--min-cycle=0"} << "" << 1 << "--min-cycle";
}

void TestSoftplcHeadless::binaryEndToEnd() {
    QFETCH(QStringList, args);
    QFETCH(QString, source);
    QFETCH(int, status);
    QFETCH(QString, output);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (!source.isEmpty()) {
        QFile f(dir.filePath("prog.awl"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(source.toUtf8());
    }
    args.replaceInStrings("@", "prog.awl");
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(TRENVIK_SOFTPLC_EXE, args);
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    const QString all = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    QCOMPARE(p.exitCode(), status);
    QVERIFY2(all.contains(output), qPrintable(all));
}

QTEST_GUILESS_MAIN(TestSoftplcHeadless)
#include "tst_softplc_headless.moc"
