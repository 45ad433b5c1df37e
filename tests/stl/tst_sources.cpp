// Programs of several sources and blocks named by symbols: headers, calls
// and accesses by symbol with and without a symbol table (the free-number
// rule and its collisions), a program of three sources loaded by the real
// headless runner, errors that name both sources, the message of a set
// without OB 1, and the library sample.

#include "cpu/cpu.h"
#include "source/sources.h"
#include "source/symbols.h"
#include "sourcesrig.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace softplc;

namespace {

// The program or the error of these sources ("name=text" pairs) with the
// table `csv` (none when empty).
ParseResult parse(const std::vector<SourceFile>& sources, const QString& csv = {}) {
    SymbolTable table;
    if (!csv.isEmpty() && readSymbols(csv.toStdString(), "t.csv", table))
        return ParseError{"t.csv", 0, 0, "bad table"};
    ParseOptions po;
    po.extended = true;
    po.symbols = csv.isEmpty() ? nullptr : &table;
    return parseSources(sources, po);
}

QString errorOf(const ParseResult& r) {
    const auto* e = std::get_if<ParseError>(&r);
    return e ? QString::fromStdString(e->toString()) : QString();
}

QProcess* runSoftPlc(QProcess& p, const QString& dir, const QStringList& args) {
    p.setWorkingDirectory(dir);
    p.start(TRENVIK_SOFTPLC_EXE, args);
    p.waitForFinished(60000);
    return &p;
}

const char* const Ob1 = "ORGANIZATION_BLOCK OB 1\nBEGIN\n%1\nEND_ORGANIZATION_BLOCK\n";

} // namespace

class TestSources : public QObject {
    Q_OBJECT
private slots:
    void blockNames_data();
    void blockNames();
    void threeSourcesHeadless_data();
    void threeSourcesHeadless();
    void errorsNameTheSource_data();
    void errorsNameTheSource();
    void noOb1();
    void stopNamesTheSource();
    void librarySample();
};

void TestSources::blockNames_data() {
    QTest::addColumn<QString>("source"); // its OB 1's asserts must hold
    QTest::addColumn<QString>("table");  // CSV; none when empty
    QTest::addColumn<QString>("error");  // part of the parse error; empty: loads
    QTest::addColumn<QString>("given");  // the numbers given, "; " between
    QTest::addColumn<QString>("blocks"); // blocks the program must hold

    const QString motor = "FUNCTION \"Motor\" : VOID\nBEGIN\nL 7\nT MW 0\nEND_FUNCTION\n";
    const QString callMotor = QString(Ob1).arg("UC \"Motor\"\n__ASSERT== MW 0, 7");
    QTest::newRow("FUNCTION by symbol, no table") << motor + callMotor << ""
                                                  << ""
                                                  << "FC 65535 \"Motor\""
                                                  << "FC 65535";
    QTest::newRow("FUNCTION by symbol of the table") << motor + callMotor << "Motor,FC 17"
                                                     << ""
                                                     << ""
                                                     << "FC 17";
    QTest::newRow("a free number passes a numbered block")
        << "FUNCTION FC 65535 : VOID\nBEGIN\nEND_FUNCTION\n" + motor + callMotor << ""
        << ""
        << "FC 65534 \"Motor\""
        << "FC 65534 FC 65535";
    QTest::newRow("a free number passes the table's blocks")
        << motor + callMotor << "Other,FC 65535"
        << ""
        << "FC 65534 \"Motor\""
        << "FC 65534";
    QTest::newRow("the table's number collides with a numbered block")
        << "FUNCTION FC 5 : VOID\nBEGIN\nEND_FUNCTION\n" + motor + callMotor << "Motor,FC 5"
        << "test.awl:4:1: FC 5 (\"Motor\") is defined twice (first at line 1)"
        << ""
        << "";
    QTest::newRow("CALL of an FB and its instance DB by symbol")
        << "FUNCTION_BLOCK \"Mode\"\nVAR\n  n : INT;\nEND_VAR\nBEGIN\nL #n\n+ 1\nT #n\n"
           "END_FUNCTION_BLOCK\nDATA_BLOCK \"Mode_DB\"\n\"Mode\"\nBEGIN\nEND_DATA_BLOCK\n" +
               QString(Ob1).arg("CALL \"Mode\" , \"Mode_DB\"\nCALL \"Mode\", \"Mode_DB\"\n"
                                "L \"Mode_DB\".n\n__ASSERT== __ACCU 1, 2")
        << ""
        << ""
        << "FB 65535 \"Mode\"; DB 65535 \"Mode_DB\""
        << "FB 65535 DB 65535";
    QTest::newRow("instance DB before its FB")
        << "DATA_BLOCK \"Mode_DB\"\n\"Mode\"\nBEGIN\nEND_DATA_BLOCK\n"
           "FUNCTION_BLOCK \"Mode\"\nVAR\n  n : INT;\nEND_VAR\nBEGIN\nL 4\nT #n\n"
           "END_FUNCTION_BLOCK\n" +
               QString(Ob1).arg("CALL \"Mode\", \"Mode_DB\"\n__ASSERT== \"Mode_DB\".n, 4")
        << "Mode,FB 3\nMode_DB,DB 30"
        << ""
        << ""
        << "FB 3 DB 30";
    QTest::newRow("AUF by symbol")
        << "DATA_BLOCK \"Pos\"\nSTRUCT\n  w : INT := 9;\nEND_STRUCT;\nBEGIN\nEND_DATA_BLOCK\n" +
               QString(Ob1).arg("AUF \"Pos\"\nL DBW 0\n__ASSERT== __ACCU 1, 9")
        << ""
        << ""
        << "DB 65535 \"Pos\""
        << "DB 65535";
    QTest::newRow("a DB typed by a UDT named by symbol")
        << "TYPE \"Recipe\"\nSTRUCT\n  Amount : INT := 5;\nEND_STRUCT;\nEND_TYPE\n"
           "DATA_BLOCK DB 5\n\"Recipe\"\nBEGIN\nEND_DATA_BLOCK\n" +
               QString(Ob1).arg("L DB5.Amount\n__ASSERT== __ACCU 1, 5")
        << ""
        << ""
        << "UDT 65535 \"Recipe\""
        << "DB 5";
    QTest::newRow("a UDT of the table")
        << "TYPE \"Recipe\"\nSTRUCT\n  Amount : INT := 5;\nEND_STRUCT;\nEND_TYPE\n"
           "DATA_BLOCK \"Recipe_DB\"\n\"Recipe\"\nBEGIN\nEND_DATA_BLOCK\n" +
               QString(Ob1).arg("L \"Recipe_DB\".Amount\n__ASSERT== __ACCU 1, 5")
        << "Recipe,UDT 3\nRecipe_DB,DB 8"
        << ""
        << ""
        << "DB 8";
    QTest::newRow("the only OB named by a symbol is OB 1")
        << "ORGANIZATION_BLOCK \"Cycle\"\nBEGIN\nL 1\nT MW 0\nEND_ORGANIZATION_BLOCK\n"
        << ""
        << ""
        << "OB 1 \"Cycle\""
        << "OB 1";
    QTest::newRow("OB 100 named by the table")
        << "ORGANIZATION_BLOCK \"Startup\"\nBEGIN\nL 3\nT MW 2\nEND_ORGANIZATION_BLOCK\n" +
               QString(Ob1).arg("__ASSERT== MW 2, 3")
        << "Startup,OB 100"
        << ""
        << ""
        << "OB 1 OB 100";
    QTest::newRow("two OBs named without a table")
        << "ORGANIZATION_BLOCK \"A\"\nBEGIN\nEND_ORGANIZATION_BLOCK\n"
           "ORGANIZATION_BLOCK \"B\"\nBEGIN\nEND_ORGANIZATION_BLOCK\n"
        << ""
        << "test.awl:1:20: ORGANIZATION_BLOCK \"A\" needs its number"
        << ""
        << "";
    QTest::newRow("the table names another kind of block")
        << motor + callMotor << "Motor,FB 3"
        << "test.awl:1:10: \"Motor\" is FB 3 in the symbol table"
        << ""
        << "";
    QTest::newRow("a call of an unknown block") << QString(Ob1).arg("UC \"Nope\"") << ""
                                                << "test.awl:3:4: unknown block \"Nope\""
                                                << ""
                                                << "";
    QTest::newRow("one name for two kinds of block")
        << "FUNCTION \"X\" : VOID\nBEGIN\nEND_FUNCTION\n"
           "DATA_BLOCK \"X\"\nSTRUCT\n  w : INT;\nEND_STRUCT;\nBEGIN\nEND_DATA_BLOCK\n" +
               QString(Ob1).arg("")
        << ""
        << "test.awl:4:12: \"X\" names both FC (line 1) and DB"
        << ""
        << "";
    QTest::newRow("a member of a function") << motor + QString(Ob1).arg("L \"Motor\".x") << ""
                                            << "\"Motor\" is FC 65535, not a data block"
                                            << ""
                                            << "";
}

void TestSources::blockNames() {
    QFETCH(QString, source);
    QFETCH(QString, table);
    QFETCH(QString, error);
    QFETCH(QString, given);
    QFETCH(QString, blocks);
    ParseResult r = parse({{"test.awl", source.toStdString()}}, table);
    if (!error.isEmpty()) {
        QVERIFY2(errorOf(r).contains(error), qPrintable(errorOf(r)));
        return;
    }
    QVERIFY2(errorOf(r).isEmpty(), qPrintable(errorOf(r)));
    Program& p = std::get<Program>(r);
    QStringList numbers;
    for (const std::string& g : p.givenNumbers)
        numbers << QString::fromStdString(g);
    QCOMPARE(numbers.join("; "), given);
    const QStringList want = blocks.split(' ', Qt::SkipEmptyParts);
    for (int i = 0; i + 1 < want.size(); i += 2) {
        const int n = want[i + 1].toInt();
        const bool found = want[i] == "DB"   ? p.findDataBlock(n) != nullptr
                           : want[i] == "OB" ? p.find(BlockKind::OB, n) != nullptr
                           : want[i] == "FB" ? p.find(BlockKind::FB, n) != nullptr
                                             : p.find(BlockKind::FC, n) != nullptr;
        QVERIFY2(found, qPrintable(want[i] + " " + want[i + 1]));
    }
    SimulatedClock clock;
    Cpu cpu(clock);
    cpu.load(std::move(p));
    QVERIFY(cpu.setMode(Mode::Run));
    clock.advance(10'000);
    const bool ran = cpu.runCycle();
    QVERIFY2(ran, cpu.diagnostics().empty()
                      ? "cycle failed"
                      : qPrintable(QString::fromStdString(cpu.diagnostics().back().toString())));
}

// The folder, or its files one by one: the same program, the table beside
// them found, the numbers given listed.
void TestSources::threeSourcesHeadless_data() {
    QTest::addColumn<QStringList>("sources");
    QTest::newRow("the folder") << QStringList{"prog"};
    QTest::newRow("three files") << QStringList{"prog/types.udt", "prog/main.awl", "prog/lib.awl"};
}

void TestSources::threeSourcesHeadless() {
    QFETCH(QStringList, sources);
    QTemporaryDir dir;
    sourcesrig::writeProgram(dir.path());
    QProcess p;
    runSoftPlc(p, dir.path(),
               QStringList{"--headless", "--verbose", "--cycles=2", "--print=MW10,MW12,MW14"} +
                   sources);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(p.exitCode() == 0 && err.isEmpty(), qPrintable(err));
    for (const char* line :
         {"3 sources:", "symbol table prog/symbols.seq", "number given: FB 65535 \"Count\"",
          "number given: DB 65535 \"Count_DB\"", "number given: OB 1 \"Cycle\"",
          "number given: UDT 65535 \"Recipe\"", "MW10=16#000C", "MW12=16#0006", "MW14=16#002A",
          "2 cycles, RUN"})
        QVERIFY2(out.contains(line), qPrintable(line + QString("\n") + out));
    QVERIFY2(!out.contains("\"Add\""), qPrintable(out)); // FC 17 by the table
}

void TestSources::errorsNameTheSource_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("error");

    const QString fc1 = "FUNCTION FC 1 : VOID\nBEGIN\nEND_FUNCTION\n";
    const QString db5 = "DATA_BLOCK DB 5\nSTRUCT\n  w : INT;\nEND_STRUCT;\nBEGIN\nEND_DATA_BLOCK\n";
    const QString udt1 = "TYPE UDT 1\nSTRUCT\n  w : INT;\nEND_STRUCT;\nEND_TYPE\n";
    const QString ob1 = QString(Ob1).arg("");
    QTest::newRow("FC twice") << fc1 + ob1 << "\n" + fc1
                              << "b.awl:2:1: FC 1 is defined twice (first at a.awl:1)";
    QTest::newRow("DB twice") << ob1 + db5 << db5
                              << "b.awl:1:1: DB 5 is defined twice (first at a.awl:5)";
    QTest::newRow("UDT twice") << udt1 + ob1 << udt1
                               << "b.awl:1:1: UDT 1 is defined twice (first at a.awl:1)";
    QTest::newRow("a name twice")
        << "FUNCTION \"X\" : VOID\nBEGIN\nEND_FUNCTION\n" + ob1
        << "FUNCTION \"X\" : VOID\nBEGIN\nEND_FUNCTION\n"
        << "b.awl:1:1: FC 65535 (\"X\") is defined twice (first at a.awl:1)";
    QTest::newRow("a block that ends in the next source")
        << ob1 + "FUNCTION FC 1 : VOID\nBEGIN\nL 1\n"
        << "END_FUNCTION\n"
        << "a.awl:7:1: expected END_FUNCTION before the end of the file";
    QTest::newRow("an error in the second source")
        << ob1 << "FUNCTION FC 1 : VOID\nBEGIN\nL 1\nT XY 3\nEND_FUNCTION\n"
        << "b.awl:4:";
}

void TestSources::errorsNameTheSource() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, error);
    const QString e = errorOf(parse({{"a.awl", a.toStdString()}, {"b.awl", b.toStdString()}}));
    QVERIFY2(e.startsWith(error), qPrintable(e));
}

void TestSources::noOb1() {
    const QString e = errorOf(parse(
        {{"lib.awl", "FUNCTION FC 2 : VOID\nBEGIN\nEND_FUNCTION\n"
                     "FUNCTION FC 1 : VOID\nBEGIN\nEND_FUNCTION\n"},
         {"db.awl", "DATA_BLOCK DB 5\nSTRUCT\n  w : INT;\nEND_STRUCT;\nBEGIN\nEND_DATA_BLOCK\n"}}));
    QCOMPARE(e, QString("lib.awl:1:1: no OB 1 in the loaded sources: FC 1, FC 2, DB 5"));
}

// A runtime error in a block of the second source names that source's line.
void TestSources::stopNamesTheSource() {
    ParseResult r = parse({{"a.awl", QString(Ob1).arg("UC FC 1").toStdString()},
                           {"b.awl", "FUNCTION FC 1 : VOID\nBEGIN\nL 1\n__ASSERT== MW 0, 1\n"
                                     "END_FUNCTION\n"}});
    QVERIFY2(errorOf(r).isEmpty(), qPrintable(errorOf(r)));
    SimulatedClock clock;
    Cpu cpu(clock);
    cpu.load(std::get<Program>(std::move(r)));
    QVERIFY(cpu.setMode(Mode::Run));
    QVERIFY(!cpu.runCycle());
    QVERIFY(!cpu.diagnostics().empty());
    const Diagnostic& d = cpu.diagnostics().back();
    QCOMPARE(QString::fromStdString(d.file), QString("b.awl"));
    QCOMPARE(d.line, 4);
}

// The installed sample of several sources runs without an error.
void TestSources::librarySample() {
    QProcess p;
    runSoftPlc(p, TRENVIK_EXAMPLES_DIR,
               {"--headless", "--cycles=300", "--input=EB0=16#01", "basic_trainer_library"});
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(p.exitCode() == 0 && err.isEmpty(), qPrintable(err));
}

QTEST_GUILESS_MAIN(TestSources)
#include "tst_sources.moc"
