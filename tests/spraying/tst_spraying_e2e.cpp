// The mixing-and-spraying trainer working with the simulated PLC running
// the sample program (examples/spraying_line.awl): the real field,
// switchboard and cabinet, and the STL engine on a simulated clock. Each
// scenario runs three times: with the engine coupled directly each tick;
// through the whole trainer (frame scan cycle, PLC panel, link window) over
// the real socket to a link server serving the engine; and the same over the
// socket of the simulated PLC program's own link and CPU model, stepped one
// cycle per tick. The plant's random source is seeded and the forming line
// loads long parts, so every run sees the same level-switch readings and
// workpieces.

#include "cabinet.h"
#include "embeddedplc.h"
#include "field.h"
#include "fieldsprite.h"
#include "frameclock.h"
#include "frmmain.h"
#include "global.h"
#include "linktestutil.h"
#include "msgbox.h"
#include "plc.h"
#include "plcrig.h"
#include "plcsimlink.h"
#include "softplclink.h"
#include "softplcmodel.h"
#include "swboard.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>

using namespace plctest;

namespace {

void mouse(QWidget* w, QEvent::Type type) {
    const QPoint pos(12, 12);
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, pos, w->mapToGlobal(pos), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The trainer's windows and a PLC behind one of the couplings; counts the
// scan ticks so that failures can say when.
class Rig {
public:
    virtual ~Rig() = default;
    virtual void step() = 0;
    // Loads the sample, puts the PLC in RUN and connects; false with why.
    virtual bool start(QString* why) = 0;
    virtual bool plcRunning() const = 0;

    void tick() {
        step();
        ++now;
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i)
            tick();
    }
    // Ticks until done() (true) or the cap (false), calling each() after
    // every tick.
    bool runUntil(const std::function<bool()>& done, int cap,
                  const std::function<void()>& each = {}) {
        for (int i = 0; i < cap; ++i) {
            if (done())
                return true;
            tick();
            if (each)
                each();
        }
        return done();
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
    void powerOn() {
        mouse(sb->btnPowerOn, QEvent::MouseButtonPress);
        mouse(sb->btnPowerOn, QEvent::MouseButtonRelease);
        ticks(2);
    }
    static bool out(int byteNo, int bitNo) { return global::OutputBit(byteNo, bitNo); }

    TfrmField* field = nullptr;
    TfrmSwitchboard* sb = nullptr;
    TfrmCabinet* cab = nullptr;
    int now = 0;
};

QString programPath() {
    return QStringLiteral(TRENVIK_EXAMPLES_DIR "/spraying_line.awl");
}

// The trainer's windows as the program assembles them, with its link window.
class TrainerWindowsRig : public Rig {
public:
    TrainerWindowsRig() {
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
        m_main->Attach(w);
    }
    ~TrainerWindowsRig() override {
        m_link.reset(); // the link closes before the windows go
        m_main.reset();
    }
    // Opens the link and lets the PLC's state notice arrive.
    bool connect() {
        m_link->OpenLink();
        linktest::settle();
        return global::Connected && global::PlcState == global::plcRun;
    }
    TfrmPLC* panel() const { return m_panel; }
    TfrmMain* frame() const { return m_main.get(); }
    TfrmPLCSIMlink* linkWindow() const { return m_link.get(); }

protected:
    void scan() { m_main->ScanCycle(); }

private:
    std::unique_ptr<TfrmMain> m_main;
    TfrmPLC* m_panel = nullptr;
    std::unique_ptr<TfrmPLCSIMlink> m_link;
};

class EngineRig : public Rig {
public:
    EngineRig() {
        field = m_field.get();
        sb = m_sb.get();
        cab = m_cab.get();
    }
    bool start(QString* why) override {
        if (plc.load(programPath()))
            return true;
        *why = plc.error;
        return false;
    }
    bool plcRunning() const override { return plc.cpu.mode() == softplc::Mode::Run; }
    void step() override {
        plc.exchange();
        field->UpdatePlant();
        sb->UpdateLamps();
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
        if (!m_plc.load(programPath())) {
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
    void step() override { scan(); }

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
    explicit SoftPlcRig(const QString& socketPath)
        : m_path(socketPath), m_plc(m_clock, {}, softplc::SoftPlc::Pacing::Manual), m_link(m_plc) {}
    ~SoftPlcRig() override { m_link.close(); }
    bool start(QString* why) override {
        if (!m_plc.loadFile(programPath())) {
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
    void step() override {
        m_clock.advance(25'000);
        m_plc.step();
        scan();
    }

private:
    QString m_path;
    softplc::SimulatedClock m_clock;
    softplc::SoftPlc m_plc;
    softplc::SoftPlcLink m_link;
};

// The simulated PLC inside the trainer on the frame's simulated clock at a
// speed: a tick of the rig is one wake-up of the clock (1 scan tick at 1
// and below, 10 at 10; as fast as possible one tick per call, as the
// wall-clock budget would cut it anywhere). traceLog, when set, gets the
// process image after every scan tick ("EB 0..7 / AB 8..15" in hex).
class ClockRig : public TrainerWindowsRig {
public:
    explicit ClockRig(const QString& speed) : m_plc(softplc::SoftPlc::Options{}) {
        clock = new simtime::FrameClock(*frame(), true);
        clock->setSpeedIndex(simtime::SimClock::indexOf(speed.toStdString()));
        clock->clock().onTick = [this] {
            scan();
            if (!traceLog)
                return;
            QString line;
            for (int n = 0; n < global::ImageSize; ++n)
                line +=
                    QStringLiteral("%1").arg(n < 8 ? global::InputImage[n] : global::OutputImage[n],
                                             2, 16, QLatin1Char('0'));
            *traceLog << line;
        };
    }
    ~ClockRig() override {
        delete clock;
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
    void step() override {
        if (clock->clock().asFastAsPossible())
            clock->clock().tick();
        else
            clock->wake();
    }
    simtime::FrameClock* clock = nullptr;
    QStringList* traceLog = nullptr;

private:
    workbench::EmbeddedPlc m_plc;
};

// A spray station as the field lays it out: the chain line its carriers
// pass on, the x of its two barrier rays, and its nozzle output A13.n.
struct Station {
    const char* name;
    int y, rayFrom, rayTo;
    int nozzleBit;
};
constexpr QRect kChain = TfrmField::ChainBounds;
constexpr Station kStation1{"station 1", kChain.top(), 564, 612, 2};
constexpr Station kStation2{"station 2", kChain.top() + kChain.height(), 560, 608, 3};

// Some carrier's workpiece lies (partly) between the station's rays.
bool workpieceInside(const TfrmField& f, const Station& s) {
    for (int i = 0; i < TfrmField::CarrierCount; ++i) {
        const FieldSprite* c = f.Carrier(i);
        if (f.PartPos(i).y() == s.y && c->BitmapIndex() != 0 && c->Left() <= s.rayTo &&
            c->Left() + c->Width() >= s.rayFrom)
            return true;
    }
    return false;
}

// Follows one station tick by tick: its nozzle must be open exactly while a
// workpiece was inside after the previous tick (the PLC answers from the
// inputs the plant sent then).
struct StationWatch {
    explicit StationWatch(const Station& s) : station(s) {}

    const Station& station;
    bool insideBefore = false;
    bool nozzleBefore = false;
    int firstMismatch = -1;
    QList<int> opened, closed; // ticks

    void take(int tick, const TfrmField& f) {
        const bool nozzle = global::OutputBit(13, station.nozzleBit);
        if (nozzle != insideBefore && firstMismatch < 0)
            firstMismatch = tick;
        if (nozzle && !nozzleBefore)
            opened << tick;
        if (!nozzle && nozzleBefore)
            closed << tick;
        nozzleBefore = nozzle;
        insideBefore = workpieceInside(f, station);
    }
};

QList<QPoint> carrierPositions(const TfrmField& f) {
    QList<QPoint> p;
    for (int i = 0; i < TfrmField::CarrierCount; ++i)
        p << f.PartPos(i);
    return p;
}

// The lengths of the complete lit phases of "quit alarms" (A8.0) over n
// ticks; the switchboard's button must show the output every tick.
QList<int> alarmLightPhases(Rig& r, int n, bool* buttonFollows) {
    QList<int> phases;
    bool seenDark = false;
    int lit = 0;
    *buttonFollows = true;
    for (int i = 0; i < n; ++i) {
        r.tick();
        *buttonFollows = *buttonFollows && r.sb->btnE1_7->LightOn() == Rig::out(8, 0);
        if (Rig::out(8, 0)) {
            ++lit;
            continue;
        }
        if (seenDark && lit > 0)
            phases << lit;
        seenDark = true;
        lit = 0;
    }
    return phases;
}

bool allWithin(const QList<int>& v, int lo, int hi) {
    return !v.isEmpty() &&
           std::all_of(v.begin(), v.end(), [&](int x) { return x >= lo && x <= hi; });
}

QString listText(const QList<int>& v) {
    QStringList s;
    for (int x : v)
        s << QString::number(x);
    return s.join(u' ');
}

} // namespace

class TestSprayingEndToEnd : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<platform::RecordingMessageBoxes> boxes;
    std::unique_ptr<Rig> rig;

    // Builds the rig of the current data row, PLC loaded and in RUN, the
    // plant's randomness fixed and long parts on the forming line.
    bool makeRig() {
        QFETCH(QString, transport);
        const QString path = dir.filePath(QStringLiteral("plc.sock"));
        if (transport == u"socket")
            rig = std::make_unique<SocketRig>(path);
        else if (transport == u"softplc")
            rig = std::make_unique<SoftPlcRig>(path);
        else if (transport.startsWith(u"clock "))
            rig = std::make_unique<ClockRig>(transport.mid(6));
        else
            rig = std::make_unique<EngineRig>();
        rig->field->Random().Seed(20240611);
        rig->field->SetFormingLineItem(1);
        QString why;
        if (!rig->start(&why)) {
            qWarning("%s", qPrintable(why));
            return false;
        }
        rig->ticks(2);
        return true;
    }

    void transports() {
        QTest::addColumn<QString>("transport");
        QTest::newRow("engine coupled directly") << "engine";
        QTest::newRow("over the link socket") << "socket";
        QTest::newRow("simulated PLC's link and CPU") << "softplc";
        // Slowed down on the frame clock: the barrier windows do not move.
        QTest::newRow("PLC inside the trainer, frame clock at 1/10") << "clock 1/10";
    }

    static QByteArray at(const Rig& r, const char* step) {
        return QStringLiteral("%1 (tick %2)").arg(QLatin1String(step)).arg(r.now).toUtf8();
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

    // The same operator actions on the same scan ticks give the same trace
    // at any speed of the frame clock, paused and stepped in the middle or
    // not. The actions fall on multiples of 10 ticks, where a wake-up at
    // speed 10 ends.
    void sameTraceAtEverySpeed_data() {
        QTest::addColumn<QString>("speed");
        QTest::addColumn<bool>("pauseAndStep");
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
            auto owned = std::make_unique<ClockRig>(i == 0 ? QStringLiteral("1") : speed);
            ClockRig& r = *owned;
            rig = std::move(owned);
            r.field->Random().Seed(20240611);
            r.field->SetFormingLineItem(1);
            r.field->SetTank2Level(12000);
            QString why;
            QVERIFY2(r.start(&why), qPrintable(why));
            r.traceLog = &traces[i];
            auto runTo = [&](int ticks) {
                while (traces[i].size() < ticks)
                    r.tick();
                QCOMPARE(traces[i].size(), ticks);
            };
            auto click = [&](QWidget* w) {
                mouse(w, QEvent::MouseButtonPress);
                mouse(w, QEvent::MouseButtonRelease);
            };
            runTo(10);
            click(r.sb->btnPowerOn);
            runTo(20);
            click(r.sb->selE5_0); // spraying: automatic
            runTo(30);
            mouse(r.sb->btnE5_3, QEvent::MouseButtonPress);
            runTo(40);
            mouse(r.sb->btnE5_3, QEvent::MouseButtonRelease);
            if (i == 1 && pauseAndStep) {
                // Paused while parts pass the barriers: the overload waits
                // for the next tick, which the single ticks run one by one.
                runTo(400);
                r.clock->setPaused(true);
                QCOMPARE(r.clock->wake(), 0);
                for (int k = 0; k < 10; ++k)
                    r.clock->singleTick();
                r.cab->chkRT7->click();
                for (int k = 0; k < 20; ++k)
                    r.clock->singleTick();
                r.clock->setPaused(false);
            } else {
                runTo(410);
                r.cab->chkRT7->click();
            }
            runTo(500);
            r.cab->chkRT7->click();
            runTo(600);
            r.traceLog = nullptr;
            rig.reset();
        }
        QCOMPARE(traces[1].size(), traces[0].size());
        for (int t = 0; t < traces[0].size(); ++t)
            QVERIFY2(traces[1][t] == traces[0][t],
                     qPrintable(QStringLiteral("tick %1: at 1 %2, at %3 %4")
                                    .arg(t + 1)
                                    .arg(traces[0][t], speed, traces[1][t])));
    }

    // A batch: dosing A and B up to the tank 1 maximum switch, 10 s of
    // mixing, then automatic filling moves the mixture to tank 2.
    void mixingAndFilling_data() { transports(); }
    void mixingAndFilling() {
        QVERIFY(makeRig());
        Rig& r = *rig;
        r.clickSelector(r.sb->selE2_0); // mixing: automatic
        r.push(r.sb->btnE2_1);
        QVERIFY2(!r.out(13, 0) && !r.out(13, 1) && !r.out(8, 1), at(r, "no batch without power"));
        r.powerOn();
        QVERIFY2(r.out(8, 2) && r.out(8, 4), at(r, "power on: batch stop and mixer stop lit"));

        r.push(r.sb->btnE2_1);
        QVERIFY2(r.out(13, 0) && r.out(13, 1), at(r, "batch start opens valves A and B"));
        QVERIFY2(r.out(8, 1) && !r.out(8, 2), at(r, "batch start lit, batch stop dark"));
        QVERIFY2(r.sb->btnE2_5->LightOn() && r.sb->btnE2_6->LightOn(), at(r, "valve lights"));

        // Dosing: tank 1 rises every tick until the maximum switch is made.
        int level = r.field->Tank1Level();
        bool rising = true, maxSeen = false;
        const bool dosed =
            r.runUntil([&] { return !r.out(13, 0); }, 1500,
                       [&] {
                           rising = rising && (!r.out(13, 0) || r.field->Tank1Level() > level);
                           level = r.field->Tank1Level();
                           maxSeen = maxSeen || global::InputBit(6, 1);
                       });
        QVERIFY2(dosed, at(r, "dosing ends"));
        QVERIFY2(rising && maxSeen, at(r, "tank 1 rose every tick up to the maximum switch"));
        QVERIFY2(!r.out(13, 1), at(r, "both valves close together"));
        const int full = r.field->Tank1Level();
        QVERIFY2(full > 8600 && full <= 8810,
                 at(r, qPrintable(QStringLiteral("tank 1 stops near its switch: %1").arg(full))));
        QVERIFY2(r.out(12, 0) && r.field->Mixer1Running() && r.out(8, 3),
                 at(r, "mixer M1 starts when the valves close"));
        const int mixFrom = r.now;

        // Automatic filling started during the batch waits for its end.
        r.clickSelector(r.sb->selE3_0);
        r.push(r.sb->btnE3_1);
        QVERIFY2(r.out(8, 7) && r.out(9, 2), at(r, "auto filling on, filling request lit"));
        // Tank 1 holds its level while the mixer runs.
        bool pumpDuringBatch = false, held = true;
        const bool mixed =
            r.runUntil([&] { return !r.out(12, 0); }, 500,
                       [&] {
                           pumpDuringBatch = pumpDuringBatch || (r.out(12, 1) && r.out(8, 1));
                           held = held && (!r.out(12, 0) || r.field->Tank1Level() == full);
                       });
        QVERIFY2(mixed, at(r, "mixer M1 stops"));
        QVERIFY2(!pumpDuringBatch, at(r, "pump M2 waits while the batch runs"));
        QVERIFY2(std::abs(r.now - mixFrom - 400) <= 1,
                 at(r, qPrintable(
                           QStringLiteral("10 s of mixing, took %1 ticks").arg(r.now - mixFrom))));
        QVERIFY2(held, at(r, "tank 1 keeps its level while mixing"));
        QVERIFY2(!r.out(8, 1) && r.out(8, 2), at(r, "batch over: stop lit again"));
        QVERIFY2(r.out(12, 1), at(r, "pump M2 takes over as the batch ends"));
        QVERIFY2(r.out(9, 1) && r.sb->lampTank1LevelOk->LightOn(), at(r, "level ok lamp"));

        // Transfer: whatever leaves tank 1 arrives in tank 2, until tank 1
        // is below its minimum switch.
        const int t1 = r.field->Tank1Level(), t2 = r.field->Tank2Level();
        QVERIFY2(r.runUntil([&] { return !r.out(12, 1); }, 1000), at(r, "pump M2 stops"));
        const int moved = t1 - r.field->Tank1Level();
        QCOMPARE(r.field->Tank2Level() - t2, moved);
        QVERIFY2(r.field->Tank1Level() <= 500 && moved >= 8000,
                 at(r, qPrintable(QStringLiteral("tank 1 emptied to %1, %2 moved")
                                      .arg(r.field->Tank1Level())
                                      .arg(moved))));
        QVERIFY2(!r.out(9, 1) && r.out(9, 2) && r.out(8, 7),
                 at(r, "tank 1 empty: level ok dark; request and auto filling stay"));
        r.ticks(200);
        QVERIFY2(!r.out(12, 1), at(r, "pump M2 stays off while tank 1 is empty"));
        QVERIFY(boxes->shown.isEmpty());
        QVERIFY(r.plcRunning());
    }

    // Automatic spraying with both stations, then a conveyor overload.
    void sprayingAndOverload_data() { transports(); }
    void sprayingAndOverload() {
        QVERIFY(makeRig());
        Rig& r = *rig;
        r.field->SetTank2Level(12000); // what a batch and its transfer leave
        r.powerOn();
        r.clickSelector(r.sb->selE5_0);                   // spraying: automatic
        QCOMPARE(r.sb->selE5_1->SelectorPosition(), sp0); // pass: both stations
        r.push(r.sb->btnE5_3);
        QVERIFY2(r.out(11, 0) && r.out(12, 3) && r.out(12, 4) && r.out(12, 5) && r.out(12, 6),
                 at(r, "auto spraying: pump M4, fans M5 and M6 and conveyor M7 run"));
        QVERIFY2(r.field->sprFanM5->Active() && r.field->sprFanM6->Active(), at(r, "fans turn"));

        // Six rounds of parts pass station 1, four pass station 2; every
        // drop of tank 2 is one tick of one open nozzle.
        StationWatch s1(kStation1), s2(kStation2);
        const int t2 = r.field->Tank2Level();
        int nozzleTicks = 0;
        bool lineRan = true;
        for (int i = 0; i < 1300; ++i) {
            r.tick();
            s1.take(r.now, *r.field);
            s2.take(r.now, *r.field);
            nozzleTicks += int(r.out(13, 2)) + int(r.out(13, 3));
            lineRan = lineRan && r.out(12, 6) && r.out(12, 3);
        }
        QVERIFY2(lineRan, at(r, "the line ran throughout"));
        for (const StationWatch* w : {&s1, &s2}) {
            QVERIFY2(w->firstMismatch < 0,
                     qPrintable(QStringLiteral("%1: nozzle open exactly while a workpiece is "
                                               "inside; first differs at tick %2")
                                    .arg(QLatin1String(w->station.name))
                                    .arg(w->firstMismatch)));
            QVERIFY2(w->closed.size() >= 4 && w->opened.size() >= w->closed.size(),
                     qPrintable(QStringLiteral("%1: opened at %2, closed at %3")
                                    .arg(QLatin1String(w->station.name), listText(w->opened),
                                         listText(w->closed))));
        }
        QVERIFY2(s1.opened.first() < s2.opened.first(), "parts reach station 1 first");
        QVERIFY2(nozzleTicks > 0 && t2 - r.field->Tank2Level() == nozzleTicks,
                 at(r, qPrintable(QStringLiteral("tank 2 dropped %1 for %2 nozzle ticks")
                                      .arg(t2 - r.field->Tank2Level())
                                      .arg(nozzleTicks))));

        // Conveyor overload: the line stops, the alarm light blinks fast
        // and quitting does nothing while the relay is still tripped.
        r.cab->chkRT7->click();
        r.tick();
        const QList<QPoint> stoppedAt = carrierPositions(*r.field);
        QVERIFY2(!r.out(12, 6) && !r.out(12, 3) && !r.out(12, 4) && !r.out(12, 5) && !r.out(11, 0),
                 at(r, "M7 trip: automatic spraying drops, every drive of the line stops"));
        bool follows = false;
        QList<int> fast = alarmLightPhases(r, 80, &follows);
        QVERIFY2(allWithin(fast, 7, 10) && follows,
                 at(r, qPrintable("fast blinking while tripped: " + listText(fast))));
        r.push(r.sb->btnE1_7);
        fast = alarmLightPhases(r, 80, &follows);
        QVERIFY2(allWithin(fast, 7, 10), at(r, "quitting a tripped relay changes nothing"));
        QCOMPARE(carrierPositions(*r.field), stoppedAt);

        // Relay reset: slow blinking until quit, then dark; the line
        // stays stopped until started again.
        r.cab->chkRT7->click();
        const QList<int> slow = alarmLightPhases(r, 120, &follows);
        QVERIFY2(allWithin(slow, 19, 22) && follows,
                 at(r, qPrintable("slow blinking once reset: " + listText(slow))));
        r.push(r.sb->btnE1_7);
        QSet<bool> light;
        for (int i = 0; i < 50; ++i) {
            r.tick();
            light << r.out(8, 0);
        }
        QVERIFY2(light == QSet<bool>{false}, at(r, "quit alarms clears the light"));
        QVERIFY2(!r.out(12, 6) && r.out(11, 1), at(r, "after the alarm the line stays stopped"));
        QCOMPARE(carrierPositions(*r.field), stoppedAt);
        r.push(r.sb->btnE5_3);
        QVERIFY2(r.out(12, 6), at(r, "auto spraying starts again"));
        QVERIFY2(carrierPositions(*r.field) != stoppedAt, at(r, "carriers move again"));
        QVERIFY(boxes->shown.isEmpty());
        QVERIFY(r.plcRunning());

        if (auto* t = dynamic_cast<TrainerWindowsRig*>(&r)) {
            // The PLC panel follows: RUN lit, AB8..AB15 show this tick's
            // outputs.
            QCOMPARE(t->panel()->RunLed(), platform::clLime);
            QVERIFY(std::equal(global::OutputImage.begin() + 8, global::OutputImage.end(),
                               global::ShownOutputs.begin() + 8));
        }
    }
};

QTEST_MAIN(TestSprayingEndToEnd)
#include "tst_spraying_e2e.moc"
