// Symbol tables: the four readers and their errors, combining files, the
// file beside a program, "quoted" operands in both mnemonic sets, and a
// program written with the basic trainer's I/O list run end to end.

#include "cli/headless.h"
#include "cpu/cpu.h"
#include "source/parser.h"
#include "source/programfile.h"
#include "source/symbols.h"

#include <QTemporaryDir>
#include <QtTest>
#include <sstream>
#include <sys/stat.h>

using namespace softplc;

namespace {

QString sourceDir() {
    return qEnvironmentVariable("TRENVIK_SOURCE_DIR") + "/";
}

// One record of the engineering tool's .asc export: "126," and the symbol,
// address, data type and comment fields padded to 24, 12, 10 and 80.
QByteArray asc(const QString& name, const QString& addr, const QString& type,
               const QString& comment) {
    return ("126," + name.leftJustified(24) + addr.leftJustified(12) + type.leftJustified(10) +
            comment.leftJustified(80) + "\r\n")
        .toLatin1();
}

QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
    return f.fileName();
}

// symbol -> "address type" in the German set, for comparing a whole table.
QString describe(const SymbolTable& t, const char* name) {
    const Symbol* s = t.find(name);
    if (!s)
        return "missing";
    return QString::fromStdString(s->addressText(Mnemonics::German) + " " + s->type);
}

const char* const OperandTable = "Start,E 1.2,BOOL\n"
                                 "Lamp,Q 8.0,BOOL\n"
                                 "Speed,MW 10,INT\n"
                                 "Level,IB 3,BYTE\n"
                                 "Total,MD 20,REAL\n"
                                 "T_Wait,T 5,TIMER\n"
                                 "Parts,C 1,COUNTER\n"
                                 "Pressure,PIW 256,INT\n"
                                 "Main,FC 1,FC 1\n"
                                 "Recipe,DB 10,DB 10\n";

} // namespace

class TestSymbols : public QObject {
    Q_OBJECT

private slots:
    void readers_data();
    void readers();
    void trainerIoLists_data();
    void trainerIoLists();
    void filesCombineOrLeaveTheTable();
    void symbolFileKinds_data();
    void symbolFileKinds();
    void offendingValuesQuotedShort();
    void symbolFileBesideTheProgram();
    void operands_data();
    void operands();
    void operandErrors_data();
    void operandErrors();
    void trainerSymbolsRunHeadless();
    void dataBlockMembersBySymbol();
};

void TestSymbols::readers_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error"); // empty: loads
    QTest::addColumn<QString>("name");  // a symbol to look at
    QTest::addColumn<QString>("what");  // its German address and type

    const QByteArray ascTable = asc("Start_M1", "E       1.2", "BOOL", "start M1") +
                                asc("Speed", "MW     10", "INT", "") +
                                asc("T_Wait", "T       5", "TIMER", "settle time") +
                                asc("Parts", "C       1", "COUNTER", "");
    QTest::newRow("asc") << "tab.asc" << ascTable << ""
                         << "Speed"
                         << "MW 10 INT";
    QTest::newRow("asc, English counter") << "tab.asc" << ascTable << ""
                                          << "parts"
                                          << "Z 1 COUNTER";
    QTest::newRow("asc, trailing blanks cut, no type")
        << "tab.asc" << QByteArray("126,Lamp                    A       8.0\n") << ""
        << "Lamp"
        << "A 8.0 BOOL";
    // Latin-1 as the tool writes it: the columns count characters.
    QTest::newRow("asc, Latin-1 name")
        << "tab.asc"
        << asc(QString::fromUtf8("Lüfter"), "Q 9.1", "BOOL", QString::fromUtf8("Zuluft öffnen"))
        << "" << QString::fromUtf8("lüfter") << "A 9.1 BOOL";
    QTest::newRow("asc, no record length")
        << "tab.asc" << QByteArray("Start_M1                E       1.2 BOOL\n")
        << "tab.asc:1: expected a record length"
        << ""
        << "";
    QTest::newRow("asc, record ends in the name")
        << "tab.asc" << asc("A", "E 0.0", "", "") + "126,Short\n"
        << "tab.asc:2: the record ends before the address"
        << ""
        << "";

    QTest::newRow("sdf, padded fields") << "tab.sdf"
                                        << QByteArray("\"Start_M1                \",\"I       "
                                                      "1.2\",\"BOOL      \",\"start M1\"\r\n"
                                                      "\"Speed\",\"MW 10\",\"WORD\",\"\"\r\n")
                                        << ""
                                        << "START_M1"
                                        << "E 1.2 BOOL";
    QTest::newRow("sdf, blocks and peripherals are kept")
        << "tab.sdf"
        << QByteArray("\"Main\",\"OB 1\",\"OB 1\",\"\"\n\"Pressure\",\"PEW 256\",\"INT\",\"\"\n")
        << ""
        << "Pressure"
        << "PEW 256 INT";
    QTest::newRow("sdf, quote not closed")
        << "tab.sdf" << QByteArray("\"A\",\"E 0.0\",\"BOOL\",\"\"\n\"B\",\"E 0.1\n")
        << "tab.sdf:2: a quote is not closed"
        << ""
        << "";
    QTest::newRow("sdf, bad bit number")
        << "tab.sdf" << QByteArray("\"Valve\",\"E 0.9\",\"BOOL\",\"\"\n")
        << "tab.sdf:1: symbol \"Valve\": 'E 0.9' is not an address"
        << ""
        << "";

    QTest::newRow("csv, header, comma")
        << "tab.csv" << QByteArray("Symbol,Address,Type,Comment\nGo,I 0.0,BOOL,\"go, now\"\n") << ""
        << "go"
        << "E 0.0 BOOL";
    QTest::newRow("csv, semicolon, no type, comments")
        << "tab.csv" << QByteArray("# markers\nStep 1;M 10.0\nCount;MW 12;INT;pieces\n") << ""
        << "Count"
        << "MW 12 INT";
    QTest::newRow("csv, type does not fit the address")
        << "tab.csv" << QByteArray("A,E 0.0\nSpeed,MW 10,BOOL\n")
        << "tab.csv:2: symbol \"Speed\": data type BOOL does not fit the address MW 10"
        << ""
        << "";
    QTest::newRow("csv, unknown type") << "tab.csv" << QByteArray("Speed,MW 10,FLOAT\n")
                                       << "tab.csv:1: symbol \"Speed\": data type FLOAT"
                                       << ""
                                       << "";
    QTest::newRow("csv, names differ only in case")
        << "tab.csv" << QByteArray("Motor1,E 0.0\n\nMOTOR1,E 1.0\n")
        << "tab.csv:3: symbol \"MOTOR1\" is defined twice (first at line 1)"
        << ""
        << "";
    QTest::newRow("csv, no address")
        << "tab.csv" << QByteArray("Motor1,\n") << "tab.csv:1: symbol \"Motor1\" has no address"
        << ""
        << "";
    QTest::newRow("csv, too many fields")
        << "tab.csv" << QByteArray("a,E 0.0,BOOL,x,y\n") << "tab.csv:1: expected symbol,address"
        << ""
        << "";
    QTest::newRow("csv, name too long")
        << "tab.csv" << QByteArray("Abcdefghijklmnopqrstuvwxy,E 0.0\n")
        << "longer than 24 characters"
        << ""
        << "";
    QTest::newRow("csv, a word is no address")
        << "tab.csv" << QByteArray("Go,Start\n")
        << "tab.csv:1: symbol \"Go\": 'Start' is not an address"
        << ""
        << "";

    QTest::newRow("io, comment from the Meaning column")
        << "x.io"
        << QByteArray("INPUTS\nAddr  Symbol     Meaning      Driven by\n----- ---------- "
                      "------------ ---------\nE0.0  POWER_ON   power on     e-stop\n\nE1.2  "
                      "GO         go           button\nNot used: E0.1,\n  E0.2 TO E0.7\n")
        << ""
        << "GO"
        << "E 1.2 BOOL";
    QTest::newRow("io, row without a symbol")
        << "x.io" << QByteArray("Addr  Symbol  Meaning\nE0.0\n")
        << "x.io:2: the row of E0.0 has no symbol"
        << ""
        << "";
    QTest::newRow("io, no table") << "x.io" << QByteArray("just some notes\n")
                                  << "x.io: no I/O list rows found"
                                  << ""
                                  << "";

    QTest::newRow("seq, with '=' and without, comment kept")
        << "x.seq"
        << QByteArray("; assignment list\r\n=\tE 1.2\tStart_M1\tstart M1\r\n"
                      "\tMW 10\tSpeed\r\nPEW 256\tLevel\tanalog\r\n=\tFC 3\tMode\r\n")
        << ""
        << "Speed"
        << "MW 10 WORD";
    QTest::newRow("seq, block symbol") << "x.seq" << QByteArray("=\tFC 3\tMode\n") << ""
                                       << "Mode"
                                       << "FC 3 ";
    QTest::newRow("seq, no symbol") << "x.seq" << QByteArray("=\tE 1.2\tGo\n=\tE 1.3\n")
                                    << "x.seq:2: expected address<TAB>symbol"
                                    << ""
                                    << "";
    QTest::newRow("seq, bad address") << "x.seq" << QByteArray("=\tX 1.2\tGo\n") << "x.seq:1:"
                                      << ""
                                      << "";

    // Without a known extension the content decides.
    QTest::newRow("sniffed asc") << "tab.txt" << asc("Go", "I 0.0", "BOOL", "") << ""
                                 << "Go"
                                 << "E 0.0 BOOL";
    QTest::newRow("sniffed sdf") << "tab.txt" << QByteArray("\"Go\",\"I 0.0\",\"BOOL\",\"\"\n")
                                 << ""
                                 << "Go"
                                 << "E 0.0 BOOL";
    QTest::newRow("sniffed io") << "tab" << QByteArray("Addr Symbol\nA8.1 M1_RUN_FWD\n") << ""
                                << "m1_run_fwd"
                                << "A 8.1 BOOL";
    QTest::newRow("sniffed csv") << "tab.txt" << QByteArray("Go;I 0.0\n") << ""
                                 << "Go"
                                 << "E 0.0 BOOL";
}

void TestSymbols::readers() {
    QFETCH(QString, file);
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    QFETCH(QString, name);
    QFETCH(QString, what);
    // A table that already holds a symbol: an error adds nothing to it.
    SymbolTable t;
    QVERIFY(!readSymbols("Kept,M 99.0", "kept.csv", t));
    auto e =
        readSymbols(std::string_view(text.constData(), size_t(text.size())), file.toStdString(), t);
    if (!error.isEmpty()) {
        QVERIFY(e.has_value());
        QVERIFY2(QString::fromStdString(e->toString()).startsWith(error) ||
                     QString::fromStdString(e->toString()).contains(error),
                 e->toString().c_str());
        QCOMPARE(int(t.size()), 1);
        return;
    }
    QVERIFY2(!e, e ? e->toString().c_str() : "");
    QCOMPARE(describe(t, name.toUtf8().constData()), what);
}

void TestSymbols::trainerIoLists_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("comment");

    QTest::newRow("basic") << "plants/basic/trenvik_app1.io" << 101 << "C7_LT"
                           << "A 15.4 BOOL"
                           << "light of btnE5_1: C7";
    QTest::newRow("spraying") << "plants/spraying/trenvik_app2.io" << 85 << "SPRAY2_EXIT_LB"
                              << "E 7.0 BOOL"
                              << "spray station 2 exit light barrier";
}

void TestSymbols::trainerIoLists() {
    QFETCH(QString, file);
    QFETCH(int, count);
    QFETCH(QString, name);
    QFETCH(QString, what);
    QFETCH(QString, comment);
    SymbolTable t;
    auto e = loadSymbolFiles({(sourceDir() + file).toStdString()}, t);
    QVERIFY2(!e, e ? e->toString().c_str() : "");
    QCOMPARE(int(t.size()), count);
    QCOMPARE(describe(t, name.toUtf8().constData()), what);
    QCOMPARE(QString::fromStdString(t.find(name.toStdString())->comment), comment);
    // The "Not used" notes below the tables are no rows.
    QVERIFY(!t.find("to"));
}

void TestSymbols::filesCombineOrLeaveTheTable() {
    QTemporaryDir dir;
    const std::string a = write(dir, "a.csv", "Motor,E 0.0\nLamp,A 8.0\n").toStdString();
    const std::string b = write(dir, "b.sdf", "\"Speed\",\"MW 2\",\"INT\",\"\"\n").toStdString();
    const std::string dup = write(dir, "dup.sdf",
                                  "\"Speed\",\"MW 2\",\"INT\",\"\"\n"
                                  "\"motor\",\"E 0.1\",\"BOOL\",\"\"\n")
                                .toStdString();
    SymbolTable t;
    QVERIFY(!loadSymbolFiles({a, b}, t));
    QCOMPARE(int(t.size()), 3);

    // A name in two files names both places; the table stays as it was.
    auto e = loadSymbolFiles({a, dup}, t);
    QVERIFY(e.has_value());
    QCOMPARE(QString::fromStdString(e->toString()),
             QString::fromStdString(dup + ":2: symbol \"motor\" is defined twice (first at " + a +
                                    ":1)"));
    QCOMPARE(int(t.size()), 3);
    QVERIFY(t.find("Speed"));

    e = loadSymbolFiles({a, dir.filePath("none.csv").toStdString()}, t);
    QVERIFY(e && e->unreadable);
    QVERIFY2(QString::fromStdString(e->toString())
                 .startsWith(dir.filePath("none.csv") + ": cannot be read: "),
             e->toString().c_str());
    QCOMPARE(int(t.size()), 3);
}

// A symbol file gets the rules of program files, named as what it is: only
// a regular file (a pipe opened without blocking), no more than the size
// limit, and UTF-16 named as such. The table stays as it was.
void TestSymbols::symbolFileKinds_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    QTest::newRow("FIFO without a writer")
        << "fifo"
        << ": not a regular file (a folder, a pipe or a device cannot be a symbol file)";
    QTest::newRow("folder") << "folder"
                            << ": not a regular file";
    QTest::newRow("endless device") << "/dev/zero"
                                    << ": not a regular file";
    QTest::newRow("oversized") << "big"
                               << ": too large for a symbol file (more than 4194304 bytes)";
    QTest::newRow("UTF-16") << "utf16"
                            << ":1: the file looks like UTF-16 text; save it as UTF-8";
}

void TestSymbols::symbolFileKinds() {
    QFETCH(QString, kind);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QString path = dir.filePath("t.csv");
    if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "folder") {
        path = dir.path();
    } else if (kind.startsWith('/')) {
        path = kind;
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (kind == "big") {
            QVERIFY(f.resize(MaxProgramFileBytes + 1)); // sparse
        } else {
            const QString text = QStringLiteral("Motor,E 0.0\n");
            f.write("\xFF\xFE");
            f.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        }
    }
    SymbolTable t;
    const std::string good = write(dir, "good.csv", "Motor,E 0.0\n").toStdString();
    QVERIFY(!loadSymbolFiles({good}, t));
    const auto e = loadSymbolFiles({good, path.toStdString()}, t);
    QVERIFY(e);
    const QString text = QString::fromStdString(e->toString());
    QVERIFY2(text.startsWith(path + error), qPrintable(text));
    QVERIFY(!text.contains("program"));
    QCOMPARE(int(t.size()), 1);
}

// A value the message echoes is cut at 80 characters and its control
// characters and stray bytes are escaped: a 1 MB name is one short line.
void TestSymbols::offendingValuesQuotedShort() {
    SymbolTable t;
    const std::string huge(1 << 20, 'N');
    auto e = readSymbols(huge + ",E 0.0\n", "t.csv", t);
    QVERIFY(e);
    QCOMPARE(QString::fromStdString(e->toString()),
             "t.csv:1: symbol \"" + QString(80, 'N') + "...\" is longer than 24 characters");
    e = readSymbols(std::string("A\x01\x1b[2J,E 0.0\n"), "t.csv", t);
    QVERIFY(e);
    QCOMPARE(QString::fromStdString(e->toString()),
             QStringLiteral("t.csv:1: symbol \"A\\x01\\x1B[2J\": a name cannot hold '\"' "
                            "or control characters"));
    e = readSymbols("Valve,E " + std::string(5000, '9') + "\n", "t.csv", t);
    QVERIFY(e && e->message.size() < 300);
}

void TestSymbols::symbolFileBesideTheProgram() {
    QTemporaryDir dir;
    const std::string prog = write(dir, "prog.awl", "SET").toStdString();
    QCOMPARE(findSymbolFileBeside(prog), std::string());
    // A folder of that name is no table.
    QVERIFY(QDir(dir.path()).mkdir("prog.sdf"));
    QCOMPARE(findSymbolFileBeside(prog), std::string());
    write(dir, "prog.io", "Addr Symbol\nE0.0 GO\n");
    QCOMPARE(findSymbolFileBeside(prog), dir.filePath("prog.io").toStdString());
    write(dir, "prog.csv", "Go,E 0.0\n");
    QCOMPARE(findSymbolFileBeside(prog), dir.filePath("prog.csv").toStdString());
    write(dir, "prog.asc", asc("Go", "E 0.0", "BOOL", ""));
    QCOMPARE(findSymbolFileBeside(prog), dir.filePath("prog.asc").toStdString());

    // Given with --symbols as well, the file is read once, not twice.
    SymbolTable t;
    auto e = loadProgramSymbols(prog, {dir.filePath("prog.asc").toStdString()}, t);
    QVERIFY2(!e, e ? e->toString().c_str() : "");
    QCOMPARE(int(t.size()), 1);
    // Beside it and given: both count, and a name in both is an error.
    e = loadProgramSymbols(prog, {dir.filePath("prog.csv").toStdString()}, t);
    QVERIFY(e && e->message.find("defined twice") != std::string::npos);
}

void TestSymbols::operands_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("op"); // of the last instruction
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("bit");

    const int in = int(Area::Input), out = int(Area::Output), mk = int(Area::Marker),
              none = int(Area::None);
    QTest::newRow("German bit") << "U \"Start\"" << int(Op::A) << int(OperandKind::Bit) << in << 1
                                << 2;
    QTest::newRow("English bit, any case")
        << "A \"START\"\n= \"lamp\"" << int(Op::Assign) << int(OperandKind::Bit) << out << 8 << 0;
    QTest::newRow("German output")
        << "U E 0.0\n= \"Lamp\"" << int(Op::Assign) << int(OperandKind::Bit) << out << 8 << 0;
    QTest::newRow("load word") << "L \"Speed\"" << int(Op::LoadWord) << int(OperandKind::Word) << mk
                               << 10 << 0;
    QTest::newRow("transfer double word") << "L 1.5\nT \"Total\"" << int(Op::TransferDword)
                                          << int(OperandKind::Dword) << mk << 20 << 0;
    QTest::newRow("load input byte")
        << "L \"Level\"" << int(Op::LoadByte) << int(OperandKind::Byte) << in << 3 << 0;
    QTest::newRow("German on-delay timer")
        << "U E 0.0\nL S5T#1S\nSE \"T_Wait\"" << int(Op::TimerStart) << int(OperandKind::Timer)
        << none << 5 << 0;
    QTest::newRow("English on-delay timer")
        << "A I 0.0\nL S5T#1S\nSD \"T_Wait\"" << int(Op::TimerStart) << int(OperandKind::Timer)
        << none << 5 << 0;
    QTest::newRow("timer as a bit")
        << "U \"T_Wait\"" << int(Op::LogicTimer) << int(OperandKind::Timer) << none << 5 << 0;
    QTest::newRow("German counter")
        << "ZV \"Parts\"" << int(Op::CounterUp) << int(OperandKind::Counter) << none << 1 << 0;
    QTest::newRow("English counter")
        << "CU \"Parts\"" << int(Op::CounterUp) << int(OperandKind::Counter) << none << 1 << 0;
    QTest::newRow("reset a timer")
        << "R \"T_Wait\"" << int(Op::TimerReset) << int(OperandKind::Timer) << none << 5 << 0;
    QTest::newRow("load a counter")
        << "L \"Parts\"" << int(Op::LoadCounter) << int(OperandKind::Counter) << none << 1 << 0;
    QTest::newRow("peripheral input word")
        << "L \"Pressure\"" << int(Op::LoadWord) << int(OperandKind::Word) << int(Area::PeriphIn)
        << 256 << 0;
    QTest::newRow("symbol with a space")
        << "U \"Start\"\n= \"Step 1\"" << int(Op::Assign) << int(OperandKind::Bit) << mk << 4 << 1;
}

void TestSymbols::operands() {
    QFETCH(QString, program);
    QFETCH(int, op);
    QFETCH(int, kind);
    QFETCH(int, area);
    QFETCH(int, offset);
    QFETCH(int, bit);
    SymbolTable t;
    QVERIFY(!readSymbols(std::string(OperandTable) + "\"Step 1\",M 4.1\n", "t.csv", t));
    ParseOptions po;
    po.symbols = &t;
    const std::string text = program.toStdString();
    auto r = parseProgram(text, "prog.awl", po);
    auto* e = std::get_if<ParseError>(&r);
    QVERIFY2(!e, e ? e->toString().c_str() : "");
    const auto& code = std::get<Program>(r).blocks.front().code;
    const Instruction& in = code[code.size() - 2]; // before the block end
    QCOMPARE(int(in.op), op);
    QCOMPARE(int(in.opd.kind), kind);
    QCOMPARE(int(in.opd.area), area);
    QCOMPARE(int(in.opd.offset), offset);
    QCOMPARE(int(in.opd.bit), bit);
    QVERIFY(in.opd.text.front() == '"');
}

void TestSymbols::operandErrors_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("withTable");
    QTest::addColumn<QString>("error"); // the whole message with its place

    QTest::newRow("unknown symbol")
        << "SET\n  U    \"Stop\"" << true << "prog.awl:2:8: unknown symbol \"Stop\"";
    QTest::newRow("no table") << "U \"Start\"" << false
                              << "prog.awl:1:3: unknown symbol \"Start\" (no symbol table is "
                                 "loaded; give one with --symbols=FILE)";
    QTest::newRow("BOOL loaded, German")
        << "L \"Start\"" << true
        << "prog.awl:1:3: \"Start\" is a BOOL at E 1.2, which 'L' cannot use; it takes a byte, "
           "word, double word, timer or counter";
    QTest::newRow("BOOL transferred, English")
        << "A I 0.0\nT \"Start\"" << true
        << "prog.awl:2:3: \"Start\" is a BOOL at I 1.2, which 'T' cannot use; it takes a byte, "
           "word or double word";
    QTest::newRow("INT as a bit") << "U \"Speed\"" << true
                                  << "prog.awl:1:3: \"Speed\" is an INT at MW 10, which 'U' cannot "
                                     "use; it takes a bit, a timer or a counter";
    QTest::newRow("counter started as a timer")
        << "U E 0.0\nSE \"Parts\"" << true
        << "prog.awl:2:4: \"Parts\" is a COUNTER at Z 1, which 'SE' cannot use; it takes a timer";
    QTest::newRow("symbol where a constant belongs")
        << "L 1\n+ \"Speed\"" << true
        << "prog.awl:2:3: \"Speed\" is an INT at MW 10, which '+' cannot use; it takes a constant";
    QTest::newRow("transfer to a peripheral input")
        << "T \"Pressure\"" << true
        << "prog.awl:1:3: '\"Pressure\"' is a peripheral input: it can only be read with 'L'";
    QTest::newRow("block") << "U \"Main\"" << true
                           << "prog.awl:1:3: \"Main\" is the block FC 1; 'U' cannot use a block";
    QTest::newRow("quote not closed")
        << "U \"Start" << true << "prog.awl:1:3: a symbol name needs a closing quote";
    QTest::newRow("member of a symbol that is no data block")
        << "L \"Speed\".Amount" << true
        << "prog.awl:1:3: \"Speed\" is MW 10, not a data block; only a data block's symbol "
           "takes a member after the dot";
    QTest::newRow("member of an unknown data block symbol")
        << "L \"Menu\".Amount" << true << "prog.awl:1:3: unknown symbol \"Menu\"";
    QTest::newRow("data block symbol without its block")
        << "L \"Recipe\".Amount" << true << "prog.awl:1:3: ";
    QTest::newRow("text after the symbol")
        << "U \"Start\" x" << true << "prog.awl:1:11: unexpected text after the operand";
}

void TestSymbols::operandErrors() {
    QFETCH(QString, program);
    QFETCH(bool, withTable);
    QFETCH(QString, error);
    SymbolTable t;
    QVERIFY(!readSymbols(OperandTable, "t.csv", t));
    ParseOptions po;
    po.symbols = withTable ? &t : nullptr;
    const std::string text = program.toStdString();
    auto r = parseProgram(text, "prog.awl", po);
    auto* e = std::get_if<ParseError>(&r);
    QVERIFY(e);
    QVERIFY2(QString::fromStdString(e->toString()).startsWith(error), e->toString().c_str());
}

// A data block's symbol with a member of its declaration: "Recipe".Amount
// reads and writes what DB10.Amount does.
void TestSymbols::dataBlockMembersBySymbol() {
    SymbolTable t;
    QVERIFY(!readSymbols(OperandTable, "t.csv", t));
    ParseOptions po;
    po.symbols = &t;
    const std::string text = "DATA_BLOCK DB 10\n  STRUCT\n    Amount : INT := 7;\n"
                             "    Done : BOOL;\n  END_STRUCT;\nBEGIN\nEND_DATA_BLOCK\n"
                             "ORGANIZATION_BLOCK OB 1\nBEGIN\n"
                             "  L \"Recipe\".Amount\n  + 1\n  T \"Recipe\".Amount\n"
                             "  T \"Speed\"\n  SET\n  = \"Recipe\".Done\n"
                             "END_ORGANIZATION_BLOCK\n";
    auto r = parseProgram(text, "prog.awl", po);
    auto* e = std::get_if<ParseError>(&r);
    QVERIFY2(!e, e ? e->toString().c_str() : "");
    SimulatedClock clock;
    Cpu cpu(clock);
    QVERIFY(cpu.load(std::get<Program>(std::move(r))));
    QVERIFY(cpu.setMode(Mode::Run));
    QVERIFY(cpu.runCycle());
    QVERIFY(cpu.runCycle());
    int length = 0;
    const std::uint8_t* db = cpu.dataBlock(10, &length);
    QVERIFY(db);
    QCOMPARE(length, 4);
    QCOMPARE(db[0] << 8 | db[1], 9);
    QCOMPARE(db[2] & 1, 1);
    QCOMPARE(cpu.markers()[10] << 8 | cpu.markers()[11], 9);
}

void TestSymbols::trainerSymbolsRunHeadless() {
    // The example drives M1 of the basic trainer with the names of its I/O
    // list: power on and the forward button held -> M1 runs forward and the
    // button's light is on; the stop light goes out.
    const std::string io = (sourceDir() + "plants/basic/trenvik_app1.io").toStdString();
    const std::string prog = (sourceDir() + "examples/basic_trainer_symbolic.awl").toStdString();
    std::string error;
    auto o = parseCommandLine({"--headless", "--symbols=" + io, prog, "--input=EB0=1",
                               "--input=EB2=4", "--cycles=3", "--print=AB8,AB12"},
                              error);
    QVERIFY2(o.has_value(), error.c_str());
    std::ostringstream so, se;
    QCOMPARE(runHeadless(*o, so, se), int(ExitOk));
    QVERIFY2(so.str().find("AB8=16#02\nAB12=16#40\n") != std::string::npos, so.str().c_str());

    // Without the table the program names the first symbol it cannot find.
    o->symbolFiles.clear();
    std::ostringstream so2, se2;
    QCOMPARE(runHeadless(*o, so2, se2), int(ExitParse));
    QVERIFY2(se2.str().find("unknown symbol \"") != std::string::npos, se2.str().c_str());

    // A bad table: unreadable is a usage error, malformed a parse error.
    QTemporaryDir dir;
    o->symbolFiles = {dir.filePath("none.io").toStdString()};
    std::ostringstream so3, se3;
    QCOMPARE(runHeadless(*o, so3, se3), int(ExitUsage));
    o->symbolFiles = {write(dir, "bad.csv", "Go,E 0.0\nGo,E 0.1\n").toStdString()};
    std::ostringstream so4, se4;
    QCOMPARE(runHeadless(*o, so4, se4), int(ExitParse));
    QVERIFY2(se4.str().find("bad.csv:2: symbol \"Go\" is defined twice") != std::string::npos,
             se4.str().c_str());
}

QTEST_GUILESS_MAIN(TestSymbols)
#include "tst_symbols.moc"
