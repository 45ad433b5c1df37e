// The fault layer and the trace in the frame's scan cycle, with a scripted
// PLC behind the link and a scripted plant: what the PLC receives, what the
// plant sees, what the trace records, the run recorded to a file as it goes
// and completed on SIGTERM, and fault files given on the command line.

#include "faultfile.h"
#include "frmmain.h"
#include "global.h"
#include "msgbox.h"
#include "tracetools.h"
#include "vcdread.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace trace;

namespace {

const char* const kList = "E1.3  CYCLE_START     cycle start                  button btnE1_3\n"
                          "E6.1  C1_EXTENDED     C1 extended                  field model\n"
                          "A9.2  C1_EXTEND       C1 extend                    field model\n";

struct ScriptedLink : PlcLinkOps {
    global::ProcessImage outputs{};
    QList<global::ProcessImage> sent;
    void OpenLink() override { global::Connected = true; }
    void CloseLink() override { global::Connected = false; }
    void ReadOutputs() override { global::OutputImage = outputs; }
    void WriteInputs() override { sent.append(global::InputImage); }
    bool PlcStateKnown() const override { return true; }
};

struct ScriptedPlant : PlantOps {
    global::ProcessImage seen{};
    std::function<void(int tick)> step;
    int ticks = 0;
    void UpdatePlant() override {
        seen = global::OutputImage;
        if (step)
            step(ticks);
        ++ticks;
    }
};

class Rig {
public:
    Rig() {
        global::Reset();
        tools.SetSymbols(IoSymbols::parse(QString::fromLatin1(kList)));
        tools.SetClock([this] { return now; });
        TrainerWindows w;
        w.link = &link;
        w.field = &plant;
        tools.Install(w);
        frame.Attach(w);
        global::Connected = true;
        global::PlcState = global::plcRun;
    }
    ~Rig() { global::SetLink(nullptr); }
    void tick() {
        frame.ScanCycle();
        now += 25;
    }
    bool faults(const QString& text) {
        const FaultFile f = parseFaults(text, tools.Symbols());
        tools.Faults().set(f.faults);
        return f.ok();
    }

    platform::RecordingMessageBoxes boxes;
    ScriptedLink link;
    ScriptedPlant plant;
    TfrmMain frame;
    TraceTools tools{&frame};
    std::int64_t now = 0;
};

QString bits(const QList<bool>& v) {
    QString s;
    for (bool b : v)
        s += b ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

} // namespace

class TstTraceTools : public QObject {
    Q_OBJECT
private slots:
    void inputFaults_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("field"); // E6.1 as the plant makes it, per tick
        QTest::addColumn<QString>("plc");   // E6.1 as the PLC receives it (and the trace holds)
        QTest::newRow("none") << ""
                              << "0011100"
                              << "0011100";
        QTest::newRow("stuck at 0") << "C1_EXTENDED stuck at 0"
                                    << "0011100"
                                    << "0000000";
        QTest::newRow("stuck at 1 from 0.1 s") << "E6.1 stuck at 1 at 0.1"
                                               << "0000000"
                                               << "0000111";
        QTest::newRow("inverted") << "E6.1 inverted"
                                  << "0011100"
                                  << "1100011";
        QTest::newRow("delayed 50 ms") << "E6.1 delayed 50 ms"
                                       << "0011100"
                                       << "0000111";
    }
    void inputFaults() {
        QFETCH(QString, fault);
        QFETCH(QString, field);
        QFETCH(QString, plc);
        Rig rig;
        QVERIFY(rig.faults(fault));
        rig.plant.step = [&](int t) {
            if (field[t] == QLatin1Char('1'))
                global::SetInputBit(6, 1);
            else
                global::ClearInputBit(6, 1);
        };
        QList<bool> sent, traced, kept;
        for (int t = 0; t < field.size(); ++t) {
            rig.tick();
            sent << bool(rig.link.sent.last()[6] & 0x02);
            traced << rig.tools.Buffer().value({false, 6, 1}, t);
            kept << global::InputBit(6, 1); // the field keeps its own signal
        }
        QCOMPARE(bits(sent), plc);
        QCOMPARE(bits(traced), plc);
        QCOMPARE(bits(kept), field);
    }

    void outputFaults_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("plcRunning");
        QTest::addColumn<QString>("plc");   // A9.2 as the PLC sets it
        QTest::addColumn<QString>("plant"); // as the plant and the lamps see it
        QTest::newRow("none") << "" << true << "01110"
                              << "01110";
        QTest::newRow("dead") << "C1_EXTEND dead" << true << "01110"
                              << "00000";
        QTest::newRow("dead from 0.05 s") << "A9.2 dead at 0.05" << true << "01110"
                                          << "01000";
        QTest::newRow("stuck on") << "A9.2 stuck on" << true << "00100"
                                  << "11111";
        QTest::newRow("stuck on, PLC in STOP") << "A9.2 stuck on" << false << "00000"
                                               << "11111";
    }
    void outputFaults() {
        QFETCH(QString, fault);
        QFETCH(bool, plcRunning);
        QFETCH(QString, plc);
        QFETCH(QString, plant);
        Rig rig;
        QVERIFY(rig.faults(fault));
        global::PlcState = plcRunning ? global::plcRun : global::plcStop;
        QList<bool> seen, traced, after;
        for (int t = 0; t < plc.size(); ++t) {
            rig.link.outputs[9] = plc[t] == QLatin1Char('1') ? 0x04 : 0;
            if (!plcRunning)
                rig.link.outputs[9] = 0x04; // a stopped PLC's outputs count as 0
            rig.tick();
            seen << bool(rig.plant.seen[9] & 0x04);
            traced << rig.tools.Buffer().value({true, 9, 2}, t);
            after << global::OutputBit(9, 2);
        }
        QCOMPARE(bits(seen), plant);
        QCOMPARE(bits(traced), plc); // the trace holds what the PLC set
        QCOMPARE(bits(after), plc);  // and so does the image after the plant's step
    }

    void buttonsBetweenTicksGoThroughTheFaults() {
        Rig rig;
        QVERIFY(rig.faults(QStringLiteral("CYCLE_START stuck at 0")));
        rig.tick();
        // A switchboard handler sets the bit and sends at once.
        global::SetInputBit(1, 3);
        global::WriteInputs();
        QCOMPARE(rig.link.sent.last()[1] & 0x08, 0);
        QVERIFY(global::InputBit(1, 3));
        rig.tools.Faults().clear();
        global::WriteInputs();
        QCOMPARE(rig.link.sent.last()[1] & 0x08, 0x08);
    }

    void runRecordedAsItGoesAndCompletedOnSigterm() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("run.vcd"));
        Rig rig;
        rig.tools.ApplyOptions(TraceOptions::parse(
            {QStringLiteral("trenvik_app1"), QStringLiteral("--trace=") + path}));
        QVERIFY(rig.boxes.shown.isEmpty());
        rig.plant.step = [](int t) {
            if (t == 10)
                global::SetInputBit(6, 1);
        };
        auto onDisk = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? vcdtest::read(QString::fromUtf8(f.readAll()))
                                               : vcdtest::Dump{};
        };
        for (int t = 0; t < 30; ++t)
            rig.tick();
        // Within the first second nothing needs to be on disk yet; after it,
        // the change at 250 ms is.
        for (int t = 30; t < 42; ++t)
            rig.tick();
        QCOMPARE(onDisk().wires.value(QStringLiteral("inputs.C1_EXTENDED")),
                 (QList<QPair<qint64, int>>{{0, 0}, {250, 1}}));
        for (int t = 42; t < 60; ++t)
            rig.tick();
        // SIGTERM: the handler only wakes the window thread, which completes
        // the file with the time of the end.
        ::raise(SIGTERM);
        auto ended = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) && f.readAll().trimmed().endsWith("#1500");
        };
        QTRY_VERIFY_WITH_TIMEOUT(ended(), 5000);
        const vcdtest::Dump d = onDisk();
        QCOMPARE(d.timescale, QStringLiteral("1 ms"));
        QVERIFY(d.wires.contains(QStringLiteral("outputs.C1_EXTEND")));
    }

    // A trace path that cannot take the run is one message at start, never
    // a hang, never a lost input file, and the trainer runs on without
    // recording; a FIFO with a reader records.
    void tracePathKinds_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error"); // empty: recorded
        QTest::newRow("FIFO without a reader") << "fifo"
                                               << "it is a FIFO that no program reads";
        QTest::newRow("FIFO with a reader") << "fifo+reader"
                                            << "";
        QTest::newRow("folder") << "folder"
                                << "Is a directory";
        QTest::newRow("disk full") << "/dev/full"
                                   << "No space left on device";
        QTest::newRow("the fault file") << "faults"
                                        << "is the trainer's input file";
        QTest::newRow("the I/O list") << "iolist"
                                      << "is the trainer's input file";
    }
    void tracePathKinds() {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString faults = dir.filePath(QStringLiteral("ex.faults"));
        const QByteArray faultText = "C1_EXTENDED stuck at 1\n";
        QFile ff(faults);
        QVERIFY(ff.open(QIODevice::WriteOnly) && ff.write(faultText) > 0);
        ff.close();
        // The I/O list is found in the current folder first.
        const QString before = QDir::currentPath();
        QDir::setCurrent(dir.path());
        struct Back {
            QString dir;
            ~Back() { QDir::setCurrent(dir); }
        } back{before};

        const QString ioList = dir.filePath(QStringLiteral("tracetest.io"));
        QFile io(ioList);
        QVERIFY(io.open(QIODevice::WriteOnly) && io.write(kList) > 0);
        io.close();

        QString path = dir.filePath(QStringLiteral("run.vcd"));
        int reader = -1;
        if (kind.startsWith(QLatin1String("fifo"))) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            if (kind == QLatin1String("fifo+reader"))
                reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
        } else if (kind == QLatin1String("folder")) {
            path = dir.path();
        } else if (kind == QLatin1String("faults")) {
            path = faults;
        } else if (kind == QLatin1String("iolist")) {
            path = ioList;
        } else {
            path = kind;
        }
        Rig rig;
        global::ProgramBaseName = QStringLiteral("tracetest");
        rig.tools.ApplyOptions(TraceOptions::parse({QStringLiteral("trenvik_app1"),
                                                    QStringLiteral("--faults=") + faults,
                                                    QStringLiteral("--trace=") + path}));
        for (int t = 0; t < 100; ++t)
            rig.tick();
        if (error.isEmpty()) {
            QVERIFY(rig.boxes.shown.isEmpty());
            QVERIFY(rig.tools.Recording());
            rig.tools.FinishRecording();
            char head[64] = {};
            QVERIFY(::read(reader, head, sizeof head - 1) > 0);
            QVERIFY2(QByteArray(head).startsWith("$comment Trenvik I/O trace"), head);
        } else {
            QCOMPARE(rig.boxes.shown.size(), 1); // said once, at start
            QCOMPARE(rig.boxes.shown[0].kind, platform::BoxKind::Error);
            QVERIFY2(rig.boxes.shown[0].text.contains(error), qPrintable(rig.boxes.shown[0].text));
            QVERIFY(!rig.tools.Recording());
        }
        if (reader >= 0)
            ::close(reader);
        // The input files are whole, and the faults armed.
        QVERIFY(ff.open(QIODevice::ReadOnly));
        QCOMPARE(ff.readAll(), faultText);
        QVERIFY(io.open(QIODevice::ReadOnly));
        QCOMPARE(io.readAll(), QByteArray(kList));
        QVERIFY(!rig.tools.Faults().empty());
    }

    void badFaultFileOnTheCommandLine() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.faults"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("C1_EXTENDED stuck at 0\nC1_EXTEND stuck at 0\n");
        f.close();
        Rig rig;
        rig.tools.Faults().add({});
        rig.tools.ApplyOptions(TraceOptions::parse(
            {QStringLiteral("trenvik_app1"), QStringLiteral("--faults"), path}));
        QVERIFY(rig.tools.Faults().empty());
        QCOMPARE(rig.boxes.shown.size(), 1);
        QCOMPARE(rig.boxes.shown[0].kind, platform::BoxKind::Error);
        QVERIFY2(rig.boxes.shown[0].text.contains(path + QStringLiteral(":2: \"stuck at 0\" is a "
                                                                        "fault of an input, but "
                                                                        "A9.2 is an output")),
                 qPrintable(rig.boxes.shown[0].text));
    }
};

QTEST_MAIN(TstTraceTools)
#include "tst_tracetools.moc"
