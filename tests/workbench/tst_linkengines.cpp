// The link as the trainer sees it, the same table for both engines that
// bring our simulated PLC: the socket to the PLC program's link (its CPU
// model stepped one cycle per tick) and the PLC inside the trainer. The
// frame's scan tick, the PLC panel and the link window are the program's.

#include "embeddedplc.h"
#include "frmmain.h"
#include "global.h"
#include "linkprotocol.h"
#include "msgbox.h"
#include "plc.h"
#include "plcsimlink.h"
#include "softplclink.h"
#include "workbenchrig.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>

using namespace wbtest;

namespace {

// Echo EB 0 to AB 8; E 1.0 sends the program into an endless loop.
const QByteArray Program = ob1("      L     EB     0\n"
                               "      T     AB     8\n"
                               "      U     E      1.0\n"
                               "      SPBN  END\n"
                               "LOOP: SPA   LOOP\n"
                               "END:  NOP   0");

class Rig {
public:
    Rig() {
        main = std::make_unique<TfrmMain>();
        panel = new TfrmPLC();
        link = std::make_unique<TfrmPLCSIMlink>();
        TrainerWindows w;
        w.plcWindow = panel;
        w.plc = panel;
        w.link = link.get();
        main->Attach(w);
    }
    virtual ~Rig() {
        link.reset();
        main.reset();
    }
    virtual bool start(const QString& program, QString* why) = 0;
    virtual softplc::SoftPlc& plc() = 0;
    virtual void tick() { main->ScanCycle(); }
    // Lets the events the link has queued arrive (the state notices).
    virtual void settle() {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }

    std::unique_ptr<TfrmMain> main;
    TfrmPLC* panel = nullptr;
    std::unique_ptr<TfrmPLCSIMlink> link;
};

class SocketRig : public Rig {
public:
    explicit SocketRig(QString path)
        : path_(std::move(path)),
          plc_(clock_, softplc::SoftPlc::Options{}, softplc::SoftPlc::Pacing::Manual),
          server_(plc_) {}
    ~SocketRig() override {
        link.reset();
        server_.close();
    }
    bool start(const QString& program, QString* why) override {
        if (!plc_.loadFile(program) || !server_.listen(path_)) {
            *why = server_.errorString();
            return false;
        }
        plc_.setSwitch(softplc::KeySwitch::Run);
        return true;
    }
    softplc::SoftPlc& plc() override { return plc_; }
    void tick() override {
        clock_.advance(25'000);
        plc_.step();
        Rig::tick();
    }
    void settle() override {
        // The notices cross a socket: wait for them, not for a time.
        server_.sync();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

private:
    QString path_;
    softplc::SimulatedClock clock_;
    softplc::SoftPlc plc_;
    softplc::SoftPlcLink server_;
};

class EmbeddedRig : public Rig {
public:
    bool start(const QString& program, QString* why) override {
        if (!plc_.plc().loadFile(program)) {
            *why = plc_.plc().entries().value(0).text;
            return false;
        }
        plc_.plc().setSwitch(softplc::KeySwitch::Run);
        link->S7ProSim1->setEngine(std::make_unique<workbench::EmbeddedS7Engine>(plc_));
        return true;
    }
    softplc::SoftPlc& plc() override { return plc_.plc(); }

private:
    workbench::EmbeddedPlc plc_{softplc::SoftPlc::Options{}};
};

} // namespace

class TestLinkEngines : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<platform::RecordingMessageBoxes> boxes;
    std::unique_ptr<Rig> rig;

    bool makeRig() {
        QFETCH(QString, engine);
        if (engine == u"socket")
            rig = std::make_unique<SocketRig>(dir.filePath(QStringLiteral("plc.sock")));
        else
            rig = std::make_unique<EmbeddedRig>();
        QString why;
        if (!rig->start(writeProgram(dir, QStringLiteral("echo.awl"), Program), &why)) {
            qWarning("%s", qPrintable(why));
            return false;
        }
        return true;
    }
    // Presses the connect button and lets the PLC's state arrive.
    bool connect() {
        rig->main->ToolBtnConnect->setChecked(true);
        rig->main->ToolBtnConnectClick();
        rig->settle();
        return global::Connected;
    }
    static void engines() {
        QTest::addColumn<QString>("engine");
        QTest::newRow("socket to the simulated PLC") << "socket";
        QTest::newRow("embedded PLC") << "embedded";
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i)
            rig->tick();
    }

private slots:
    void initTestCase() {
        qputenv(linkproto::SocketEnv, QFile::encodeName(dir.filePath(QStringLiteral("plc.sock"))));
    }
    void init() {
        global::Reset();
        boxes = std::make_unique<platform::RecordingMessageBoxes>();
    }
    void cleanup() {
        rig.reset();
        boxes.reset();
    }

    void connectTellsRun_data() { engines(); }
    void connectTellsRun() {
        QVERIFY(makeRig());
        QVERIFY(connect());
        QVERIFY(rig->link->PlcStateKnown());
        QCOMPARE(global::PlcState, global::plcRun);
        QVERIFY(rig->main->ToolBtnConnect->isChecked());
        global::InputImage[0] = 0x3C;
        ticks(2);
        QCOMPARE(global::OutputImage[8], 0x3C);
        QCOMPARE(rig->panel->RunLed(), platform::clLime);
        QVERIFY(boxes->shown.isEmpty());

        // Disconnecting: the outputs go to 0 and stay there.
        boxes->confirmAnswer = true;
        rig->main->ToolBtnConnect->setChecked(false);
        rig->main->ToolBtnConnectClick();
        QVERIFY(!global::Connected);
        ticks(2);
        QCOMPARE(global::OutputImage[8], 0);
    }

    void stopForcesOutputs_data() { engines(); }
    void stopForcesOutputs() {
        QVERIFY(makeRig());
        QVERIFY(connect());
        global::InputImage[0] = 0x81;
        ticks(2);
        QCOMPARE(global::OutputImage[8], 0x81);

        rig->plc().setSwitch(softplc::KeySwitch::Stop);
        rig->settle();
        QCOMPARE(global::PlcState, global::plcStop);
        ticks(1);
        QCOMPARE(global::OutputImage[8], 0);
        QCOMPARE(rig->panel->StopLed(), platform::clRed);
        QCOMPARE(rig->panel->RunLed(), platform::clGray);
        QVERIFY(global::Connected);

        rig->plc().setSwitch(softplc::KeySwitch::RunP);
        rig->settle();
        QCOMPARE(global::PlcState, global::plcRunP);
        ticks(2);
        QCOMPARE(global::OutputImage[8], 0x81);
        QVERIFY(boxes->shown.isEmpty());
    }

    void programErrorStops_data() { engines(); }
    void programErrorStops() {
        QVERIFY(makeRig());
        QVERIFY(connect());
        global::InputImage[0] = 0x11;
        ticks(2);
        global::InputImage[1] = 0x01; // into the endless loop
        ticks(2);
        rig->settle();
        QCOMPARE(global::PlcState, global::plcStop);
        QVERIFY(rig->plc().snapshot().fault);
        QVERIFY(rig->plc().entries().first().text.contains(QStringLiteral("cycle time")));
        ticks(1);
        QCOMPARE(global::OutputImage[8], 0);
        // The link stays; the trainee fixes the program and restarts.
        QVERIFY(global::Connected);
        QVERIFY(boxes->shown.isEmpty());
        global::InputImage[1] = 0;
        ticks(1); // written to the PLC
        rig->plc().setSwitch(softplc::KeySwitch::Run);
        rig->settle();
        ticks(2);
        QCOMPARE(global::PlcState, global::plcRun);
        QVERIFY2(global::OutputImage[8] == 0x11, qPrintable(rig->plc().entries().first().text));
    }
};

QTEST_MAIN(TestLinkEngines)
#include "tst_linkengines.moc"
