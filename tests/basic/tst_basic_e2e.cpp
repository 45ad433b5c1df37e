// The basic trainer working with the simulated PLC running the sample
// program: the real field, switchboard and cabinet, the STL engine on a
// simulated clock, and the sprites stepped by the test's clock. Each
// scenario runs three times: with the engine coupled directly each tick;
// through the whole trainer (frame scan cycle, PLC panel, link window) over
// the real socket to a link server serving the engine; and the same over the
// socket of the simulated PLC program's own link and CPU model, stepped one
// cycle per tick.

#include "cabinet.h"
#include "dsprite.h"
#include "embeddedplc.h"
#include "field.h"
#include "frameclock.h"
#include "frmmain.h"
#include "global.h"
#include "linktestutil.h"
#include "msgbox.h"
#include "plantrig.h"
#include "plc.h"
#include "plcrig.h"
#include "plcsimlink.h"
#include "softplclink.h"
#include "softplcmodel.h"
#include "swboard.h"
#include "tracetools.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace basictest;
using namespace plctest;

namespace {

void mouse(QWidget* w, QEvent::Type type) {
    const QPoint pos(12, 12);
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, pos, w->mapToGlobal(pos), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The trainer's windows and a PLC behind one of the two couplings.
class Rig {
public:
    virtual ~Rig() = default;
    virtual void tick() = 0;

    void ticks(int n) {
        for (int i = 0; i < n; ++i)
            tick();
    }
    // Press, hold for a tick, release, and give the PLC a tick to answer.
    void push(TZMPushButton* b) {
        mouse(b, QEvent::MouseButtonPress);
        tick();
        mouse(b, QEvent::MouseButtonRelease);
        tick();
    }
    void clickSelector(TZMSelector* s) {
        mouse(s, QEvent::MouseButtonPress);
        mouse(s, QEvent::MouseButtonRelease);
        tick();
    }
    static bool out(int byteNo, int bitNo) { return global::OutputBit(byteNo, bitNo); }

    // The process image after each tick ("EB 0..7 / AB 8..15" in hex),
    // when set.
    QStringList* traceLog = nullptr;
    void logTick() {
        if (!traceLog)
            return;
        QString line;
        for (int n = 0; n < global::ImageSize; ++n)
            line += QStringLiteral("%1").arg(n < 8 ? global::InputImage[n] : global::OutputImage[n],
                                             2, 16, QLatin1Char('0'));
        *traceLog << line;
    }

    // Loads the sample, puts the PLC in RUN and connects; false with why.
    virtual bool start(QString* why) = 0;
    virtual bool plcRunning() const = 0;

    TfrmField* field = nullptr;
    TfrmSwitchboard* sb = nullptr;
    TfrmCabinet* cab = nullptr;
    std::unique_ptr<AnimationClock> anim;
};

QString programPath() {
    return QStringLiteral(TRENVIK_EXAMPLES_DIR "/basic_trainer.awl");
}
// The sample blinks with the clock memory it expects in MB 100.
constexpr int ClockMemoryByte = 100;

softplc::SoftPlc::Options softPlcOptions() {
    softplc::SoftPlc::Options o;
    o.clockMemoryByte = ClockMemoryByte;
    return o;
}

// The structured sample: its blocks and markers are named in a table beside
// it, its inputs and outputs by the trainer's I/O list.
QString structuredProgramPath() {
    return QStringLiteral(TRENVIK_EXAMPLES_DIR "/basic_trainer_structured.awl");
}
softplc::SoftPlc::Options structuredOptions() {
    softplc::SoftPlc::Options o = softPlcOptions();
    o.symbolFiles = {TRENVIK_SOURCE_DIR "/plants/basic/trenvik_app1.io",
                     TRENVIK_EXAMPLES_DIR "/basic_trainer_structured.csv"};
    return o;
}

// The trainer's windows as the program assembles them, with its link window.
class TrainerWindowsRig : public Rig {
public:
    // withTrace: the trace and fault tools sit between the link and the
    // frame, as program start puts them.
    explicit TrainerWindowsRig(bool withTrace = false) {
        m_main = std::make_unique<TfrmMain>();
        m_panel = new TfrmPLC();
        m_link = std::make_unique<TfrmPLCSIMlink>();
        sb = new TfrmSwitchboard();
        field = new TfrmField();
        cab = new TfrmCabinet(m_main.get());
        TrainerWindows w;
        w.plcWindow = m_panel;
        w.plc = m_panel;
        w.link = m_link.get();
        w.switchboardWindow = sb;
        w.switchboard = sb;
        w.fieldWindow = field;
        w.field = field;
        w.cabinet = cab;
        if (withTrace) {
            m_tools = std::make_unique<trace::TraceTools>(m_main.get());
            m_tools->SetClock([this] { return m_nowMs; });
            m_tools->Install(w);
        }
        m_main->Attach(w);
        anim = std::make_unique<AnimationClock>(field->Sprites());
    }
    ~TrainerWindowsRig() override {
        m_tools.reset(); // hands the program's link back to the link window
        m_link.reset();  // the link closes before the windows go
        m_main.reset();
    }
    // Opens the link and lets the PLC's state notice arrive.
    bool connect() {
        m_link->OpenLink();
        linktest::settle();
        return global::Connected && global::PlcState == global::plcRun;
    }
    void scan() {
        m_main->ScanCycle();
        anim->sync();
        anim->advance(25);
        m_nowMs += 25;
    }
    TfrmPLC* panel() const { return m_panel; }
    trace::TraceTools* tools() const { return m_tools.get(); }
    TfrmPLCSIMlink* linkWindow() const { return m_link.get(); }
    TfrmMain* frame() const { return m_main.get(); }

private:
    std::int64_t m_nowMs = 0;
    std::unique_ptr<TfrmMain> m_main;
    TfrmPLC* m_panel = nullptr;
    std::unique_ptr<TfrmPLCSIMlink> m_link;
    std::unique_ptr<trace::TraceTools> m_tools; // goes before the frame
};

class EngineRig : public Rig {
public:
    EngineRig() {
        field = m_field.get();
        sb = m_sb.get();
        cab = m_cab.get();
        anim = std::make_unique<AnimationClock>(field->Sprites());
    }
    bool start(QString* why) override {
        if (plc.load(programPath(), ClockMemoryByte))
            return true;
        *why = plc.error;
        return false;
    }
    bool plcRunning() const override { return plc.cpu.mode() == softplc::Mode::Run; }
    void tick() override {
        plc.exchange();
        plantTick(*field, sb, *anim);
        logTick();
    }

private:
    CpuPlc plc;
    std::unique_ptr<TfrmSwitchboard> m_sb = std::make_unique<TfrmSwitchboard>();
    std::unique_ptr<TfrmField> m_field = std::make_unique<TfrmField>();
    std::unique_ptr<TfrmCabinet> m_cab = std::make_unique<TfrmCabinet>();
};

// Our link server in the test, serving the engine one cycle per read.
class SocketRig : public TrainerWindowsRig {
public:
    explicit SocketRig(const QString& socketPath)
        : m_path(socketPath), m_port(m_plc), m_server(m_port) {}
    bool start(QString* why) override {
        if (!m_plc.load(programPath(), ClockMemoryByte)) {
            *why = m_plc.error;
            return false;
        }
        if (!m_server.listen(m_path)) {
            *why = m_server.error;
            return false;
        }
        *why = QStringLiteral("no link");
        return connect();
    }
    bool plcRunning() const override {
        QMutexLocker l(&m_port.mutex);
        return m_plc.cpu.mode() == softplc::Mode::Run;
    }
    void tick() override { scan(); }

private:
    QString m_path;
    CpuPlc m_plc;
    mutable CpuPort m_port;
    linktest::ServerThread m_server;
};

// The simulated PLC program's CPU model and link, its cycles stepped by the
// test once per scan tick (25 ms of PLC time each).
class SoftPlcRig : public TrainerWindowsRig {
public:
    explicit SoftPlcRig(const QString& socketPath, QString program = programPath(),
                        softplc::SoftPlc::Options options = softPlcOptions(),
                        bool withTrace = false)
        : TrainerWindowsRig(withTrace), m_path(socketPath), m_program(std::move(program)),
          m_plc(m_clock, std::move(options), softplc::SoftPlc::Pacing::Manual), m_link(m_plc) {}
    ~SoftPlcRig() override { m_link.close(); }
    bool start(QString* why) override {
        if (!m_plc.loadFile(m_program)) {
            *why = m_plc.entries().isEmpty() ? QString() : m_plc.entries().first().text;
            return false;
        }
        m_plc.setSwitch(softplc::KeySwitch::Run);
        if (!m_link.listen(m_path)) {
            *why = m_link.errorString();
            return false;
        }
        *why = QStringLiteral("no link");
        return connect();
    }
    bool plcRunning() const override { return m_plc.mode() == softplc::Mode::Run; }
    // The PLC's cycle comes just before the trainer's read, as with the
    // link server above, so both see the same phase.
    void tick() override {
        m_clock.advance(25'000);
        m_plc.step();
        scan();
    }

private:
    QString m_path;
    QString m_program;
    softplc::SimulatedClock m_clock;
    softplc::SoftPlc m_plc;
    softplc::SoftPlcLink m_link;
};

// The simulated PLC inside the trainer: the link window's engine runs the
// PLC's cycles for each tick (10 ms cycle time, 25 ms of PLC time per tick)
// at the tick's output read.
class EmbeddedRig : public TrainerWindowsRig {
public:
    explicit EmbeddedRig(int cycleMs = 10) : m_plc(options(cycleMs)) {}
    static softplc::SoftPlc::Options options(int cycleMs) {
        softplc::SoftPlc::Options o = softPlcOptions();
        o.minCycleUs = cycleMs * 1000;
        return o;
    }
    ~EmbeddedRig() override {
        // The engine goes before the PLC it drives.
        linkWindow()->CloseLink();
        linkWindow()->S7ProSim1->setEngine(std::make_unique<ScriptedS7Engine>());
    }
    bool start(QString* why) override {
        if (!m_plc.plc().loadFile(programPath())) {
            *why = m_plc.plc().entries().value(0).text;
            return false;
        }
        m_plc.plc().setSwitch(softplc::KeySwitch::Run);
        linkWindow()->S7ProSim1->setEngine(std::make_unique<workbench::EmbeddedS7Engine>(m_plc));
        *why = QStringLiteral("no link");
        return connect();
    }
    bool plcRunning() const override {
        return const_cast<workbench::EmbeddedPlc&>(m_plc).plc().mode() == softplc::Mode::Run;
    }
    void tick() override {
        scan();
        logTick();
    }

private:
    workbench::EmbeddedPlc m_plc;
};

// The PLC inside the trainer on the frame's simulated clock at a speed: a
// tick of the rig is one wake-up of the clock (1 scan tick at 1 and below,
// 10 at 10; as fast as possible one tick per call, as the wall-clock budget
// would cut it anywhere). The frame clock steps the animations.
class ClockRig : public EmbeddedRig {
public:
    explicit ClockRig(const QString& speed) {
        clock = new simtime::FrameClock(*frame(), true);
        clock->setSpeedIndex(simtime::SimClock::indexOf(speed.toStdString()));
        clock->clock().onTick = [this] {
            frame()->ScanCycle();
            logTick();
            if (afterEachTick)
                afterEachTick();
        };
    }
    ~ClockRig() override { delete clock; }
    void tick() override {
        if (clock->clock().asFastAsPossible())
            clock->clock().tick();
        else
            clock->wake();
    }
    simtime::FrameClock* clock = nullptr;
    std::function<void()> afterEachTick;
};

// The switches of byte 6 and 7 that came on since the last call, by name.
class SwitchEdges {
public:
    QStringList take() {
        QStringList on;
        for (int byteNo = 6; byteNo <= 7; ++byteNo)
            for (int bitNo = 0; bitNo < 8; ++bitNo) {
                const bool now = global::InputBit(byteNo, bitNo);
                const bool was = (m_last[std::size_t(byteNo - 6)] >> bitNo) & 1;
                if (now && !was)
                    on << QStringLiteral("E%1.%2").arg(byteNo).arg(bitNo);
            }
        m_last = {global::InputImage[6], global::InputImage[7]};
        return on;
    }

private:
    std::array<std::uint8_t, 2> m_last{};
};

} // namespace

class TestBasicEndToEnd : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<platform::RecordingMessageBoxes> boxes;
    std::unique_ptr<Rig> rig;

    // Builds the rig of the current data row, PLC loaded and in RUN.
    bool makeRig() {
        QFETCH(QString, transport);
        const QString path = dir.filePath(QStringLiteral("plc.sock"));
        if (transport == u"socket")
            rig = std::make_unique<SocketRig>(path);
        else if (transport == u"softplc")
            rig = std::make_unique<SoftPlcRig>(path);
        else if (transport == u"embedded")
            rig = std::make_unique<EmbeddedRig>();
        else if (transport.startsWith(u"clock "))
            rig = std::make_unique<ClockRig>(transport.mid(6));
        else if (transport == u"structured")
            rig = std::make_unique<SoftPlcRig>(path, structuredProgramPath(), structuredOptions());
        else
            rig = std::make_unique<EngineRig>();
        QString why;
        if (!rig->start(&why)) {
            qWarning("%s", qPrintable(why));
            return false;
        }
        rig->ticks(4); // the cylinders report home
        return true;
    }

    void transports() {
        QTest::addColumn<QString>("transport");
        QTest::newRow("engine coupled directly") << "engine";
        QTest::newRow("over the link socket") << "socket";
        QTest::newRow("simulated PLC's link and CPU") << "softplc";
        QTest::newRow("PLC inside the trainer") << "embedded";
        // The same behaviour from the program built of FCs, an FB with its
        // instance DBs and OB 100, with its symbol tables.
        QTest::newRow("structured program, simulated PLC") << "structured";
    }

    // Runs until done() or the cap, recording limit-switch edges; the
    // cylinders that meet at one point never leave their rest together.
    // On the frame clock the edges are taken after every scan tick of a
    // wake-up.
    QStringList runCycle(const std::function<bool()>& done, int cap, int* ticksTaken) {
        SwitchEdges edges;
        edges.take();
        QStringList seen;
        int collisionAt = -1, scans = 0;
        auto check = [&] {
            seen += edges.take();
            int out = 0;
            for (int c = 4; c <= 7; ++c)
                out += rig->field->CylinderPosition(c) > 0 ? 1 : 0;
            if (out > 1 && collisionAt < 0)
                collisionAt = scans;
            ++scans;
        };
        auto* clocked = dynamic_cast<ClockRig*>(rig.get());
        if (clocked)
            clocked->afterEachTick = check;
        int t = 0;
        for (; t < cap && !done() && collisionAt < 0; ++t) {
            rig->tick();
            if (!clocked)
                check();
        }
        if (clocked)
            clocked->afterEachTick = nullptr;
        if (collisionAt >= 0)
            return {QStringLiteral("collision at tick %1").arg(collisionAt)};
        *ticksTaken = t;
        return seen;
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

    void motorsAndOverload_data() { transports(); }
    void motorsAndOverload() {
        QVERIFY(makeRig());
        Rig& r = *rig;

        // Without power the forward button does nothing.
        r.push(r.sb->btnE2_2);
        QVERIFY(!r.out(8, 1));
        mouse(r.sb->btnPowerOn, QEvent::MouseButtonPress);
        mouse(r.sb->btnPowerOn, QEvent::MouseButtonRelease);
        r.ticks(2);
        QVERIFY(r.out(12, 5)); // M1 stop light: the motor stands

        r.push(r.sb->btnE2_2);
        QVERIFY(r.out(8, 1));
        QCOMPARE(r.field->Motor(1), TfrmField::MotorState::Forward);
        QVERIFY(r.sb->btnE2_2->LightOn());
        const int frame = r.field->sprM1->BitmapIndex();
        r.ticks(6); // 150 ms: two dial steps
        QCOMPARE(r.field->sprM1->BitmapIndex(), (frame + 2) % 8);
        r.push(r.sb->btnE2_0); // reverse while running forward: refused
        QCOMPARE(r.field->Motor(1), TfrmField::MotorState::Forward);

        // The overload relay trips: the motor stops, the alarm blinks.
        r.cab->chkRT1->click();
        r.tick();
        QVERIFY(!r.out(8, 1));
        QCOMPARE(r.field->Motor(1), TfrmField::MotorState::Stopped);
        QSet<bool> light;
        for (int i = 0; i < 60; ++i) {
            r.tick();
            light << r.out(12, 3);
        }
        QCOMPARE(light, (QSet<bool>{true, false}));
        QVERIFY(r.sb->btnE1_5->LightOn() == r.out(12, 3));

        // Relay reset: steady light until acknowledged; no restart before.
        r.cab->chkRT1->click();
        light.clear();
        for (int i = 0; i < 45; ++i) {
            r.tick();
            light << r.out(12, 3);
        }
        QCOMPARE(light, QSet<bool>{true});
        r.push(r.sb->btnE2_2);
        QVERIFY(!r.out(8, 1));
        r.push(r.sb->btnE1_5);
        QVERIFY(!r.out(12, 3));
        QCOMPARE(r.field->Motor(1), TfrmField::MotorState::Stopped);
        r.push(r.sb->btnE2_2);
        QCOMPARE(r.field->Motor(1), TfrmField::MotorState::Forward);

        // Emergency stop: everything stops; after release and power on the
        // motors stay off until started again.
        r.push(r.sb->btnE3_1);
        QCOMPARE(r.field->Motor(4), TfrmField::MotorState::Forward);
        r.sb->btnEmerg->click();
        r.tick();
        QCOMPARE(r.field->Motor(1), TfrmField::MotorState::Stopped);
        QCOMPARE(r.field->Motor(4), TfrmField::MotorState::Stopped);
        QVERIFY(!r.out(8, 1) && !r.out(8, 6));
        r.sb->btnEmerg->click();
        mouse(r.sb->btnPowerOn, QEvent::MouseButtonPress);
        mouse(r.sb->btnPowerOn, QEvent::MouseButtonRelease);
        r.ticks(2);
        QVERIFY(!r.out(8, 1) && !r.out(8, 6));
        QVERIFY(boxes->shown.isEmpty());
        QVERIFY(r.plcRunning());

        if (auto* t = dynamic_cast<TrainerWindowsRig*>(&r)) {
            // The PLC panel follows: RUN lit, the output columns AB8..AB15
            // show this tick's outputs.
            auto* panel = t->panel();
            QCOMPARE(panel->RunLed(), platform::clLime);
            QVERIFY(std::equal(global::OutputImage.begin() + 8, global::OutputImage.end(),
                               global::ShownOutputs.begin() + 8));
            QVERIFY(global::OutputImage[13] != 0); // stop lights of the standing motors
        }
    }

    // A program written with the I/O list's symbols, a data block for its
    // settings, OB 100 and the clock memory drives the trainer unchanged.
    void symbolicProgramDrivesTheTrainer() {
        softplc::SoftPlc::Options o = softPlcOptions();
        o.symbolFiles = {TRENVIK_SOURCE_DIR "/plants/basic/trenvik_app1.io"};
        auto owned = std::make_unique<SoftPlcRig>(
            dir.filePath(QStringLiteral("plc.sock")),
            QStringLiteral(TRENVIK_EXAMPLES_DIR "/basic_trainer_symbolic.awl"), o);
        SoftPlcRig& r = *owned;
        rig = std::move(owned);
        QString why;
        QVERIFY2(r.start(&why), qPrintable(why));
        r.ticks(2);
        mouse(r.sb->btnPowerOn, QEvent::MouseButtonPress);
        mouse(r.sb->btnPowerOn, QEvent::MouseButtonRelease);
        r.ticks(2);
        QVERIFY(r.sb->btnE2_1->LightOn()); // "M1_STOP_LT": M1 stands
        r.push(r.sb->btnE2_2);
        QCOMPARE(r.field->Motor(1), TfrmField::MotorState::Forward);
        QVERIFY(r.sb->btnE2_2->LightOn());

        // The overload relay trips: M1 stops, "quit alarms" blinks at 1 Hz
        // from the clock memory: 20 ticks (500 ms) on, 20 off.
        r.cab->chkRT1->click();
        r.tick();
        QCOMPARE(r.field->Motor(1), TfrmField::MotorState::Stopped);
        QString lights;
        for (int i = 0; i < 80; ++i) {
            r.tick();
            lights += r.sb->btnE1_5->LightOn() ? '1' : '0';
        }
        QCOMPARE(lights.count(QStringLiteral("01")) + lights.count(QStringLiteral("10")), 4);
        QVERIFY(lights.contains(QString(19, '1')) && lights.contains(QString(19, '0')));

        // Relay reset and alarm quit: M1 starts again.
        r.cab->chkRT1->click();
        r.push(r.sb->btnE1_5);
        QVERIFY(!r.sb->btnE1_5->LightOn());
        r.push(r.sb->btnE2_2);
        QCOMPARE(r.field->Motor(1), TfrmField::MotorState::Forward);
        QVERIFY(boxes->shown.isEmpty());
    }

    // An instructor's fault "C1 extended stuck at 0": cycle type 1 never
    // completes, and the trace shows C1's extend output staying on while
    // the field's switch came on and the PLC never saw it.
    void faultStopsTheCycle() {
        auto owned = std::make_unique<SoftPlcRig>(dir.filePath(QStringLiteral("plc.sock")),
                                                  programPath(), softPlcOptions(), true);
        SoftPlcRig& r = *owned;
        rig = std::move(owned);
        QTemporaryDir faults;
        QFile f(faults.filePath("c1.faults"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("# exercise: C1 never reports extended\nE6.1 stuck at 0\n");
        f.close();
        trace::TraceTools& tools = *r.tools();
        QVERIFY(tools.LoadFaults(f.fileName()));
        QString why;
        QVERIFY2(r.start(&why), qPrintable(why));
        r.ticks(4);
        mouse(r.sb->btnPowerOn, QEvent::MouseButtonPress);
        mouse(r.sb->btnPowerOn, QEvent::MouseButtonRelease);
        r.clickSelector(r.sb->selE1_0);            // automatic, type 1
        r.push(r.sb->btnE1_2);                     // start operation
        r.push(r.sb->btnE1_3);                     // cycle start
        r.push(r.sb->btnE1_4);                     // stop after this cycle
        r.ticks(400);                              // 10 s: twenty times what the cycle takes
        QVERIFY(r.out(12, 1));                     // still finishing the cycle
        QVERIFY(r.field->CylinderPosition(1) > 0); // C1 out
        QVERIFY(global::InputBit(6, 1));           // the field's switch is on

        const trace::TraceBuffer& b = tools.Buffer();
        const trace::Signal extend{true, 9, 2}, extended{false, 6, 1};
        const std::int64_t last = b.endTick() - 1;
        const auto on = b.changes(extend, b.firstTick(), b.endTick());
        QCOMPARE(on.size(), std::size_t(1)); // switched on once, never off
        QVERIFY(b.value(extend, last));
        QVERIFY(!b.value(extended, last)); // what the PLC received
        QVERIFY(b.changes(extended, b.firstTick(), b.endTick()).empty());
        QVERIFY(boxes->shown.isEmpty());
    }

    // The PLC inside the trainer gives the same process image tick for tick
    // as the engine coupled directly with one cycle per tick, when it runs
    // one cycle per tick too (cycle time 25 ms). At its default 10 ms it
    // runs two or three cycles per tick and reacts up to a tick sooner at
    // each step, so its trace leads; the scenarios above check its
    // behaviour there ("PLC inside the trainer").
    void sameTraceAsLockstepRig_data() {
        QTest::addColumn<int>("cycleMs");
        QTest::newRow("25 ms: tick for tick") << 25;
    }
    void sameTraceAsLockstepRig() {
        QFETCH(int, cycleMs);
        QStringList traces[2];
        for (int i = 0; i < 2; ++i) {
            global::Reset();
            if (i == 0)
                rig = std::make_unique<EngineRig>();
            else
                rig = std::make_unique<EmbeddedRig>(cycleMs); // after the engine rig's reset
            QString why;
            QVERIFY2(rig->start(&why), qPrintable(why));
            Rig& r = *rig;
            r.traceLog = &traces[i];
            r.ticks(4);
            mouse(r.sb->btnPowerOn, QEvent::MouseButtonPress);
            mouse(r.sb->btnPowerOn, QEvent::MouseButtonRelease);
            r.clickSelector(r.sb->selE1_0);
            r.push(r.sb->btnE1_2);
            r.push(r.sb->btnE1_3);
            r.ticks(150);
            r.clickSelector(r.sb->selE1_1);
            r.push(r.sb->btnE1_3);
            r.ticks(300);
            r.push(r.sb->btnE2_2);  // M1 on
            r.cab->chkRT1->click(); // its overload: the alarm blinks
            r.ticks(80);
            r.traceLog = nullptr;
            rig.reset();
        }
        QCOMPARE(traces[1].size(), traces[0].size());
        for (int t = 0; t < traces[0].size(); ++t)
            QVERIFY2(traces[1][t] == traces[0][t],
                     qPrintable(QStringLiteral("tick %1: lock-step %2, embedded %3")
                                    .arg(t)
                                    .arg(traces[0][t], traces[1][t])));
    }

    // The same operator actions on the same ticks give the same trace at any
    // speed of the frame clock, paused and stepped in the middle or not, and
    // the same as the PLC inside the trainer ticked by hand. The actions fall
    // on multiples of 10 ticks, where a wake-up at speed 10 ends.
    void sameTraceAtEverySpeed_data() {
        QTest::addColumn<QString>("speed");
        QTest::addColumn<bool>("pauseAndStep");
        QTest::newRow("1") << "1" << false;
        QTest::newRow("10") << "10" << false;
        QTest::newRow("as fast as possible") << "as fast as possible" << false;
        QTest::newRow("1, paused and stepped") << "1" << true;
        QTest::newRow("10, paused and stepped") << "10" << true;
    }
    void sameTraceAtEverySpeed() {
        QFETCH(QString, speed);
        QFETCH(bool, pauseAndStep);
        QStringList traces[2];
        for (int i = 0; i < 2; ++i) {
            global::Reset();
            ClockRig* clocked = nullptr;
            if (i == 0) {
                rig = std::make_unique<EmbeddedRig>();
            } else {
                auto c = std::make_unique<ClockRig>(speed);
                clocked = c.get();
                rig = std::move(c);
            }
            QString why;
            QVERIFY2(rig->start(&why), qPrintable(why));
            Rig& r = *rig;
            r.traceLog = &traces[i];
            auto runTo = [&](int ticks) {
                while (traces[i].size() < ticks)
                    r.tick();
                QCOMPARE(traces[i].size(), ticks);
            };
            auto press = [&](QWidget* w, int at) {
                runTo(at);
                mouse(w, QEvent::MouseButtonPress);
                runTo(at + 10);
                mouse(w, QEvent::MouseButtonRelease);
            };
            runTo(10);
            mouse(r.sb->btnPowerOn, QEvent::MouseButtonPress);
            mouse(r.sb->btnPowerOn, QEvent::MouseButtonRelease);
            runTo(20);
            mouse(r.sb->selE1_0, QEvent::MouseButtonPress);
            mouse(r.sb->selE1_0, QEvent::MouseButtonRelease);
            press(r.sb->btnE1_2, 30);
            press(r.sb->btnE1_3, 50);
            if (clocked && pauseAndStep) {
                // Paused in the middle of the cycle: a press waits for the
                // next tick, which the single ticks run one by one.
                runTo(100);
                clocked->clock->setPaused(true);
                QCOMPARE(clocked->clock->wake(), 0);
                QCOMPARE(traces[i].size(), 100);
                mouse(r.sb->btnE1_4, QEvent::MouseButtonPress);
                for (int k = 0; k < 10; ++k)
                    clocked->clock->singleTick();
                mouse(r.sb->btnE1_4, QEvent::MouseButtonRelease);
                for (int k = 0; k < 7; ++k)
                    clocked->clock->singleTick();
                QCOMPARE(traces[i].size(), 117);
                // Resuming at the speed: whole wake-ups again from tick 120.
                for (int k = 0; k < 3; ++k)
                    clocked->clock->singleTick();
                clocked->clock->setPaused(false);
            } else {
                press(r.sb->btnE1_4, 100);
            }
            runTo(250);
            mouse(r.sb->selE1_1, QEvent::MouseButtonPress);
            mouse(r.sb->selE1_1, QEvent::MouseButtonRelease);
            press(r.sb->btnE1_3, 260);
            runTo(600);
            press(r.sb->btnE2_2, 600); // M1 on
            r.cab->chkRT1->click();    // its overload: the alarm blinks
            runTo(700);
            r.traceLog = nullptr;
            rig.reset();
        }
        QCOMPARE(traces[1].size(), traces[0].size());
        for (int t = 0; t < traces[0].size(); ++t)
            QVERIFY2(traces[1][t] == traces[0][t],
                     qPrintable(QStringLiteral("tick %1: by hand %2, frame clock %3")
                                    .arg(t + 1)
                                    .arg(traces[0][t], traces[1][t])));
    }

    void automaticCycles_data() {
        transports();
        // The limit-switch windows hold slowed down and sped up.
        QTest::newRow("PLC inside the trainer, frame clock at 1/10") << "clock 1/10";
        QTest::newRow("PLC inside the trainer, frame clock at 10") << "clock 10";
    }
    void automaticCycles() {
        QVERIFY(makeRig());
        Rig& r = *rig;
        mouse(r.sb->btnPowerOn, QEvent::MouseButtonPress);
        mouse(r.sb->btnPowerOn, QEvent::MouseButtonRelease);
        r.clickSelector(r.sb->selE1_0); // automatic
        r.push(r.sb->btnE1_3);          // cycle start without operation on: nothing
        QVERIFY(!r.out(12, 0));
        r.push(r.sb->btnE1_2); // start operation
        QVERIFY(r.out(12, 2));

        // Type 1, one cycle: started, stop pressed at once, finishes at home.
        // (At speed 10 the presses take ten ticks each: the cycle may have
        // begun its first stroke by the time stop is pressed.)
        SwitchEdges early;
        early.take();
        r.push(r.sb->btnE1_3);
        QVERIFY(r.out(12, 0));
        QVERIFY(r.sb->btnE1_3->LightOn());
        r.push(r.sb->btnE1_4);
        QVERIFY(!r.out(12, 0));
        QVERIFY(r.out(12, 1)); // finishing the cycle
        int taken = 0;
        auto finished = [&] { return !r.out(12, 1) && global::InputImage[6] == 0x55; };
        QStringList edges = early.take();
        edges += runCycle(finished, 400, &taken);
        QCOMPARE(edges, (QStringList{"E6.1", "E6.3", "E6.2", "E6.0"}));
        QVERIFY2(taken < 400, "the cycle did not finish");
        r.ticks(40);
        QCOMPARE(global::InputImage[6], std::uint8_t(0x55)); // no new cycle
        QCOMPARE(global::InputImage[7], std::uint8_t(0x15));

        // Type 2: C3 out, C4..C7 out and back in turn, C3 back.
        r.clickSelector(r.sb->selE1_1);
        early.take();
        r.push(r.sb->btnE1_3);
        r.push(r.sb->btnE1_4);
        auto finished2 = [&] {
            return !r.out(12, 1) && global::InputImage[6] == 0x55 && global::InputImage[7] == 0x15;
        };
        edges = early.take();
        edges += runCycle(finished2, 800, &taken);
        QCOMPARE(edges, (QStringList{"E6.5", "E6.7", "E6.6", "E7.1", "E7.0", "E7.3", "E7.2", "E7.5",
                                     "E7.4", "E6.4"}));
        QVERIFY2(taken < 800, "the cycle did not finish");

        // Back to manual: cycles cannot start; the buttons move the cylinders.
        r.clickSelector(r.sb->selE1_0);
        r.push(r.sb->btnE4_6); // C4 toggles out
        r.ticks(25);
        QVERIFY(r.sb->btnE4_6->LightOn()); // lit at its end position
        r.push(r.sb->btnE4_7);             // C5 may not meet C4
        r.ticks(25);
        QCOMPARE(r.field->CylinderPosition(5), 0);
        QVERIFY(r.plcRunning());
    }
};

QTEST_MAIN(TestBasicEndToEnd)
#include "tst_basic_e2e.moc"
