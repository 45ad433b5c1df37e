// The trace core: ring buffer wrap and change lists, VCD export read back
// (ours and through GTKWave's converters), CSV rows, the I/O list reader,
// the fault kinds and the fault file.

#include "faultfile.h"
#include "faults.h"
#include "iosymbols.h"
#include "tracebuffer.h"
#include "vcdread.h"
#include "vcdwriter.h"

#include <QBuffer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace trace;

namespace {

const char* const kList =
    "TRENVIK  test list\n"
    "E0.0  POWER_ON        plant power is on                        power on / e-stop\n"
    "E6.1  C1_EXTENDED     C1 extended (forward limit switch)       field model\n"
    "E6.2  C2_RETRACTED    C2 retracted                             field model\n"
    "A9.2  C1_EXTEND       C1 extend                                field model\n"
    "A8.6  M4_RUN          M4 run                                   field model\n"
    "Not used: E0.7, A0 to A7.\n";

IoSymbols symbols() {
    return IoSymbols::parse(QString::fromLatin1(kList));
}

// Samples 25 ms apart; each entry gives E6.1, E6.2 and A9.2 for one tick.
TraceBuffer scripted(const QList<std::array<int, 3>>& ticks, int capacity = 100) {
    TraceBuffer b(capacity);
    std::int64_t t = 0;
    for (const auto& v : ticks) {
        Sample s;
        s.timeMs = t;
        s.inputs[6] = std::uint8_t((v[0] << 1) | (v[1] << 2));
        s.outputs[9] = std::uint8_t(v[2] << 2);
        b.record(s);
        t += 25;
    }
    return b;
}

using Edges = QList<QPair<qint64, int>>;

} // namespace

class TstTraceCore : public QObject {
    Q_OBJECT
private slots:
    void ringWrap_data() {
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QList<qint64>>("changes"); // of E6.1 within the buffer
        // E6.1 toggles on every third tick: changes at 3, 6, 9, ...
        QTest::newRow("not full") << 10 << 7 << QList<qint64>{3, 6};
        QTest::newRow("exactly full") << 7 << 7 << QList<qint64>{3, 6};
        QTest::newRow("wrapped") << 5 << 13 << QList<qint64>{9, 12};
        // The first held tick (9) is a change in time but not within the buffer.
        QTest::newRow("change at the first held tick") << 4 << 13 << QList<qint64>{12};
        QTest::newRow("one slot") << 1 << 5 << QList<qint64>{};
    }
    void ringWrap() {
        QFETCH(int, capacity);
        QFETCH(int, ticks);
        QFETCH(QList<qint64>, changes);
        QList<std::array<int, 3>> script;
        for (int i = 0; i < ticks; ++i)
            script.append({(i / 3) & 1, 0, 0});
        const TraceBuffer b = scripted(script, capacity);
        QCOMPARE(b.size(), std::min(capacity, ticks));
        QCOMPARE(b.endTick(), qint64(ticks));
        QCOMPARE(b.firstTick(), qint64(ticks - b.size()));
        for (std::int64_t t = b.firstTick(); t < b.endTick(); ++t) {
            QCOMPARE(b.tick(t).timeMs, t * 25);
            QCOMPARE(b.value({false, 6, 1}, t), bool((t / 3) & 1));
        }
        const auto got = b.changes({false, 6, 1}, 0, b.endTick());
        QCOMPARE(QList<qint64>(got.begin(), got.end()), changes);
        // A window inside the buffer, and the time lookup.
        QCOMPARE(b.tickAt(b.tick(b.endTick() - 1).timeMs + 10), b.endTick() - 1);
        QCOMPARE(b.tickAt(-5), b.firstTick());
    }

    void ioListSymbols() {
        const IoSymbols s = symbols();
        QCOMPARE(int(s.all().size()), 5);
        const IoSymbol* c1 = s.of({false, 6, 1});
        QVERIFY(c1);
        QCOMPARE(c1->symbol, QStringLiteral("C1_EXTENDED"));
        QCOMPARE(c1->meaning, QStringLiteral("C1 extended (forward limit switch)"));
        QCOMPARE(s.find(QStringLiteral("c1_extend")), std::optional<Signal>(Signal{true, 9, 2}));
        QCOMPARE(s.find(QStringLiteral("I6.1")), std::optional<Signal>(Signal{false, 6, 1}));
        QCOMPARE(s.find(QStringLiteral("Q15.7")), std::optional<Signal>(Signal{true, 15, 7}));
        QVERIFY(!s.find(QStringLiteral("E16.0")));
        QCOMPARE(s.nameOf({false, 1, 1}), QStringLiteral("E1.1"));
    }

    void ioListsOfBothTrainers() {
        // Every bit line of the shipped lists is read, with symbol and meaning.
        const QString root = qEnvironmentVariable("TRENVIK_SOURCE_DIR");
        for (const char* path :
             {"/plants/basic/trenvik_app1.io", "/plants/spraying/trenvik_app2.io"}) {
            QFile f(root + QLatin1String(path));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(f.readAll());
            const int bitLines =
                int(text.split(QLatin1Char('\n'))
                        .filter(QRegularExpression(QStringLiteral("^[EA]\\d+\\.\\d ")))
                        .size());
            const IoSymbols s = IoSymbols::parse(text);
            QCOMPARE(int(s.all().size()), bitLines);
            for (const IoSymbol& sym : s.all())
                QVERIFY2(!sym.meaning.isEmpty() && !sym.symbol.isEmpty(), qPrintable(sym.address));
        }
    }

    void vcdRoundTrip() {
        const TraceBuffer b =
            scripted({{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}, {1, 0, 0}, {0, 0, 0}});
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        exportVcd(b, symbols(), &out);
        const QString text = QString::fromUtf8(out.data());
        QVERIFY(text.contains(QStringLiteral("$timescale 1 ms $end")));
        const vcdtest::Dump d = vcdtest::read(text);
        QVERIFY2(d.error.isEmpty(), qPrintable(d.error));
        QCOMPARE(d.wires.size(), 5); // the used bits only
        QCOMPARE(d.wires.value(QStringLiteral("inputs.C1_EXTENDED")),
                 (Edges{{0, 0}, {50, 1}, {125, 0}}));
        QCOMPARE(d.wires.value(QStringLiteral("inputs.C2_RETRACTED")), (Edges{{0, 1}, {75, 0}}));
        QCOMPARE(d.wires.value(QStringLiteral("outputs.C1_EXTEND")),
                 (Edges{{0, 0}, {25, 1}, {100, 0}}));
        QCOMPARE(d.wires.value(QStringLiteral("inputs.POWER_ON")), (Edges{{0, 0}}));
    }

    void vcdThroughGtkwave() {
        const QString toFst = QStandardPaths::findExecutable(QStringLiteral("vcd2fst"));
        const QString toVcd = QStandardPaths::findExecutable(QStringLiteral("fst2vcd"));
        if (toFst.isEmpty() || toVcd.isEmpty())
            QSKIP("GTKWave's vcd2fst / fst2vcd are not installed");
        // Twelve minutes of ticks, so the buffer has wrapped.
        TraceBuffer b(24000);
        for (std::int64_t n = 0; n < 28800; ++n) {
            Sample s;
            s.timeMs = n * 25;
            s.inputs[6] = (n / 400) % 2 ? 0x02 : 0;
            s.outputs[9] = (n / 1000) % 2 ? 0x04 : 0;
            b.record(s);
        }
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("t.vcd")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        exportVcd(b, symbols(), &f);
        f.close();
        const QString fst = dir.filePath(QStringLiteral("t.fst"));
        QCOMPARE(QProcess::execute(toFst, {f.fileName(), fst}), 0);
        QProcess back;
        back.start(toVcd, {fst});
        QVERIFY(back.waitForFinished(60000));
        QCOMPARE(back.exitCode(), 0);
        const vcdtest::Dump d = vcdtest::read(QString::fromUtf8(back.readAllStandardOutput()));
        QVERIFY2(d.error.isEmpty(), qPrintable(d.error));
        QCOMPARE(QString(d.timescale).remove(QLatin1Char(' ')), QStringLiteral("1ms"));
        for (const char* name : {"inputs.POWER_ON", "inputs.C1_EXTENDED", "inputs.C2_RETRACTED",
                                 "outputs.C1_EXTEND", "outputs.M4_RUN"})
            QVERIFY2(d.wires.contains(QLatin1String(name)), name);
        // The buffer starts at tick 4800 (120 s); E6.1 toggles every 10 s.
        const Edges e61 = d.wires.value(QStringLiteral("inputs.C1_EXTENDED"));
        QCOMPARE(e61.size(), 60); // start value, then a change every 10 s up to 710 s
        QCOMPARE(e61.first(), (QPair<qint64, int>{120000, 0}));
        for (int i = 1; i < e61.size(); ++i)
            QCOMPARE(e61[i], (QPair<qint64, int>{120000 + i * 10000, i % 2}));
        const Edges a92 = d.wires.value(QStringLiteral("outputs.C1_EXTEND"));
        QCOMPARE(a92.value(1), (QPair<qint64, int>{125000, 1}));
    }

    void csvRows() {
        const TraceBuffer b = scripted({{0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}});
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        exportCsv(b, symbols(), &out);
        const QStringList lines =
            QString::fromUtf8(out.data()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.first(), QStringLiteral("time_ms,address,symbol,value"));
        // Start values of the five used bits, then one row per change.
        QCOMPARE(lines.size(), 1 + 5 + 3);
        QCOMPARE(lines.mid(6), (QStringList{QStringLiteral("25,E6.1,C1_EXTENDED,1"),
                                            QStringLiteral("50,A9.2,C1_EXTEND,1"),
                                            QStringLiteral("75,E6.1,C1_EXTENDED,0")}));
        QVERIFY(lines.contains(QStringLiteral("0,E6.2,C2_RETRACTED,1")));
    }

    void faultKinds_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("field");    // the true bit per 25 ms tick
        QTest::addColumn<QString>("expected"); // what the other side gets
        QTest::newRow("stuck at 0") << "E6.1 stuck at 0"
                                    << "0110110"
                                    << "0000000";
        QTest::newRow("stuck at 1") << "E6.1 stuck at 1"
                                    << "0110010"
                                    << "1111111";
        QTest::newRow("inverted") << "E6.1 inverted"
                                  << "0110010"
                                  << "1001101";
        QTest::newRow("delayed 50 ms") << "E6.1 delayed 50 ms"
                                       << "0110000"
                                       << "0001100";
        QTest::newRow("delay shorter than a blip") << "E6.1 delayed by 30ms"
                                                   << "0100000"
                                                   << "0001000";
        QTest::newRow("starts at 0.075 s") << "E6.1 stuck at 1 at 0.075"
                                           << "0000000"
                                           << "0001111";
        QTest::newRow("delay from 0.05 s") << "E6.1 delayed 25 at 0.05s"
                                           << "1100110"
                                           << "1110011";
        QTest::newRow("dead") << "A9.2 dead"
                              << "0111100"
                              << "0000000";
        QTest::newRow("dead from 0.1 s") << "A9.2 dead at 0.1"
                                         << "0111100"
                                         << "0111000";
        QTest::newRow("stuck on") << "C1_EXTEND stuck on"
                                  << "0100000"
                                  << "1111111";
    }
    void faultKinds() {
        QFETCH(QString, line);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        const FaultFile file = parseFaults(line, symbols());
        QVERIFY2(file.ok(), qPrintable(file.errors.join(QLatin1Char('\n'))));
        QCOMPARE(int(file.faults.size()), 1);
        FaultSet set;
        set.set(file.faults);
        const Signal sig = file.faults[0].signal;
        QString got;
        for (int i = 0; i < field.size(); ++i) {
            Image img{};
            img[std::size_t(sig.byte)] = std::uint8_t((field[i] == QLatin1Char('1')) << sig.bit);
            img[0] = 0x5A; // other bits pass untouched
            const std::int64_t now = i * 25;
            const Image r = sig.output ? set.applyOutputs(img, now) : set.applyInputs(img, now);
            QCOMPARE(r[0], std::uint8_t(0x5A));
            got += bitOf(r, sig.byte, sig.bit) ? QLatin1Char('1') : QLatin1Char('0');
        }
        QCOMPARE(got, expected);
    }

    void badFaultFiles_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown signal") << "E6.1 stuck at 0\nDOOR stuck at 0"
                                        << "f.txt:2: unknown signal \"DOOR\"";
        QTest::newRow("unknown fault") << "\n\nE6.1 melted"
                                       << "f.txt:3: unknown fault \"melted\"";
        QTest::newRow("stuck at 2") << "E6.1 stuck at 2"
                                    << "f.txt:1: \"stuck\" must be followed";
        QTest::newRow("no fault") << "E6.1  # comment"
                                  << "f.txt:1: no fault given";
        QTest::newRow("input fault on output")
            << "A9.2 inverted"
            << "f.txt:1: \"inverted\" is a fault of an input, but A9.2 is an output";
        QTest::newRow("output fault on input")
            << "C1_EXTENDED dead"
            << "f.txt:1: \"dead\" is a fault of an output, but E6.1 is an input";
        QTest::newRow("delay without time") << "E6.1 delayed soon"
                                            << "f.txt:1: \"delayed\" needs a time";
        QTest::newRow("delay too long") << "E6.1 delayed 99999 ms"
                                        << "f.txt:1: delay 99999 ms outside";
        QTest::newRow("bad start") << "E6.1 stuck at 0 at -3"
                                   << "f.txt:1: start time \"-3\"";
        QTest::newRow("start missing") << "E6.1 stuck at 0 at"
                                       << "f.txt:1: start time \"\"";
        QTest::newRow("junk after") << "E6.1 inverted at 3 now"
                                    << "f.txt:1: unexpected \"now\"";
        QTest::newRow("two faults on a bit") << "E6.1 inverted\nC1_EXTENDED stuck at 1"
                                             << "f.txt:2: E6.1 already has a fault (line 1)";
        QTest::newRow("address out of range") << "E16.0 stuck at 0"
                                              << "f.txt:1: unknown signal \"E16.0\"";
    }
    void badFaultFiles() {
        QFETCH(QString, text);
        QFETCH(QString, error);
        const FaultFile f = parseFaults(text, symbols(), QStringLiteral("f.txt"));
        QVERIFY(!f.ok());
        QVERIFY2(f.errors.first().startsWith(error), qPrintable(f.errors.first()));
        QVERIFY(f.faults.empty()); // good lines are dropped too
    }

    // Fault files get the rules program files have: regular files only,
    // opened without blocking, at most 1 MiB, UTF-16 named as such; each
    // is one message at once, and nothing is loaded.
    void faultFileKinds_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("FIFO without a writer")
            << "fifo"
            << "not a regular file (a folder, a pipe or a device cannot be a fault file)";
        QTest::newRow("folder") << "folder"
                                << "not a regular file";
        QTest::newRow("endless device") << "/dev/zero"
                                        << "not a regular file";
        QTest::newRow("oversized") << "big"
                                   << "too large for a fault file (more than 1048576 bytes)";
        QTest::newRow("UTF-16 with BOM") << "utf16"
                                         << ":1: the file looks like UTF-16 text";
        QTest::newRow("UTF-16 without BOM") << "utf16le"
                                            << ":1: the file looks like UTF-16 text";
    }
    void faultFileKinds() {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("f.faults"));
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("folder")) {
            path = dir.path();
        } else if (kind.startsWith(QLatin1Char('/'))) {
            path = kind;
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (kind == QLatin1String("big")) {
                f.write("# comment\n");
                QVERIFY(f.resize(MaxFaultFileBytes + 1)); // sparse: nothing written
            } else {
                const QString text = QStringLiteral("E6.1 stuck at 0\n");
                if (kind == QLatin1String("utf16"))
                    f.write("\xFF\xFE");
                f.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
            }
        }
        const FaultFile f = loadFaults(path, symbols());
        QCOMPARE(f.errors.size(), 1);
        QVERIFY2(f.errors.first().startsWith(path) && f.errors.first().contains(error),
                 qPrintable(f.errors.first()));
        QVERIFY(f.faults.empty());
    }

    // A bad value is echoed short and printable, and a file full of bad
    // lines lists the first 20 and counts the rest.
    void faultMessagesStayShort() {
        const QString longName(100000, QLatin1Char('X'));
        FaultFile f = parseFaults(longName + QStringLiteral(" stuck at 0\nE6.1 \x01\x1b[2J"),
                                  symbols(), QStringLiteral("f.txt"));
        QCOMPARE(f.errors.size(), 2);
        QVERIFY2(f.errors[0].size() < 200 && f.errors[0].contains(QStringLiteral("XXX...\"")),
                 qPrintable(f.errors[0]));
        QVERIFY2(f.errors[1].contains(QStringLiteral("\"\\x01\\x1B[2J\"")),
                 qPrintable(f.errors[1]));
        QString many;
        for (int i = 0; i < 500; ++i)
            many += QStringLiteral("DOOR stuck at 0\n");
        f = parseFaults(many, symbols(), QStringLiteral("f.txt"));
        QCOMPARE(f.errors.size(), MaxReportedErrors + 1);
        QCOMPARE(f.errors.last(), QStringLiteral("f.txt: 480 more lines with errors"));
    }

    void faultFileRoundTrip() {
        const QString text = QStringLiteral("# instructor's exercise 3\n"
                                            "C1_EXTENDED  stuck at 0\n"
                                            "E6.2 stuck at 1 at 30\n"
                                            "E0.0 inverted\n"
                                            "\n"
                                            "I6.3 delayed 400 ms at 12.5\n"
                                            "M4_RUN dead\n"
                                            "Q9.2 stuck on   # welded contactor\n");
        const FaultFile f = parseFaults(text, symbols());
        QVERIFY2(f.ok(), qPrintable(f.errors.join(QLatin1Char('\n'))));
        QCOMPARE(int(f.faults.size()), 6);
        QCOMPARE(f.faults[3].delayMs, 400);
        QCOMPARE(f.faults[3].startMs, qint64(12500));
        QCOMPARE(f.faults[5].line, 8);
        QStringList lines;
        for (const Fault& fault : f.faults)
            lines << faultLine(fault, symbols());
        const FaultFile again = parseFaults(lines.join(QLatin1Char('\n')), symbols());
        QVERIFY(again.ok());
        for (std::size_t i = 0; i < f.faults.size(); ++i) {
            QCOMPARE(again.faults[i].kind, f.faults[i].kind);
            QCOMPARE(again.faults[i].signal, f.faults[i].signal);
            QCOMPARE(again.faults[i].startMs, f.faults[i].startMs);
            QCOMPARE(again.faults[i].delayMs, f.faults[i].delayMs);
        }
        QVERIFY(!loadFaults(QStringLiteral("/nonexistent/faults.txt"), symbols()).ok());
    }
};

QTEST_GUILESS_MAIN(TstTraceCore)
#include "tst_tracecore.moc"
