// The Modbus TCP engine over real sockets: libmodbus's own client as the
// master, raw peers for the faults a client library never makes, the master
// limit, the watchdog through the PLC control and the link window, the
// failure to listen as the user reads it, and the --link option.

#include "linkchoice.h"
#include "modbusengine.h"
#include "modbustestutil.h"
#include "msgbox.h"
#include "plcsimlink.h"

#include <QTest>
#include <modbus.h>

using namespace modbustest;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

Q_DECLARE_METATYPE(Bytes)

namespace {

// libmodbus as the master, connected to the engine.
struct Master {
    explicit Master(quint16 port) : ctx(modbus_new_tcp("127.0.0.1", port)) {
        modbus_set_response_timeout(ctx, 2, 0);
        ok = whileServing([this] { return modbus_connect(ctx) == 0; });
    }
    ~Master() {
        modbus_close(ctx);
        modbus_free(ctx);
    }
    template <typename F> int call(F f) {
        return whileServing([this, f] { return f(ctx); });
    }
    modbus_t* ctx;
    bool ok = false;
};

// The link window with the engine behind its control, connected.
struct LinkRig {
    LinkRig() {
        global::Reset();
        auto e = std::make_unique<ModbusS7Engine>(QStringLiteral("127.0.0.1"), 0);
        engine = e.get();
        engine->setClock(clock.fn());
        link.S7ProSim1->setEngine(std::move(e));
        link.OpenLink();
        QCoreApplication::processEvents();
    }
    // What the frame's scan tick does with the link.
    void tick() {
        link.ReadOutputs();
        link.WriteInputs();
        QCoreApplication::processEvents();
    }
    platform::RecordingMessageBoxes boxes;
    FakeClock clock;
    TfrmPLCSIMlink link;
    ModbusS7Engine* engine = nullptr;
};

} // namespace

class TestModbusEngine : public QObject {
    Q_OBJECT

private slots:
    // A master reads the trainer's inputs and drives its outputs; the
    // state follows its writes and its silence.
    void masterDrivesTheTrainer() {
        LinkRig r;
        QVERIFY(global::Connected);
        QCOMPARE(global::PlcState, global::plcStop); // told at once: no master yet
        QVERIFY(r.boxes.shown.isEmpty());

        Master m(r.engine->boundPort());
        QVERIFY(m.ok);
        global::InputImage[2] = 0x04; // E2.2 held: discrete input 18
        global::InputImage[15] = 0x80;
        r.tick();
        std::uint8_t bits[3] = {};
        QCOMPARE(m.call([&](modbus_t* c) { return modbus_read_input_bits(c, 17, 3, bits); }), 3);
        QCOMPARE(QByteArray(reinterpret_cast<char*>(bits), 3), QByteArray("\0\1\0", 3));
        std::uint16_t w = 0;
        QCOMPARE(m.call([&](modbus_t* c) { return modbus_read_input_registers(c, 7, 1, &w); }), 1);
        QCOMPARE(w, 0x0080);

        QCOMPARE(m.call([](modbus_t* c) { return modbus_write_bit(c, 65, 1); }), 1); // A8.1
        QCOMPARE(m.call([](modbus_t* c) { return modbus_write_register(c, 7, 0x1234); }), 1);
        QCOMPARE(global::PlcState, global::plcRun);
        r.tick();
        QCOMPARE(global::OutputImage[8], 0x02);
        QCOMPARE(global::OutputImage[14], 0x12);
        QCOMPARE(global::OutputImage[15], 0x34);

        // Quiet past the watchdog: STOP at the next tick, outputs 0.
        r.clock.now += 301ms;
        r.tick();
        QCOMPARE(global::PlcState, global::plcStop);
        r.tick();
        QCOMPARE(global::OutputImage, global::ProcessImage{});
        std::uint8_t coil = 1;
        QCOMPARE(m.call([&](modbus_t* c) { return modbus_read_bits(c, 65, 1, &coil); }), 1);
        QCOMPARE(coil, 0);

        // Exceptions reach libmodbus's client as its error numbers.
        QCOMPARE(m.call([&](modbus_t* c) { return modbus_read_input_bits(c, 127, 2, bits); }), -1);
        QCOMPARE(m.call([](modbus_t* c) {
            std::uint16_t v;
            return modbus_read_registers(c, 8, 1, &v) < 0 ? errno : 0;
        }),
                 EMBXILADD);
        QCOMPARE(m.call([](modbus_t* c) {
            const std::uint8_t raw[] = {0xFF, 0x11}; // report server id: not served
            std::uint8_t rsp[MODBUS_TCP_MAX_ADU_LENGTH];
            if (modbus_send_raw_request(c, raw, sizeof raw) < 0)
                return -1;
            if (modbus_receive_confirmation(c, rsp) != 9)
                return -1;
            return (rsp[7] << 8) | rsp[8];
        }),
                 0x9101); // exception reply: illegal function

        // Disconnect drops the masters.
        r.link.CloseLink();
        QVERIFY(!r.engine->connected());
        QCOMPARE(m.call([&](modbus_t* c) { return modbus_read_input_bits(c, 0, 1, bits); }), -1);
    }

    // Faults of one master: what it gets, whether it stays, and that a
    // well-behaved master is served meanwhile.
    void faults_data() {
        QTest::addColumn<Bytes>("sent");
        QTest::addColumn<Bytes>("reply");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("silent") << Bytes{} << Bytes{} << false;
        QTest::newRow("half a frame") << Bytes{0, 1, 0, 0, 0, 6, 1, 2} << Bytes{} << false;
        QTest::newRow("unknown function")
            << Bytes{0, 9, 0, 0, 0, 2, 1, 0x2B} << Bytes{0, 9, 0, 0, 0, 3, 1, 0xAB, 1} << false;
        QTest::newRow("two frames in one write")
            << Bytes{0, 1, 0, 0, 0, 6, 1, 2, 0, 0, 0, 1, 0, 2, 0, 0, 0, 6, 1, 4, 0, 0, 0, 1}
            << Bytes{0, 1, 0, 0, 0, 4, 1, 2, 1, 1, 0, 2, 0, 0, 0, 5, 1, 4, 2, 1, 0} << false;
        QTest::newRow("protocol id 7")
            << Bytes{0, 1, 0, 7, 0, 6, 1, 2, 0, 0, 0, 1} << Bytes{} << true;
        QTest::newRow("length 0") << Bytes{0, 1, 0, 0, 0, 0} << Bytes{} << true;
        QTest::newRow("length over 254") << Bytes{0, 1, 0, 0, 1, 0} << Bytes{} << true;
        QTest::newRow("text") << Bytes{'G', 'E', 'T', ' ', '/', ' ', 'H'} << Bytes{} << true;
    }
    void faults() {
        QFETCH(Bytes, sent);
        QFETCH(Bytes, reply);
        QFETCH(bool, dropped);
        LinkRig r;
        global::InputImage[0] = 0x01;
        r.tick();
        RawPeer peer(r.engine->boundPort());
        QVERIFY(peer.connected);
        peer.send(sent);
        QCOMPARE(peer.receive(), reply);
        QCOMPARE(peer.hungUp, dropped);
        QCOMPARE(r.engine->masterCount(), dropped ? 0 : 1);
        Master m(r.engine->boundPort());
        std::uint8_t bit = 0;
        QCOMPARE(m.call([&](modbus_t* c) { return modbus_read_input_bits(c, 0, 1, &bit); }), 1);
        QCOMPARE(bit, 1);
        r.tick();
        QVERIFY(global::Connected);
        QVERIFY(r.boxes.shown.isEmpty());
    }

    // Four masters at most; a fifth is refused while they are alive, and
    // takes the place of one that has been quiet for IdleMaster.
    void masterLimit() {
        LinkRig r;
        std::vector<std::unique_ptr<RawPeer>> peers;
        for (int i = 0; i < ModbusS7Engine::MaxMasters; ++i) {
            peers.push_back(std::make_unique<RawPeer>(r.engine->boundPort()));
            QTest::qWait(0);
            r.engine->serve();
        }
        QCOMPARE(r.engine->masterCount(), 4);
        RawPeer fifth(r.engine->boundPort());
        fifth.receive();
        QVERIFY(fifth.hungUp);
        QCOMPARE(r.engine->refusedMasters(), 1);
        QCOMPARE(r.engine->masterCount(), 4);

        // Three keep talking; the first one stays silent.
        r.clock.now += ModbusS7Engine::IdleMaster;
        for (int i = 1; i < 4; ++i) {
            peers[std::size_t(i)]->send({0, 1, 0, 0, 0, 6, 1, 2, 0, 0, 0, 1});
            QCOMPARE(peers[std::size_t(i)]->receive().size(), std::size_t(10));
        }
        r.clock.now += 1ms;
        Master sixth(r.engine->boundPort());
        std::uint8_t bit = 0;
        QCOMPARE(sixth.call([&](modbus_t* c) { return modbus_read_input_bits(c, 0, 1, &bit); }), 1);
        peers[0]->receive();
        QVERIFY(peers[0]->hungUp);
        QCOMPARE(r.engine->masterCount(), 4);
    }

    // Connect fails when the port is taken: the box says why in the link
    // window's words, and the trainer stays unconnected.
    void listenFailure() {
        ModbusS7Engine first(QStringLiteral("127.0.0.1"), 0);
        QCOMPARE(first.connect(), 0);
        const quint16 port = first.boundPort();
        global::Reset();
        platform::RecordingMessageBoxes boxes;
        TfrmPLCSIMlink link;
        link.S7ProSim1->setEngine(
            std::make_unique<ModbusS7Engine>(QStringLiteral("127.0.0.1"), port));
        link.OpenLink();
        QVERIFY(!global::Connected);
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].text,
                 QStringLiteral("Error code PS_E_LISTEN H80040222\rThe trainer cannot serve Modbus "
                                "TCP masters\r\rcannot listen on 127.0.0.1:%1: Address already in "
                                "use.\rAnother program (or another trainer) already serves this "
                                "port: close it or choose another port")
                     .arg(port));
    }

    // Port 502 without privileges (only checkable when not run as root).
    void privilegedPort() {
        if (::geteuid() == 0)
            QSKIP("run as root: binding port 502 succeeds");
        ModbusS7Engine e(QStringLiteral("127.0.0.1"), 502);
        QCOMPARE(e.connect(), linkproto::StatusListen);
        QCOMPARE(e.lastError(),
                 QStringLiteral("cannot listen on 127.0.0.1:502: Permission denied.\rPorts below "
                                "1024 (Modbus's own port 502 among them) need administrator "
                                "privileges: run the trainer as root or give it the "
                                "CAP_NET_BIND_SERVICE capability, or choose a port from 1024 up "
                                "(the default is 5020: --link=modbus:127.0.0.1:5020)"));
    }

    void linkOption_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected"); // kind host port hostGiven, or the error
        auto row = [](const char* name, QStringList a, const char* e) {
            a.prepend(QStringLiteral("trenvik_app1"));
            QTest::newRow(name) << a << QString::fromUtf8(e);
        };
        row("none", {}, "embedded 127.0.0.1 5020 0");
        row("embedded", {"--link=softplc", "--link=embedded"}, "embedded 127.0.0.1 5020 0");
        row("with the PLC program", {"--with-plc"}, "softplc 127.0.0.1 5020 0");
        row("with the PLC program, embedded asked for", {"--with-plc=x.awl", "--link=embedded"},
            "embedded 127.0.0.1 5020 0");
        row("softplc", {"--link=softplc"}, "softplc 127.0.0.1 5020 0");
        row("modbus", {"--link=modbus"}, "modbus 127.0.0.1 5020 0");
        row("host", {"--link=modbus:0.0.0.0"}, "modbus 0.0.0.0 5020 1");
        row("host and port", {"--link=modbus:plc-room:1502"}, "modbus plc-room 1502 1");
        row("ipv6", {"--link=modbus:[::1]:502"}, "modbus ::1 502 1");
        row("last wins, others ignored", {"--trace", "--link=modbus", "x", "--link=softplc"},
            "softplc 127.0.0.1 5020 0");
        row("unknown", {"--link=profinet"},
            "unknown link \"profinet\": use --link=embedded, --link=softplc or "
            "--link=modbus[:HOST[:PORT]]");
        row("no value", {"--link"},
            "--link needs a value: use --link=embedded, --link=softplc or "
            "--link=modbus[:HOST[:PORT]]");
        row("port 0", {"--link=modbus:h:0"},
            "port \"0\" in --link is not a number from 1 to 65535");
        row("port 65536", {"--link=modbus:h:65536"},
            "port \"65536\" in --link is not a number from 1 to 65535");
        row("empty port", {"--link=modbus:h:"},
            "missing port after \"h:\" in --link: use --link=embedded, --link=softplc "
            "or --link=modbus[:HOST[:PORT]]");
        row("empty host", {"--link=modbus::502"},
            "missing host in --link=modbus::502: use --link=embedded, --link=softplc "
            "or --link=modbus[:HOST[:PORT]]");
        row("open bracket", {"--link=modbus:[::1"},
            "malformed address \"[::1\" in --link: use --link=embedded, --link=softplc "
            "or --link=modbus[:HOST[:PORT]]");
    }
    void linkOption() {
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        QString error;
        const auto c = parseLinkChoice(args, &error);
        const QString got = c ? QStringLiteral("%1 %2 %3 %4")
                                    .arg(c->kind == LinkChoice::Kind::Modbus    ? "modbus"
                                         : c->kind == LinkChoice::Kind::SoftPlc ? "softplc"
                                                                                : "embedded",
                                         c->host)
                                    .arg(c->port)
                                    .arg(int(c->hostGiven))
                              : error;
        QCOMPARE(got, expected);
    }
};

QTEST_MAIN(TestModbusEngine)
#include "tst_modbusengine.moc"
