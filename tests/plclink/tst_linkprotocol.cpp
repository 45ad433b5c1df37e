// The link protocol's frames: every message survives encoding and decoding
// whole and split anywhere; malformed frames are refused with a message that
// names what is wrong and where.

#include "linkprotocol.h"

#include <QTest>

using namespace linkproto;

Q_DECLARE_METATYPE(linkproto::Side)

namespace {

QByteArray bytes(std::initializer_list<int> b) {
    QByteArray r;
    for (int v : b)
        r.append(char(v));
    return r;
}

const std::uint8_t Image[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0xFF};

} // namespace

class tst_LinkProtocol : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data() {
        QTest::addColumn<Side>("side");
        QTest::addColumn<QByteArray>("frame");
        const auto T = Side::FromTrainer;
        const auto P = Side::FromPlc;
        QTest::newRow("hello") << T << hello();
        QTest::newRow("hello naming the trainer") << T << hello(Version, "trenvik_app1");
        QTest::newRow("read all") << T << readOutputs(7, 0, 16);
        QTest::newRow("read last byte") << T << readOutputs(65535, 15, 1);
        QTest::newRow("write image") << T << writeInputs(1, 0, Image);
        QTest::newRow("write last byte") << T << writeInputs(2, 15, std::span(Image, 1));
        QTest::newRow("welcome") << P << welcome();
        QTest::newRow("refused") << P << refused(StatusBusy, "another trainer is connected");
        QTest::newRow("refused, no reason") << P << refused(StatusVersion, {});
        QTest::newRow("status") << P << statusReply(9, std::int32_t(0x80040204u));
        QTest::newRow("outputs") << P << outputsReply(3, 0, Image);
        QTest::newRow("outputs refused") << P << outputsReply(3, std::int32_t(0x80040212u), {});
        QTest::newRow("state") << P << stateNotice("RUNP");
    }
    // Decoding then encoding gives the same bytes, fed whole or byte by byte.
    void roundTrip() {
        QFETCH(Side, side);
        QFETCH(QByteArray, frame);
        Decoder whole(side);
        whole.append(frame + frame);
        Message a, b;
        QCOMPARE(whole.next(a), Decoder::Ok);
        QCOMPARE(whole.next(b), Decoder::Ok);
        QCOMPARE(whole.next(b), Decoder::NeedMore);
        QCOMPARE(encode(a), frame);
        QCOMPARE(a, b);

        Decoder split(side);
        for (int i = 0; i < frame.size(); ++i) {
            Message m;
            QCOMPARE(split.next(m), Decoder::NeedMore);
            split.append(frame.constData() + i, 1);
        }
        Message c;
        QCOMPARE(split.next(c), Decoder::Ok);
        QCOMPARE(c, a);
        QCOMPARE(split.pending(), std::size_t(0));
    }

    void fields() {
        Decoder d(Side::FromPlc);
        d.append(outputsReply(0x1234, std::int32_t(0x80040212u), {}) + stateNotice("STOP"));
        Message m;
        QCOMPARE(d.next(m), Decoder::Ok);
        QCOMPARE(m.type, Type::Outputs);
        QCOMPARE(m.id, std::uint16_t(0x1234));
        QCOMPARE(m.status, std::int32_t(0x80040212u));
        QCOMPARE(d.next(m), Decoder::Ok);
        QCOMPARE(m.type, Type::State);
        QCOMPARE(m.data, QByteArray("STOP"));

        Decoder t(Side::FromTrainer);
        t.append(writeInputs(5, 14, std::span(Image + 14, 2)));
        QCOMPARE(t.next(m), Decoder::Ok);
        QCOMPARE(m.first, std::uint8_t(14));
        QCOMPARE(m.data, bytes({14, 0xFF}));
    }

    // GIVEN bytes that are not a valid message WHEN decoded THEN an error
    // naming the fault and its stream offset, and the decoder stays failed.
    void malformed_data() {
        QTest::addColumn<Side>("side");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("error");
        const auto T = Side::FromTrainer;
        const auto P = Side::FromPlc;
        QTest::newRow("length 0") << T << bytes({0, 0, 1})
                                  << "byte 0: frame length 0 outside 3..64";
        QTest::newRow("length 2") << T << bytes({2, 0, 1, 0}) << "frame length 2";
        QTest::newRow("length 65") << P << bytes({65, 0}) << "frame length 65 outside 3..64";
        QTest::newRow("length 65535") << P << bytes({0xFF, 0xFF}) << "frame length 65535";
        QTest::newRow("unknown type")
            << T << bytes({3, 0, 0x55, 0, 0}) << "unknown message type 0x55";
        QTest::newRow("plc message to plc")
            << T << welcome() << "Welcome is not a message a trainer sends";
        QTest::newRow("trainer message to trainer")
            << P << readOutputs(1, 0, 16) << "ReadOutputs is not a message a PLC sends";
        QTest::newRow("hello without mark")
            << T << bytes({8, 0, 1, 0, 0, 'T', 'R', 'V', 'X', 1}) << "Hello without the TRVK mark";
        QTest::newRow("hello short") << T << bytes({7, 0, 1, 0, 0, 'T', 'R', 'V', 'K'})
                                     << "Hello payload of 4 bytes, expected 5 to 37";
        QTest::newRow("hello naming with a space")
            << T << bytes({9, 0, 1, 0, 0, 'T', 'R', 'V', 'K', 1, ' '})
            << "Hello names the trainer with byte 0x20 at 5";
        QTest::newRow("welcome with a name")
            << P << bytes({9, 0, 0x81, 0, 0, 'T', 'R', 'V', 'K', 1, 'x'})
            << "Welcome payload of 6 bytes, expected 5";
        QTest::newRow("hello with id") << T << bytes({8, 0, 1, 1, 0, 'T', 'R', 'V', 'K', 1})
                                       << "Hello carries id 1, expected 0";
        QTest::newRow("read past 15") << T << readOutputs(1, 8, 9)
                                      << "ReadOutputs of 9 bytes from byte 8 reaches past byte 15";
        QTest::newRow("read nothing") << T << readOutputs(1, 0, 0) << "ReadOutputs of 0 bytes";
        QTest::newRow("read first 255") << T << readOutputs(1, 255, 1) << "from byte 255";
        QTest::newRow("write past 15")
            << T << writeInputs(1, 1, Image)
            << "WriteInputs of 16 bytes from byte 1 reaches past byte 15";
        QTest::newRow("write nothing")
            << T << bytes({4, 0, 3, 1, 0, 0}) << "WriteInputs payload of 1 bytes, expected 2..17";
        QTest::newRow("status short")
            << P << bytes({6, 0, 0x83, 1, 0, 0, 0, 0}) << "Status payload of 3 bytes, expected 4";
        QTest::newRow("outputs 17 bytes")
            << P << bytes({24, 0, 0x84, 1, 0, 0,  0,  0,  0,  1,  2,  3,  4,
                           5,  6, 7,    8, 9, 10, 11, 12, 13, 14, 15, 16, 17})
            << "Outputs payload of 21 bytes, expected 4..20";
        QTest::newRow("state empty")
            << P << bytes({3, 0, 0x90, 0, 0}) << "State payload of 0 bytes";
        QTest::newRow("state too long")
            << P << stateNotice("RUNRUNRUNRUNRUNRU") << "State payload of 17 bytes, expected 1..16";
        QTest::newRow("state control char")
            << P << stateNotice("RU\nN") << "outside printable ASCII";
        QTest::newRow("state with id")
            << P << bytes({6, 0, 0x90, 2, 0, 'R', 'U', 'N'}) << "State carries id 2, expected 0";
        QTest::newRow("second frame bad")
            << P << stateNotice("RUN") + bytes({1, 0}) << "link message at byte 8: frame length 1";
    }
    void malformed() {
        QFETCH(Side, side);
        QFETCH(QByteArray, input);
        QFETCH(QString, error);
        Decoder d(side);
        d.append(input);
        Message m;
        Decoder::Result r;
        while ((r = d.next(m)) == Decoder::Ok) {
        }
        QCOMPARE(r, Decoder::Error);
        QVERIFY2(d.errorString().contains(error), qPrintable(d.errorString()));
        QVERIFY(d.errorString().startsWith(QStringLiteral("link message at byte ")));
        // Stays failed: later good bytes do not resynchronise it.
        d.append(side == Side::FromPlc ? welcome() : hello());
        QCOMPARE(d.next(m), Decoder::Error);
        d.reset();
        d.append(side == Side::FromPlc ? welcome() : hello());
        QCOMPARE(d.next(m), Decoder::Ok);
    }

    // A frame cut short is not an error yet: more may come.
    void truncated() {
        const QByteArray f = outputsReply(1, 0, Image);
        for (int n = 0; n < f.size(); ++n) {
            Decoder d(Side::FromPlc);
            d.append(f.left(n));
            Message m;
            QCOMPARE(d.next(m), Decoder::NeedMore);
            QCOMPARE(d.pending(), std::size_t(n));
        }
    }
};

QTEST_GUILESS_MAIN(tst_LinkProtocol)
#include "tst_linkprotocol.moc"
