// The variable table: addresses and symbols per area and width, values in
// each display format and back, modify (written once at the checkpoint),
// forcing (inputs and outputs only, across STOP/RUN and reload) and the
// table file with its errors.

#include "online/vartable.h"
#include "stlrig.h"

#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

using namespace softplc;

namespace {

const char* const Blocks = "DATA_BLOCK DB 1\n"
                           "STRUCT\n"
                           "  Amount : INT := 5;\n"
                           "  Speed : REAL := 1.5;\n"
                           "  Done : BOOL;\n"
                           "END_STRUCT;\n"
                           "BEGIN\n"
                           "END_DATA_BLOCK\n";

// OB 1 after the data block above.
QString withOb1(const QString& code) {
    return QString(Blocks) + "ORGANIZATION_BLOCK OB 1\nBEGIN\n" + code +
           "\nEND_ORGANIZATION_BLOCK\n";
}

// Symbols and the loaded program of a rig, as the window has them.
struct TableRig : StlRig {
    SymbolTable symbols;
    TableRig() {
        const auto e =
            readSymbols("Start,E 0.0,BOOL\nFlag,M 0.1,BOOL\nRecipe,DB 1\nMotor,A 4.0,BOOL\n"
                        "Pump,FC 1\nLevel,PEW 256,INT\n",
                        "t.csv", symbols);
        if (e)
            qFatal("%s", e->toString().c_str());
    }
    VarContext ctx() const { return {&symbols, cpu.program(), Mnemonics::German}; }
    QString value(const char* address, VarFormat f = VarFormat::Auto) {
        const VarTarget t = resolveRow({address, f, {}, {}}, ctx());
        std::uint32_t raw = 0;
        std::string why;
        if (!t.ok() || !readVar(cpu, t.where, raw, &why))
            return QString::fromStdString(t.ok() ? why : t.error);
        return QString::fromStdString(formatValue(raw, t.where.kind, t.format));
    }
};

VarFormat fmt(const QString& name) {
    return *varFormatFromName(name.toStdString());
}

OperandKind kindOf(const QString& k) {
    return k == "bit"     ? OperandKind::Bit
           : k == "byte"  ? OperandKind::Byte
           : k == "word"  ? OperandKind::Word
           : k == "dword" ? OperandKind::Dword
           : k == "timer" ? OperandKind::Timer
                          : OperandKind::Counter;
}

} // namespace

class TestVarTable : public QObject {
    Q_OBJECT

private slots:
    void addresses_data();
    void addresses();
    void formats_data();
    void formats();
    void badModifyValues_data();
    void badModifyValues();
    void liveValuesOfEveryArea();
    void modifyIsWrittenOnce();
    void modifyTimersAndCounters();
    void modifyInStop();
    void forcingPerArea_data();
    void forcingPerArea();
    void forcesHoldAcrossStopRunAndReload();
    void fileRoundTrip();
    void badFiles_data();
    void badFiles();
    void fileKinds_data();
    void fileKinds();
};

void TestVarTable::addresses_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("format");   // empty: the usual one
    QTest::addColumn<QString>("absolute"); // or the error
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("shownAs"); // the format it resolves to
    QTest::newRow("input bit") << "E 0.3"
                               << ""
                               << "E 0.3"
                               << ""
                               << "BOOL";
    QTest::newRow("English input bit") << "I1.7"
                                       << ""
                                       << "E 1.7"
                                       << ""
                                       << "BOOL";
    QTest::newRow("input with symbol") << "E 0.0"
                                       << ""
                                       << "E 0.0"
                                       << "\"Start\""
                                       << "BOOL";
    QTest::newRow("marker word") << "MW 10"
                                 << "DEC"
                                 << "MW 10"
                                 << ""
                                 << "DEC";
    QTest::newRow("output dword") << "AD 8"
                                  << "REAL"
                                  << "AD 8"
                                  << ""
                                  << "REAL";
    QTest::newRow("English output byte") << "QB 4"
                                         << ""
                                         << "AB 4"
                                         << ""
                                         << "HEX";
    QTest::newRow("timer") << "T 3"
                           << ""
                           << "T 3"
                           << ""
                           << "S5TIME";
    QTest::newRow("counter") << "Z 1"
                             << ""
                             << "Z 1"
                             << ""
                             << "COUNTER";
    QTest::newRow("English counter") << "C 2"
                                     << "HEX"
                                     << "Z 2"
                                     << ""
                                     << "HEX";
    QTest::newRow("DB word") << "DB1.DBW 2"
                             << ""
                             << "DB1.DBW 2"
                             << ""
                             << "HEX";
    QTest::newRow("DB bit spaced") << "DB 1.DBX 6.0"
                                   << ""
                                   << "DB1.DBX 6.0"
                                   << ""
                                   << "BOOL";
    QTest::newRow("symbol") << "\"Motor\""
                            << ""
                            << "A 4.0"
                            << "\"Motor\""
                            << "BOOL";
    QTest::newRow("symbol any case") << "\"FLAG\""
                                     << "BIN"
                                     << "M 0.1"
                                     << "\"Flag\""
                                     << "BIN";
    QTest::newRow("DB member by symbol") << "\"Recipe\".Amount"
                                         << "DEC"
                                         << "DB1.DBW 0"
                                         << "\"Recipe\".Amount"
                                         << "DEC";
    QTest::newRow("DB member") << "DB1.Speed"
                               << "REAL"
                               << "DB1.DBD 2"
                               << "DB1.Speed"
                               << "REAL";
    QTest::newRow("marker past the area") << "MW 2047"
                                          << ""
                                          << "does not exist"
                                          << ""
                                          << "";
    QTest::newRow("input word past the image") << "EW 127"
                                               << ""
                                               << "does not exist"
                                               << ""
                                               << "";
    QTest::newRow("timer 256") << "T 256"
                               << ""
                               << "does not exist"
                               << ""
                               << "";
    QTest::newRow("no address") << "X 1.0"
                                << ""
                                << "is not an address"
                                << ""
                                << "";
    QTest::newRow("bit without bit number") << "M 10"
                                            << ""
                                            << "is not an address"
                                            << ""
                                            << "";
    QTest::newRow("peripheral") << "PEW 256"
                                << ""
                                << "peripheral addresses are not shown"
                                << ""
                                << "";
    QTest::newRow("peripheral symbol") << "\"Level\""
                                       << ""
                                       << "peripheral addresses"
                                       << ""
                                       << "";
    QTest::newRow("DB register") << "DBW 2"
                                 << ""
                                 << "name the data block"
                                 << ""
                                 << "";
    QTest::newRow("DB not loaded") << "DB2.DBW 0"
                                   << ""
                                   << "DB 2 is not in the loaded program"
                                   << ""
                                   << "";
    QTest::newRow("past the DB") << "DB1.DBW 8"
                                 << ""
                                 << "is outside DB 1 (8 bytes)"
                                 << ""
                                 << "";
    QTest::newRow("unknown symbol") << "\"Nope\""
                                    << ""
                                    << "unknown symbol \"Nope\""
                                    << ""
                                    << "";
    QTest::newRow("quote not closed") << "\"Start"
                                      << ""
                                      << "a quote is not closed"
                                      << ""
                                      << "";
    QTest::newRow("member of a bit") << "\"Start\".x"
                                     << ""
                                     << "only a data block's symbol"
                                     << ""
                                     << "";
    QTest::newRow("block symbol") << "\"Pump\""
                                  << ""
                                  << "is FC 1, not an address"
                                  << ""
                                  << "";
    QTest::newRow("block") << "FC 1"
                           << ""
                           << "is a block, not an address"
                           << ""
                           << "";
    QTest::newRow("DEC on a bit") << "E 0.0"
                                  << "DEC"
                                  << "format DEC does not fit a bit (BOOL, BIN)"
                                  << ""
                                  << "";
    QTest::newRow("REAL on a word") << "MW 0"
                                    << "REAL"
                                    << "format REAL does not fit a word"
                                    << ""
                                    << "";
    QTest::newRow("TIME on a timer") << "T 1"
                                     << "TIME"
                                     << "does not fit a timer"
                                     << ""
                                     << "";
}

void TestVarTable::addresses() {
    QFETCH(QString, address);
    QFETCH(QString, format);
    QFETCH(QString, absolute);
    QFETCH(QString, symbol);
    QFETCH(QString, shownAs);
    TableRig r;
    QVERIFY2(r.start(withOb1("NOP 0")), qPrintable(r.error));
    const VarTarget t = resolveRow(
        {address.toStdString(), format.isEmpty() ? VarFormat::Auto : fmt(format), {}, {}}, r.ctx());
    if (shownAs.isEmpty()) {
        QVERIFY(!t.ok());
        QVERIFY2(QString::fromStdString(t.error).contains(absolute), t.error.c_str());
        return;
    }
    QVERIFY2(t.ok(), t.error.c_str());
    QCOMPARE(QString::fromStdString(t.absolute), absolute);
    QCOMPARE(QString::fromStdString(t.symbol), symbol);
    QCOMPARE(QString(varFormatName(t.format)), shownAs);
}

void TestVarTable::formats_data() {
    QTest::addColumn<uint>("raw");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<uint>("readBack"); // the raw value the shown text modifies to
    QTest::newRow("bool") << 1u << "bit"
                          << "BOOL"
                          << "TRUE" << 1u;
    QTest::newRow("bit as BIN") << 0u << "bit"
                                << "BIN"
                                << "2#0" << 0u;
    QTest::newRow("byte hex") << 0x0Fu << "byte"
                              << "HEX"
                              << "B#16#0F" << 0x0Fu;
    QTest::newRow("byte bin") << 0xA5u << "byte"
                              << "BIN"
                              << "2#1010_0101" << 0xA5u;
    QTest::newRow("byte dec unsigned") << 200u << "byte"
                                       << "DEC"
                                       << "200" << 200u;
    QTest::newRow("byte char") << 0x41u << "byte"
                               << "CHAR"
                               << "'A'" << 0x41u;
    QTest::newRow("char escapes") << 0x2427u << "word"
                                  << "CHAR"
                                  << "'$$$''" << 0x2427u;
    QTest::newRow("char unprintable") << 0x0A41u << "word"
                                      << "CHAR"
                                      << "'$0AA'" << 0x0A41u;
    QTest::newRow("word dec signed") << 0xFFFFu << "word"
                                     << "DEC"
                                     << "-1" << 0xFFFFu;
    QTest::newRow("word hex") << 0x00FFu << "word"
                              << "HEX"
                              << "W#16#00FF" << 0x00FFu;
    QTest::newRow("word S5TIME") << 0x2025u << "word"
                                 << "S5TIME"
                                 << "S5T#25S" << 0x1250u;
    QTest::newRow("word S5TIME 0") << 0u << "word"
                                   << "S5TIME"
                                   << "S5T#0MS" << 0u;
    QTest::newRow("word S5TIME long") << 0x3999u << "word"
                                      << "S5TIME"
                                      << "S5T#2H46M30S" << 0x3999u;
    QTest::newRow("word counter") << 0x0012u << "word"
                                  << "COUNTER"
                                  << "C#12" << 0x0012u;
    QTest::newRow("dword dec") << 0xFFFFFFFEu << "dword"
                               << "DEC"
                               << "L#-2" << 0xFFFFFFFEu;
    QTest::newRow("dword hex") << 0x89ABCDEFu << "dword"
                               << "HEX"
                               << "DW#16#89ABCDEF" << 0x89ABCDEFu;
    QTest::newRow("dword real") << 0x3FC00000u << "dword"
                                << "REAL"
                                << "1.5" << 0x3FC00000u;
    QTest::newRow("dword real whole") << 0xC0000000u << "dword"
                                      << "REAL"
                                      << "-2.0" << 0xC0000000u;
    QTest::newRow("dword time") << 1500u << "dword"
                                << "TIME"
                                << "T#1S500MS" << 1500u;
    QTest::newRow("dword time negative") << uint(-90061001) << "dword"
                                         << "TIME"
                                         << "T#-1D1H1M1S1MS" << uint(-90061001);
    QTest::newRow("dword chars") << 0x41424344u << "dword"
                                 << "CHAR"
                                 << "'ABCD'" << 0x41424344u;
    QTest::newRow("timer") << 0x1020u << "timer"
                           << "S5TIME"
                           << "S5T#2S" << 0x0200u;
    QTest::newRow("counter") << 0x0999u << "counter"
                             << "COUNTER"
                             << "C#999" << 0x0999u;
}

void TestVarTable::formats() {
    QFETCH(uint, raw);
    QFETCH(QString, kind);
    QFETCH(QString, format);
    QFETCH(QString, shown);
    QFETCH(uint, readBack);
    QCOMPARE(QString::fromStdString(formatValue(raw, kindOf(kind), fmt(format))), shown);
    std::string why;
    const auto back = parseModifyValue(shown.toStdString(), kindOf(kind), fmt(format), why);
    QVERIFY2(back, why.c_str());
    QCOMPARE(uint(*back), readBack);
}

void TestVarTable::badModifyValues_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("error"); // empty: accepted with `value`
    QTest::addColumn<uint>("value");
    QTest::newRow("bool 0") << "0"
                            << "bit"
                            << "BOOL"
                            << "" << 0u;
    QTest::newRow("bool false lower case") << "false"
                                           << "bit"
                                           << "BOOL"
                                           << "" << 0u;
    QTest::newRow("bool 2") << "2"
                            << "bit"
                            << "BOOL"
                            << "expected TRUE, FALSE, 1 or 0" << 0u;
    QTest::newRow("hex 16#") << "16#ff"
                             << "byte"
                             << "HEX"
                             << "" << 0xFFu;
    QTest::newRow("hex too wide") << "W#16#1FF"
                                  << "byte"
                                  << "HEX"
                                  << "up to 2 hex digits for a byte" << 0u;
    QTest::newRow("hex no prefix") << "FF"
                                   << "byte"
                                   << "HEX"
                                   << "expected 16#" << 0u;
    QTest::newRow("bin 9 digits") << "2#1_0000_0000"
                                  << "byte"
                                  << "BIN"
                                  << "up to 8 binary digits for a byte" << 0u;
    QTest::newRow("dec word") << "-32768"
                              << "word"
                              << "DEC"
                              << "" << 0x8000u;
    QTest::newRow("dec word over") << "32768"
                                   << "word"
                                   << "DEC"
                                   << "from -32768 to 32767 for a word" << 0u;
    QTest::newRow("dec byte negative") << "-1"
                                       << "byte"
                                       << "DEC"
                                       << "from 0 to 255" << 0u;
    QTest::newRow("dec dword L#") << "L#100000"
                                  << "dword"
                                  << "DEC"
                                  << "" << 100000u;
    QTest::newRow("dec letters") << "12a"
                                 << "word"
                                 << "DEC"
                                 << "a whole number" << 0u;
    QTest::newRow("real") << "-3e2"
                          << "dword"
                          << "REAL"
                          << "" << 0xC3960000u;
    QTest::newRow("real comma") << "1,5"
                                << "dword"
                                << "REAL"
                                << "expected a real number" << 0u;
    QTest::newRow("S5TIME") << "S5T#1M30S"
                            << "word"
                            << "S5TIME"
                            << "" << 0x1900u;
    QTest::newRow("S5TIME too long") << "S5T#3H"
                                     << "word"
                                     << "S5TIME"
                                     << "from S5T#0MS to S5T#2H46M30S" << 0u;
    QTest::newRow("S5TIME units out of order") << "S5T#2S1M"
                                               << "word"
                                               << "S5TIME"
                                               << "expected a duration" << 0u;
    QTest::newRow("TIME") << "T#1s500ms"
                          << "dword"
                          << "TIME"
                          << "" << 1500u;
    QTest::newRow("TIME overflow") << "T#25D"
                                   << "dword"
                                   << "TIME"
                                   << "up to T#24D20H31M23S647MS" << 0u;
    QTest::newRow("counter") << "C#12"
                             << "word"
                             << "COUNTER"
                             << "" << 0x12u;
    QTest::newRow("counter 1000") << "C#1000"
                                  << "word"
                                  << "COUNTER"
                                  << "from 0 to 999" << 0u;
    QTest::newRow("char too many") << "'AB'"
                                   << "byte"
                                   << "CHAR"
                                   << "a byte takes 1 character" << 0u;
    QTest::newRow("char unquoted") << "A"
                                   << "byte"
                                   << "CHAR"
                                   << "in single quotes" << 0u;
    QTest::newRow("char bad escape") << "'$Z'"
                                     << "byte"
                                     << "CHAR"
                                     << "'$' is followed by" << 0u;
    QTest::newRow("empty") << " "
                           << "word"
                           << "HEX"
                           << "no value" << 0u;
}

void TestVarTable::badModifyValues() {
    QFETCH(QString, text);
    QFETCH(QString, kind);
    QFETCH(QString, format);
    QFETCH(QString, error);
    QFETCH(uint, value);
    std::string why;
    const auto v = parseModifyValue(text.toStdString(), kindOf(kind), fmt(format), why);
    if (error.isEmpty()) {
        QVERIFY2(v, why.c_str());
        QCOMPARE(uint(*v), value);
    } else {
        QVERIFY(!v);
        QVERIFY2(QString::fromStdString(why).contains(error), why.c_str());
    }
}

// One program touching every area the table reads.
void TestVarTable::liveValuesOfEveryArea() {
    TableRig r;
    QVERIFY2(r.start(withOb1("L EB 0\nT AB 4\nL 1234\nT MW 10\nL 2.5\nT MD 20\n"
                             "U E 0.0\nL S5T#2S\nSE T 3\nU E 0.0\nZV Z 1\n"
                             "L 7\nT DB1.DBW 0")),
             qPrintable(r.error));
    r.cpu.inputs()[0] = 0x01;
    r.clock.advance(10'000);
    r.cpu.runCycle();
    r.clock.advance(500'000);
    QCOMPARE(r.value("\"Start\""), QString("TRUE"));
    QCOMPARE(r.value("AB 4"), QString("B#16#01"));
    QCOMPARE(r.value("A 4.0"), QString("TRUE"));
    QCOMPARE(r.value("MW 10", VarFormat::Dec), QString("1234"));
    QCOMPARE(r.value("MD 20", VarFormat::Real), QString("2.5"));
    QCOMPARE(r.value("T 3"), QString("S5T#1S500MS"));
    QCOMPARE(r.value("Z 1"), QString("C#1"));
    QCOMPARE(r.value("\"Recipe\".Amount", VarFormat::Dec), QString("7"));
    QCOMPARE(r.value("DB1.Speed", VarFormat::Real), QString("1.5"));
}

void TestVarTable::modifyIsWrittenOnce() {
    TableRig r;
    // MW 0 counts cycles; MB 10 copies EB 0; AB 4 and MW 20 are not written.
    QVERIFY2(r.start(withOb1("L MW 0\n+ 1\nT MW 0\nL EB 0\nT MB 10\nL EB 1\nT MB 11")),
             qPrintable(r.error));
    r.cpu.runCycle();
    const std::vector<VarRow> rows = {
        {"MW 0", VarFormat::Dec, "100", {}},    {"EB 0", VarFormat::Hex, "16#05", {}},
        {"E 1.0", VarFormat::Bool, "TRUE", {}}, {"AB 4", VarFormat::Hex, "16#AA", {}},
        {"MW 20", VarFormat::Dec, "7", {}},     {"MW 30", VarFormat::Dec, "", {}}};
    Forces f;
    QVERIFY(f.set("E 1.0", 0, nullptr)); // a force wins over a modify
    r.cpu.setForces(f);
    QVERIFY(modifyRows(r.cpu, rows, r.ctx()).empty());
    QCOMPARE(r.mw(0), 1); // nothing written before the checkpoint
    QCOMPARE(int(r.cpu.pendingModifies()), 5);
    r.cpu.runCycle();
    QCOMPARE(r.mw(0), 101);
    QCOMPARE(int(r.cpu.markers()[10]), 5);
    QCOMPARE(int(r.cpu.markers()[11]), 0);
    QCOMPARE(int(r.cpu.outputs()[4]), 0xAA);
    QCOMPARE(r.mw(20), 7);
    QCOMPARE(int(r.cpu.pendingModifies()), 0);
    r.cpu.runCycle();
    QCOMPARE(r.mw(0), 102);                // written once
    QCOMPARE(int(r.cpu.markers()[10]), 0); // the next image read took the input back
    QCOMPARE(int(r.cpu.outputs()[4]), 0xAA);
    QCOMPARE(r.mw(20), 7); // markers keep it
}

// A timer's modify sets its time value: a running timer runs on from it.
// A counter's sets its count, which the program counts on from.
void TestVarTable::modifyTimersAndCounters() {
    TableRig r;
    QVERIFY2(r.start(withOb1("U E 0.0\nL S5T#10S\nSE T 1\nU T 1\n= A 4.0\n"
                             "U E 0.1\nZV Z 2\nL Z 2\nT MW 30")),
             qPrintable(r.error));
    r.cpu.inputs()[0] = 0x01;
    r.cpu.runCycle();
    r.clock.advance(1'000'000);
    const std::vector<VarRow> rows = {{"T 1", VarFormat::Auto, "S5T#2S", {}},
                                      {"Z 2", VarFormat::Auto, "C#41", {}}};
    QVERIFY(modifyRows(r.cpu, rows, r.ctx()).empty());
    QCOMPARE(r.value("T 1"), QString("S5T#9S")); // not before the checkpoint
    r.cpu.inputs()[0] = 0x03;
    r.cpu.runCycle();
    QCOMPARE(r.mw(30), 42); // C#41, then counted up by the rising E 0.1
    QCOMPARE(r.value("T 1"), QString("S5T#2S"));
    r.clock.advance(1'990'000);
    r.cpu.runCycle();
    QCOMPARE(int(r.cpu.outputs()[4]), 0);
    r.clock.advance(10'000);
    r.cpu.runCycle();
    QCOMPARE(int(r.cpu.outputs()[4]), 1); // 2 s after the modify, not 10 s after the start
    QCOMPARE(r.mw(30), 42);               // counted once

    std::string why;
    Operand t1;
    t1.kind = OperandKind::Timer;
    t1.offset = 1;
    t1.text = "T 1";
    QVERIFY(!r.cpu.writeValue(t1, 0x0ABC, &why)); // not BCD
    QCOMPARE(QString::fromStdString(why), QString("'T 1': not a time value (S5TIME, such as "
                                                  "S5T#2S)"));
    QCOMPARE(r.value("T 1"), QString("S5T#0MS")); // expired, untouched by the refusal
}

void TestVarTable::modifyInStop() {
    TableRig r;
    QVERIFY2(r.start(withOb1("NOP 0")), qPrintable(r.error));
    r.cpu.setMode(Mode::Stop);
    const std::vector<VarRow> rows = {
        {"MW 20", VarFormat::Dec, "7", {}},  {"DB1.Amount", VarFormat::Dec, "-3", {}},
        {"E 0.0", VarFormat::Bool, "1", {}}, {"T 1", VarFormat::Auto, "S5T#1S", {}},
        {"MW 22", VarFormat::Dec, "x", {}},  {"DB2.DBW 0", VarFormat::Dec, "1", {}}};
    const std::vector<std::string> refused = modifyRows(r.cpu, rows, r.ctx());
    QCOMPARE(r.mw(20), 7);
    QCOMPARE(r.value("DB1.Amount", VarFormat::Dec), QString("-3"));
    QCOMPARE(int(r.cpu.pendingModifies()), 0);
    QStringList got;
    for (const std::string& s : refused)
        got << QString::fromStdString(s);
    QCOMPARE(r.cpu.timerValue(1), 100); // S5T#1S: 100 x 10 ms
    QCOMPARE(got, QStringList({"MW 22: 'x': expected a whole number from -32768 to 32767 for a "
                               "word",
                               "DB2.DBW 0: DB 2 is not in the loaded program",
                               "E 0.0: inputs and outputs are not modified in STOP (a start "
                               "reads the inputs anew and clears the outputs)"}));
}

void TestVarTable::forcingPerArea_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error"); // empty: forced
    QTest::newRow("input bit") << "E 0.3"
                               << "BOOL"
                               << "TRUE"
                               << "";
    QTest::newRow("output word") << "AW 4"
                                 << "HEX"
                                 << "W#16#A55A"
                                 << "";
    QTest::newRow("input symbol") << "\"Start\""
                                  << ""
                                  << "1"
                                  << "";
    QTest::newRow("marker") << "M 0.1"
                            << ""
                            << "1"
                            << "M 0.1: only inputs and outputs can be forced";
    QTest::newRow("data block") << "DB1.DBW 0"
                                << "DEC"
                                << "1"
                                << "DB1.DBW 0: only inputs and outputs can be forced";
    QTest::newRow("timer") << "T 1"
                           << ""
                           << "S5T#1S"
                           << "T 1: only inputs and outputs can be forced";
    QTest::newRow("bad value") << "EB 0"
                               << "DEC"
                               << "300"
                               << "EB 0: '300': expected a whole number from 0 to 255 for a byte";
    QTest::newRow("no value") << "E 0.0"
                              << ""
                              << ""
                              << "no row has a value to force";
}

void TestVarTable::forcingPerArea() {
    QFETCH(QString, address);
    QFETCH(QString, format);
    QFETCH(QString, value);
    QFETCH(QString, error);
    TableRig r;
    QVERIFY2(r.start(withOb1("NOP 0")), qPrintable(r.error));
    const VarRow row{address.toStdString(),
                     format.isEmpty() ? VarFormat::Auto : fmt(format),
                     value.toStdString(),
                     {}};
    Forces f;
    QVERIFY(f.set("A 0.0", 1, nullptr)); // what was there before
    std::vector<std::string> refused;
    const bool ok = forcesFromRows({row}, r.ctx(), f, refused);
    QCOMPARE(ok, error.isEmpty());
    if (!ok) {
        QCOMPARE(QString::fromStdString(refused.back()), error);
        QVERIFY(isForced(f, resolveRow({"A 0.0", {}, {}, {}}, r.ctx()).where)); // untouched
        return;
    }
    // The table's set replaces the force job.
    QVERIFY(!isForced(f, resolveRow({"A 0.0", {}, {}, {}}, r.ctx()).where));
    QVERIFY(isForced(f, resolveRow(row, r.ctx()).where));
}

void TestVarTable::forcesHoldAcrossStopRunAndReload() {
    TableRig r;
    // AB 0 echoes EB 0; AB 1 is 0 from the program.
    const QString prog = withOb1("L EB 0\nT AB 0\nL 0\nT AB 1");
    QVERIFY2(r.start(prog), qPrintable(r.error));
    Forces f;
    std::vector<std::string> refused;
    QVERIFY(forcesFromRows({{"E 0.1", VarFormat::Bool, "TRUE", {}},
                            {"AB 1", VarFormat::Hex, "16#3C", {}},
                            {"MW 0", VarFormat::Dec, "", {}}},
                           r.ctx(), f, refused));
    r.cpu.setForces(f);
    auto cycle = [&](std::uint8_t trainer) {
        r.cpu.inputs()[0] = trainer; // what the trainer writes
        r.clock.advance(10'000);
        r.cpu.runCycle();
    };
    cycle(0x00);
    QCOMPARE(r.value("E 0.1"), QString("TRUE")); // overwritten after the image read
    QCOMPARE(int(r.cpu.outputs()[0]), 0x02);
    QCOMPARE(int(r.cpu.outputs()[1]), 0x3C); // the trainer sees the forced output
    r.cpu.setMode(Mode::Stop);
    QCOMPARE(int(r.cpu.outputs()[1]), 0); // STOP: outputs off, force kept
    r.cpu.setMode(Mode::Run);
    cycle(0x01);
    QCOMPARE(int(r.cpu.outputs()[0]), 0x03);
    QCOMPARE(int(r.cpu.outputs()[1]), 0x3C);
    r.cpu.setMode(Mode::Stop);
    QVERIFY2(r.start(prog), qPrintable(r.error)); // reload
    cycle(0x00);
    QCOMPARE(int(r.cpu.outputs()[0]), 0x02);
    QCOMPARE(int(r.cpu.outputs()[1]), 0x3C);
    r.cpu.setForces({});
    cycle(0x00);
    QCOMPARE(int(r.cpu.outputs()[0]), 0x00);
    QCOMPARE(int(r.cpu.outputs()[1]), 0x00);
}

void TestVarTable::fileRoundTrip() {
    const std::vector<VarRow> rows = {{"E 0.3", VarFormat::Bool, "TRUE", "start button"},
                                      {"\"Recipe\".Amount", VarFormat::Dec, "12", ""},
                                      {"MW 10", VarFormat::Auto, "", "tab\there; and \"quotes\""},
                                      {"DB1.DBX 4.0", VarFormat::Auto, "", ""}};
    QTemporaryDir dir;
    const std::string path = dir.filePath("t.vat").toStdString();
    QVERIFY(!saveVarTableFile(path, rows));
    std::vector<VarRow> back;
    const auto e = loadVarTableFile(path, back);
    QVERIFY2(!e, e ? e->toString().c_str() : "");
    QCOMPARE(int(back.size()), 4);
    QCOMPARE(back[1], rows[1]);
    QCOMPARE(back[3], rows[3]);
    QCOMPARE(back[2].comment, std::string("tab here; and \"quotes\""));
    // A missing file names itself.
    const auto missing = loadVarTableFile(dir.filePath("none.vat").toStdString(), back);
    QVERIFY(missing && missing->toString().find("none.vat: cannot be read") != std::string::npos);
    QCOMPARE(int(back.size()), 4);
}

void TestVarTable::badFiles_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");
    const QByteArray h = "// a table\nVARTABLE 1\n";
    QTest::newRow("no header") << QByteArray("E 0.0\tBOOL\n")
                               << "t.vat:1: expected the header line 'VARTABLE 1'";
    QTest::newRow("empty") << QByteArray("// only a comment\n")
                           << "t.vat: no header line 'VARTABLE 1': not a variable table";
    QTest::newRow("newer version")
        << QByteArray("VARTABLE 2\n") << "t.vat:1: version 2 is newer than this program reads (1)";
    QTest::newRow("unknown format") << h + "MW 0\tDECIMAL\n"
                                    << "t.vat:3: unknown format 'DECIMAL' (BOOL, BIN, HEX, DEC, "
                                       "CHAR, REAL, S5TIME, TIME, COUNTER)";
    QTest::newRow("format does not fit")
        << h + "E 0.0\tBOOL\nMW 0\tREAL\n"
        << "t.vat:4: 'MW 0': format REAL does not fit a word (HEX, BIN, DEC, CHAR, S5TIME, "
           "COUNTER)";
    QTest::newRow("bad address") << h + "\r\nMW 10 DEC 42\r\n"
                                 << "t.vat:4: 'MW 10 DEC 42': 'MW 10 DEC 42' is not an address";
    QTest::newRow("bad value") << h + "MB 0\tDEC\t256\n"
                               << "t.vat:3: modify value '256': expected a whole number from 0 "
                                  "to 255 for a byte";
    QTest::newRow("five fields") << h + "MB 0\tDEC\t1\tc\td\n"
                                 << "t.vat:3: expected at most 4 fields separated by tabs "
                                    "(address, format, modify value, comment), found 5";
    QTest::newRow("no address") << h + "\tDEC\t1\n"
                                << "t.vat:3: no address";
    QTest::newRow("control character")
        << h + QByteArray("MB 0\tDEC\t1\tc\x01\n") << "t.vat:3: a control character in a field";
    QTest::newRow("long line") << h + "MB 0\tDEC\t1\t" + QByteArray(5000, 'x') + "\n"
                               << "t.vat:3: the line is longer than 4096 bytes";
}

void TestVarTable::badFiles() {
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    std::vector<VarRow> rows = {{"MW 0", VarFormat::Dec, "1", "kept"}};
    const auto e =
        readVarTable(std::string_view(text.constData(), size_t(text.size())), "t.vat", rows);
    QVERIFY(e);
    QVERIFY2(QString::fromStdString(e->toString()).startsWith(error), e->toString().c_str());
    QCOMPARE(int(rows.size()), 1); // nothing half-loaded
    QCOMPARE(rows[0].comment, std::string("kept"));
}

// Only a regular file is read as a variable table, opened without
// blocking: a FIFO, a folder or a device is refused at once (the panel
// stayed at "loading" for good on a FIFO), as is a file over 1 MiB.
void TestVarTable::fileKinds_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    const QString notRegular =
        ": not a regular file (a folder, a pipe or a device cannot be a variable table)";
    QTest::newRow("FIFO without a writer") << "fifo" << notRegular;
    QTest::newRow("folder") << "folder" << notRegular;
    QTest::newRow("endless device") << "/dev/zero" << notRegular;
    QTest::newRow("oversized") << "big"
                               << ": too large for a variable table (more than 1048576 bytes)";
}

void TestVarTable::fileKinds() {
    QFETCH(QString, kind);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QString path = dir.filePath("t.vat");
    if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "folder") {
        path = dir.path();
    } else if (kind.startsWith('/')) {
        path = kind;
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("VARTABLE 1\n");
        QVERIFY(f.resize(qint64(MaxVarTableFileBytes) + 1));
    }
    std::vector<VarRow> rows = {{"MW 0", VarFormat::Dec, "1", "kept"}};
    const auto e = loadVarTableFile(QFile::encodeName(path).toStdString(), rows);
    QVERIFY(e);
    QCOMPARE(QString::fromStdString(e->toString()), path + error);
    QCOMPARE(int(rows.size()), 1);
}

QTEST_APPLESS_MAIN(TestVarTable)
#include "tst_vartable.moc"
