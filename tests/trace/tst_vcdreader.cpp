// The VCD reader: a dump of the trace's writer reads back to the same
// images at the same times, wires name bits by symbol or address, and bad
// dumps give the line and what is wrong instead of samples.

#include "vcdreader.h"
#include "vcdwriter.h"

#include <QBuffer>
#include <QTest>

using namespace trace;

namespace {

const char* List = "E0.0  POWER_ON   plant power\n"
                   "E0.1  START      start button\n"
                   "A8.1  LAMP       a lamp\n"
                   "A8.2  LAMP       the same symbol twice\n";

Sample at(std::int64_t ms, std::uint8_t in0, std::uint8_t out8) {
    Sample s;
    s.timeMs = ms;
    s.inputs[0] = in0;
    s.outputs[8] = out8;
    return s;
}

} // namespace

class TestVcdReader : public QObject {
    Q_OBJECT

private slots:
    // Written by the trace's writer, read back: the images at every time
    // a wire changed, and the end stamp as a last sample.
    void roundTrip() {
        const IoSymbols symbols = IoSymbols::parse(QString::fromLatin1(List));
        const std::vector<Sample> in{at(0, 0x00, 0x00), at(25, 0x01, 0x00), at(50, 0x03, 0x02),
                                     at(75, 0x03, 0x02), at(100, 0x01, 0x06)};
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        VcdWriter w(&out, symbols);
        for (const Sample& s : in)
            w.sample(s);
        w.finish(125);
        const VcdRead r = readVcd(out.data(), symbols);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.wires, 4);
        QCOMPARE(r.skipped, 0);
        const std::vector<std::int64_t> times{0, 25, 50, 100, 125};
        QCOMPARE(int(r.samples.size()), int(times.size()));
        for (std::size_t i = 0; i < times.size(); ++i) {
            QCOMPARE(r.samples[i].timeMs, times[i]);
            const Sample& want = *std::find_if(
                in.rbegin(), in.rend(), [&](const Sample& s) { return s.timeMs <= times[i]; });
            QCOMPARE(r.samples[i].inputs, want.inputs);
            QCOMPARE(r.samples[i].outputs, want.outputs);
        }
    }

    // Names and time scales of dumps from elsewhere.
    void wiresAndScales_data() {
        QTest::addColumn<QByteArray>("dump");
        QTest::addColumn<std::int64_t>("lastMs");
        QTest::addColumn<int>("outputs8");
        QTest::addColumn<int>("skipped");
        const QByteArray head = "$scope module outputs $end\n";
        QTest::newRow("address with underscore")
            << head + "$var wire 1 ! A8_3 $end\n$upscope $end\n$enddefinitions $end\n#4\n1!\n"
            << std::int64_t(4) << 0x08 << 0;
        QTest::newRow("shared symbol with its address")
            << head + "$var wire 1 ! LAMP_A8_2 $end\n$enddefinitions $end\n#0\n1!\n"
            << std::int64_t(0) << 0x04 << 0;
        QTest::newRow("microseconds")
            << "$timescale 10 us $end\n" + head +
                   "$var wire 1 ! A8_0 $end\n$enddefinitions $end\n#0\n0!\n#500\n1!\n"
            << std::int64_t(5) << 0x01 << 0;
        QTest::newRow("unknown wire and a bus skipped")
            << head + "$var wire 1 ! NOTHING $end\n$var wire 8 \" bus $end\n"
                      "$var wire 1 # A8_7 $end\n$enddefinitions $end\n#0\n1!\nb101 \"\n1#\n"
            << std::int64_t(0) << 0x80 << 2;
        QTest::newRow("input name in the output scope")
            << head + "$var wire 1 ! START $end\n$enddefinitions $end\n#0\n1!\n"
            << std::int64_t(0) << 0x00 << 1;
    }
    void wiresAndScales() {
        QFETCH(QByteArray, dump);
        QFETCH(std::int64_t, lastMs);
        QFETCH(int, outputs8);
        QFETCH(int, skipped);
        const VcdRead r = readVcd(dump, IoSymbols::parse(QString::fromLatin1(List)));
        QVERIFY2(r.ok(), qPrintable(r.error));
        QVERIFY(!r.samples.empty());
        QCOMPARE(r.samples.back().timeMs, lastMs);
        QCOMPARE(int(r.samples.back().outputs[8]), outputs8);
        QCOMPARE(r.skipped, skipped);
    }

    void badDumps_data() {
        QTest::addColumn<QByteArray>("dump");
        QTest::addColumn<QString>("error");
        const QByteArray defs = "$var wire 1 ! A8_0 $end\n$enddefinitions $end\n";
        QTest::newRow("unterminated section")
            << QByteArray("$comment\nnever ends\n") << "line 1: $comment without $end";
        QTest::newRow("no definitions") << QByteArray("#0\n") << "no $enddefinitions";
        QTest::newRow("bad stamp") << defs + "#0\n#x1\n"
                                   << "line 4: bad time stamp '#x1'";
        QTest::newRow("time goes back") << defs + "#10\n#5\n"
                                        << "line 4: time goes back";
        QTest::newRow("garbage") << defs + "#0\nhello\n"
                                 << "line 4: unexpected 'hello'";
        QTest::newRow("short var") << QByteArray("$var wire 1 $end\n") << "line 1: $var needs";
        QTest::newRow("unknown scale")
            << QByteArray("$timescale 1 fortnight $end\n") << "unknown time scale";
    }
    void badDumps() {
        QFETCH(QByteArray, dump);
        QFETCH(QString, error);
        const VcdRead r = readVcd(dump, IoSymbols::parse(QString::fromLatin1(List)));
        QVERIFY2(r.error.contains(error), qPrintable(r.error));
        QVERIFY(r.samples.empty());
    }

    void missingFile() {
        const VcdRead r = readVcdFile(QStringLiteral("/nonexistent/run.vcd"), IoSymbols());
        QVERIFY(r.error.startsWith(QStringLiteral("/nonexistent/run.vcd: ")));
    }
};

QTEST_GUILESS_MAIN(TestVcdReader)
#include "tst_vcdreader.moc"
