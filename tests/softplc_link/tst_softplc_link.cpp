// The simulated PLC and a trainer over the real socket: the trainer's link
// window (and its control) in this thread, the PLC's link server on its
// thread, the CPU stepped by hand. Then the program itself, started as a
// process, with a trainer connecting to it.

#include "global.h"
#include "linkprotocol.h"
#include "msgbox.h"
#include "plcsimlink.h"
#include "softplclink.h"
#include "softplcrig.h"

#include <QProcess>
#include <QtTest>
#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace softplc;
using platform::BoxKind;
using plcrig::Files;
using plcrig::ManualPlc;

namespace {

const QString FailText =
    QStringLiteral("Error code PS_E_FAIL H80004005\rSiemens PLCSIM not running");
const QString ConnErrTail = QStringLiteral(", S7PROSIM Connection error.");

int rawConnect(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const QByteArray n = QFile::encodeName(path);
    std::memcpy(a.sun_path, n.constData(), std::size_t(n.size()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads until the other end hangs up (true) or 5 s pass without a byte.
bool hungUp(int fd) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            return false;
        char c[64];
        if (::recv(fd, c, sizeof c, 0) <= 0)
            return true;
    }
}

// A socket file whose owner is gone, as a crashed PLC leaves it.
void makeStaleSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const QByteArray n = QFile::encodeName(path);
    std::memcpy(a.sun_path, n.constData(), std::size_t(n.size()));
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::close(fd);
}

void settle() {
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

QByteArray image(const global::ProcessImage& i) {
    return QByteArray(reinterpret_cast<const char*>(i.data()), qsizetype(i.size()));
}

} // namespace

class TestSoftPlcLink : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<Files> files_;
    std::unique_ptr<platform::RecordingMessageBoxes> boxes_;
    std::unique_ptr<ManualPlc> cpu_;
    std::unique_ptr<SoftPlcLink> link_;
    std::unique_ptr<TfrmPLCSIMlink> trainer_;

    SoftPlc& plc() { return *cpu_->plc; }
    // Lets whatever the PLC has queued for the trainer reach the trainer's
    // link window: the link thread sends it, the trainer's event loop
    // reads it and delivers the events.
    void told() {
        link_->sync();
        settle();
        trainer_->S7ProSim1->deliverEvents();
    }
    void load(const QByteArray& text, KeySwitch k) {
        QVERIFY(plc().loadFile(files_->write("p.awl", text)));
        plc().setSwitch(k);
        cpu_->step();
    }
    void connectTrainer() {
        trainer_->OpenLink();
        QVERIFY(global::Connected);
        told();
    }
    QStringList boxes() const {
        QStringList out;
        for (const auto& b : boxes_->shown)
            out << (b.kind == BoxKind::Warning ? "W:" : "?:") + b.text;
        return out;
    }

private slots:
    void initTestCase() {
        path_ = dir_.filePath("plc.sock");
        qputenv(linkproto::SocketEnv, QFile::encodeName(path_));
    }
    void init() {
        global::Reset();
        files_ = std::make_unique<Files>();
        boxes_ = std::make_unique<platform::RecordingMessageBoxes>();
        cpu_ = std::make_unique<ManualPlc>();
        link_ = std::make_unique<SoftPlcLink>(plc());
        QVERIFY2(link_->listen(), qPrintable(link_->errorString()));
        trainer_ = std::make_unique<TfrmPLCSIMlink>();
    }
    void cleanup() {
        trainer_.reset();
        link_.reset();
        cpu_.reset();
        boxes_.reset();
    }

    void inputsOutputsAndStates() {
        load(plcrig::Echo, KeySwitch::RunP);
        global::SetInputBit(0, 7);
        global::SetInputBit(9, 2);
        connectTrainer();
        // The state arrives with the connection, without touching the key.
        QCOMPARE(int(global::PlcState), int(global::plcRunP));
        QVERIFY(link_->hasTrainer());

        // Inputs written at connect wait for the next cycle.
        trainer_->ReadOutputs();
        QCOMPARE(global::OutputImage[8], std::uint8_t(0));
        cpu_->step();
        trainer_->ReadOutputs();
        QCOMPARE(global::OutputImage[8], std::uint8_t(0x80));
        QCOMPARE(global::OutputImage[1], std::uint8_t(0x04));

        global::SetInputBit(2, 5);
        trainer_->WriteInputs();
        QCOMPARE(plc().snapshot().inputs[2], std::uint8_t(0));
        cpu_->step();
        QCOMPARE(plc().snapshot().inputs[2], std::uint8_t(0x20));
        trainer_->ReadOutputs();
        QCOMPARE(global::OutputImage[10], std::uint8_t(0x20));

        // RUN-P -> STOP: the trainer hears it, the PLC's outputs are 0.
        plc().setSwitch(KeySwitch::Stop);
        told();
        QCOMPARE(int(global::PlcState), int(global::plcStop));
        std::uint8_t v = 0xFF;
        QCOMPARE(trainer_->S7ProSim1->ReadOutputByte(10, 0, 2, v), 0);
        QCOMPARE(v, std::uint8_t(0));

        // STOP -> RUN: a warm restart; the inputs are still there.
        plc().setSwitch(KeySwitch::Run);
        told();
        QCOMPARE(int(global::PlcState), int(global::plcRun));
        cpu_->step();
        trainer_->ReadOutputs();
        QCOMPARE(global::OutputImage[10], std::uint8_t(0x20));
        QCOMPARE(image(global::InputImage).left(3), QByteArray("\x80\x00\x20", 3));

        // MRES: STOP is told again; the image is cleared, but the inputs
        // the trainer wrote are its signals and come back with the next
        // cycle.
        plc().setSwitch(KeySwitch::MRes);
        told();
        QCOMPARE(int(global::PlcState), int(global::plcStop));
        QCOMPARE(plc().snapshot().inputs[2], std::uint8_t(0));
        plc().setSwitch(KeySwitch::RunP);
        told();
        QCOMPARE(int(global::PlcState), int(global::plcRunP));
        cpu_->step();
        QCOMPARE(plc().snapshot().inputs[2], std::uint8_t(0x20));
        trainer_->ReadOutputs();
        QCOMPARE(global::OutputImage[10], std::uint8_t(0x20));
        QVERIFY(boxes_->shown.isEmpty());
        QVERIFY(global::Connected);
    }

    // A click shorter than a cycle: the trainer writes the press and the
    // release between two cycle starts, and the program sees the press in
    // exactly one cycle. Clicks while the CPU is stopped are not replayed.
    void shortClickSeenOnce() {
        // MB 1 counts the cycles that saw E 1.0; AB 8 shows it.
        load("U E 1.0\nSPBN skip\nL MB 1\n+ 1\nT MB 1\nskip: L MB 1\nT AB 8\n", KeySwitch::RunP);
        connectTrainer();
        auto click = [&] {
            global::SetInputBit(1, 0);
            trainer_->WriteInputs();
            global::ClearInputBit(1, 0);
            trainer_->WriteInputs();
        };
        auto count = [&] {
            trainer_->ReadOutputs();
            return int(global::OutputImage[8]);
        };
        cpu_->step();
        click();
        QCOMPARE(count(), 0);
        cpu_->step();
        QCOMPARE(count(), 1);
        // The panel shows the inputs of that cycle: the press, then not.
        QCOMPARE(plc().snapshot().inputs[1], std::uint8_t(1));
        cpu_->step(3);
        QCOMPARE(plc().snapshot().inputs[1], std::uint8_t(0));
        QCOMPARE(count(), 1);

        // A double click inside a cycle: two presses.
        click();
        click();
        cpu_->step(5);
        QCOMPARE(count(), 3);

        // Held over two cycle starts: seen in both, at once.
        global::SetInputBit(1, 0);
        trainer_->WriteInputs();
        cpu_->step();
        QCOMPARE(count(), 4);
        cpu_->step();
        global::ClearInputBit(1, 0);
        trainer_->WriteInputs();
        cpu_->step();
        QCOMPARE(count(), 5);

        plc().setSwitch(KeySwitch::Stop);
        click();
        click();
        plc().setSwitch(KeySwitch::RunP);
        cpu_->step(3);
        QCOMPARE(count(), 5);
        QVERIFY(boxes_->shown.isEmpty());
    }

    void reloadAndRunaway() {
        load(plcrig::FortyTwo, KeySwitch::RunP);
        connectTrainer();
        trainer_->ReadOutputs();
        QCOMPARE(global::OutputImage[0], std::uint8_t(42));

        // Reload in RUN-P: the trainer sees the new program's outputs and
        // no change of state.
        global::RefreshLeds = false;
        files_->write("p.awl", plcrig::Seven);
        QVERIFY(plc().reload());
        cpu_->step();
        told();
        trainer_->ReadOutputs();
        QCOMPARE(global::OutputImage[0], std::uint8_t(7));
        QVERIFY(!global::RefreshLeds);

        // A program that never ends its cycle: the monitoring stops the
        // CPU, SF lights, the trainer is told STOP and keeps its link.
        files_->write("p.awl", plcrig::Runaway);
        QVERIFY(plc().reload());
        QVERIFY(!cpu_->step());
        told();
        QCOMPARE(int(global::PlcState), int(global::plcStop));
        QVERIFY(plc().snapshot().fault);
        QVERIFY(cpu_->entryTexts().join('|').contains("cycle time exceeded"));
        std::uint8_t v = 0xFF;
        QCOMPARE(trainer_->S7ProSim1->ReadOutputByte(0, 0, 2, v), 0);
        QCOMPARE(v, std::uint8_t(0));
        QVERIFY(global::Connected);
        QVERIFY(boxes_->shown.isEmpty());
    }

    void oneTrainerAtATime() {
        load(plcrig::FortyTwo, KeySwitch::Run);
        connectTrainer();
        TS7ProSim second;
        QCOMPARE(quint32(second.Connect()), 0x80040220u);
        link_->sync();
        QVERIFY(cpu_->entryTexts().join('|').contains("second trainer refused"));
        // The first one goes on undisturbed.
        trainer_->ReadOutputs();
        QCOMPARE(global::OutputImage[0], std::uint8_t(42));
        QVERIFY(boxes_->shown.isEmpty());
        // Once it has gone, the other one is served.
        trainer_->CloseLink();
        QCOMPARE(second.Connect(), 0);
        std::uint8_t v = 0;
        QCOMPARE(second.ReadOutputByte(0, 0, 2, v), 0);
        QCOMPARE(v, std::uint8_t(42));
    }

    // A trainer that misbehaves is dropped; the PLC goes on and serves the
    // next one.
    void badTrainersDropped_data() {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<bool>("plcHangsUp"); // false: the trainer hangs up itself
        QTest::addColumn<QString>("entry");
        const QByteArray h = linkproto::hello();
        QTest::newRow("garbage") << QByteArray("\xff\xff\xff\xff\xff\xff", 6) << true
                                 << "trainer disconnected";
        QTest::newRow("request before Hello")
            << linkproto::readOutputs(1, 0, 16) << true << "before Hello";
        QTest::newRow("out-of-range read")
            << h + QByteArray("\x05\x00\x02\x01\x00\x0f\x05", 7) << true << "trainer disconnected";
        QTest::newRow("hangs up inside Hello") << h.left(4) << false << "inside a message";
        QTest::newRow("hangs up inside a call")
            << h + linkproto::readOutputs(1, 0, 16).left(5) << false << "inside a message";
        QTest::newRow("hangs up after Hello") << h << false << "the trainer hung up";
    }
    void badTrainersDropped() {
        QFETCH(QByteArray, sent);
        QFETCH(bool, plcHangsUp);
        QFETCH(QString, entry);
        load(plcrig::FortyTwo, KeySwitch::Run);
        const int fd = rawConnect(path_);
        QVERIFY(fd >= 0);
        QCOMPARE(::send(fd, sent.constData(), std::size_t(sent.size()), MSG_NOSIGNAL),
                 ssize_t(sent.size()));
        if (plcHangsUp)
            QVERIFY(hungUp(fd));
        else
            ::shutdown(fd, SHUT_WR);
        // The server has seen the end once it answers a newcomer.
        connectTrainer();
        ::close(fd);
        QVERIFY2(cpu_->entryTexts().join('|').contains(entry),
                 qPrintable(cpu_->entryTexts().join(" | ")));
        QCOMPARE(int(global::PlcState), int(global::plcRun));
        trainer_->ReadOutputs();
        QCOMPARE(global::OutputImage[0], std::uint8_t(42));
        QVERIFY(boxes_->shown.isEmpty());
    }

    void socketFile() {
        struct stat st {};
        QCOMPARE(::lstat(QFile::encodeName(path_).constData(), &st), 0);
        QVERIFY(S_ISSOCK(st.st_mode));
        QCOMPARE(st.st_mode & 0777, 0600u);

        // Closing removes it; a stale one from a crashed run is replaced.
        link_->close();
        QVERIFY(!QFile::exists(path_));
        makeStaleSocket(path_);
        QVERIFY2(link_->listen(), qPrintable(link_->errorString()));
        connectTrainer();
        QVERIFY(link_->hasTrainer());

        // A second PLC on the same path, or a file in its way, does not
        // start serving and touches nothing.
        SoftPlcLink other(plc());
        QVERIFY(!other.listen());
        QVERIFY(other.errorString().contains(path_));
        QVERIFY(link_->hasTrainer());
        link_->close();
        told();
        {
            QFile f(path_);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep me");
        }
        QVERIFY(!other.listen());
        QVERIFY(other.errorString().contains("not a socket"));
        QFile f(path_);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("keep me"));
        f.remove();
    }

    void closingDropsTheTrainer() {
        load(plcrig::FortyTwo, KeySwitch::Run);
        connectTrainer();
        link_.reset(); // the PLC program ends
        settle();
        trainer_->S7ProSim1->deliverEvents();
        QCOMPARE(boxes(), QStringList{"W:" + FailText + ConnErrTail});
        QVERIFY(!global::Connected);
        QVERIFY(!QFile::exists(path_));
    }

    // The program as the trainee starts it, and a trainer's control
    // talking to it. Startup and the CPU thread take real time: the waits
    // below poll for what must happen and give up after 20 s.
    void programEndToEnd() {
        link_.reset();
        const QString sock = dir_.filePath("program.sock");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(linkproto::SocketEnv, sock);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        const QString prog =
            qEnvironmentVariable("TRENVIK_SOURCE_DIR") + "/examples/blink_echo.awl";
        auto start = [&](QProcess& p) {
            p.setProcessEnvironment(env);
            p.start(TRENVIK_SOFTPLC_EXE, {"--run", "--min-cycle=2", prog});
            QVERIFY(p.waitForStarted(20000));
        };

        QStringList states;
        QList<qint32> errors;
        auto watch = [&](TS7ProSim& sim) {
            connect(&sim, &TS7ProSim::PLCSimStateChanged, this,
                    [&](const QString& s) { states << s; });
            connect(&sim, &TS7ProSim::ConnectionError, this,
                    [&](const QString&, qint32 e) { errors << e; });
        };

        QProcess p;
        start(p);
        TS7ProSim sim;
        sim.setEngine(std::make_unique<SocketS7Engine>(sock));
        watch(sim);
        QTRY_COMPARE_WITH_TIMEOUT(sim.Connect(), 0, 20000);
        // As the link window does, write at once; the state notice that
        // came with the welcome is delivered after this call.
        const std::uint8_t in[1] = {0x3C};
        QCOMPARE(sim.WriteInputBlock(3, in), 0);
        QTRY_COMPARE_WITH_TIMEOUT(states.isEmpty() ? QString() : states.last(), "RUN", 20000);
        std::uint8_t v = 0;
        QTRY_VERIFY_WITH_TIMEOUT(sim.ReadOutputByte(11, 0, 2, v) == 0 && v == 0x3C, 20000);

        // Killed outright: the trainer notices by itself.
        p.kill();
        QVERIFY(p.waitForFinished(20000));
        QTRY_COMPARE_WITH_TIMEOUT(errors, QList<qint32>{qint32(0x80004005u)}, 20000);
        QVERIFY(QFileInfo(sock).exists()); // left behind by the crash

        // Started again over the stale socket; ended politely, it hangs
        // up on the trainer and removes its socket.
        QProcess again;
        start(again);
        TS7ProSim sim2;
        sim2.setEngine(std::make_unique<SocketS7Engine>(sock));
        watch(sim2);
        QTRY_COMPARE_WITH_TIMEOUT(sim2.Connect(), 0, 20000);
        again.terminate();
        QVERIFY(again.waitForFinished(20000));
        QCOMPARE(again.exitStatus(), QProcess::NormalExit);
        QCOMPARE(again.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 2, 20000);
        QVERIFY(!QFileInfo::exists(sock));
    }

    // A program without timers rests between input changes: its CPU thread
    // sleeps after a cycle that changed nothing. Every write of the trainer
    // must wake it, however long it has rested.
    void restingCpuWakesForInputs() {
        link_.reset();
        const QString sock = dir_.filePath("rest.sock");
        const QString prog = files_->write("echo.awl", "ORGANIZATION_BLOCK OB 1\nBEGIN\n"
                                                       "L EB 3\nT AB 11\nEND_ORGANIZATION_BLOCK\n");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(linkproto::SocketEnv, sock);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(TRENVIK_SOFTPLC_EXE, {"--run", prog});
        QVERIFY(p.waitForStarted(20000));
        TS7ProSim sim;
        sim.setEngine(std::make_unique<SocketS7Engine>(sock));
        QTRY_COMPARE_WITH_TIMEOUT(sim.Connect(), 0, 20000);
        for (const std::uint8_t value : {0x3C, 0x00, 0x5A, 0xFF, 0x01}) {
            const std::uint8_t in[1] = {value};
            QCOMPARE(sim.WriteInputBlock(3, in), 0);
            std::uint8_t v = std::uint8_t(~value);
            QTRY_VERIFY_WITH_TIMEOUT(sim.ReadOutputByte(11, 0, 2, v) == 0 && v == value, 20000);
        }
        p.terminate();
        QVERIFY(p.waitForFinished(20000));
    }

    // The program status asked for while the CPU rests gets a cycle to
    // show: switching monitoring on wakes the CPU for one cycle.
    void restingCpuMonitorsWhenAsked() {
        softplc::SteadyClock clock;
        softplc::SoftPlc::Options o;
        o.minCycleUs = 2'000;
        softplc::SoftPlc plc(clock, o, softplc::SoftPlc::Pacing::Thread);
        plc.start();
        QVERIFY(plc.loadFile(files_->write("rest.awl", "ORGANIZATION_BLOCK OB 1\nBEGIN\n"
                                                       "L EB 3\nT AB 11\n"
                                                       "END_ORGANIZATION_BLOCK\n")));
        plc.setSwitch(KeySwitch::Run);
        QTRY_VERIFY_WITH_TIMEOUT(plc.resting(), 20000);
        QVERIFY(!plc.monitor().latest());
        plc.setMonitoring(true, 0);
        QTRY_VERIFY_WITH_TIMEOUT(plc.monitor().latest() != nullptr, 20000);
        QVERIFY(plc.monitor().latest()->atLine(3));
        QTRY_VERIFY_WITH_TIMEOUT(plc.resting(), 20000); // and rests again
        plc.stop();
    }

    // A signal ends the program at any point of its start-up, also while a
    // large program is still loading or when the program is a pipe, and
    // leaves no socket behind.
    void signalsEndTheStartUp_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("linkUp"); // wait for the socket, or signal at once
        QTest::newRow("SIGTERM at once, large program") << int(SIGTERM) << "big" << false;
        QTest::newRow("SIGINT while the large program loads") << int(SIGINT) << "big" << true;
        QTest::newRow("SIGTERM with a pipe as the program") << int(SIGTERM) << "fifo" << true;
    }
    void signalsEndTheStartUp() {
        QFETCH(int, signal);
        QFETCH(QString, program);
        QFETCH(bool, linkUp);
        link_.reset();
        const QString sock = dir_.filePath("start.sock");
        const QString prog = dir_.filePath(program + ".awl");
        if (program == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(prog).constData(), 0600), 0);
        } else {
            QFile f(prog);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QByteArray chunk;
            while (chunk.size() < 4000)
                chunk += "L MB 0\n+ 1\nT MB 0\n";
            while (f.size() < 3'500'000)
                f.write(chunk);
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(linkproto::SocketEnv, sock);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(TRENVIK_SOFTPLC_EXE, {"--run", prog});
        QVERIFY(p.waitForStarted(20000));
        if (linkUp) // the window is up and the program loads beside it
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(sock), 20000);
        ::kill(pid_t(p.processId()), signal);
        QVERIFY(p.waitForFinished(20000));
        QVERIFY(!QFileInfo::exists(sock));
    }
};

QTEST_MAIN(TestSoftPlcLink)
#include "tst_softplc_link.moc"
