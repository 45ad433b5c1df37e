// The link window: its operations against a scripted PLC (every call and
// every box in order), its error texts, the state event, the whole link
// over the real socket to a LinkServer with a scripted PLC, and the link in
// the program as Trainer wires it (connect button, a lost link).

#include "global.h"
#include "linktestutil.h"
#include "msgbox.h"
#include "plcsimlink.h"
#include "trainer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QToolButton>

using namespace linkproto;
using namespace linktest;
using namespace std::chrono_literals;
using platform::BoxKind;

using Script = std::function<void(ScriptedS7Engine&)>;
Q_DECLARE_METATYPE(Script)

namespace {

const QString RunFirst = QStringLiteral(
    "\r\rPlease run the simulated PLC (trenvik_softplc) before attempting to connect");
const QString FailText =
    QStringLiteral("Error code PS_E_FAIL H80004005\rSiemens PLCSIM not running");
const QString NotConnectedText = QStringLiteral(
    "Error code PS_E_NOTCONNECTED H80040211\r\rYou are not connected to Siemens S7-PLCSIM");
const QString WriteFailedText =
    QStringLiteral("Error code PS_E_WRITEFAILED H80040204\rS7-PLCSIM refused write request");
const QString ConnErrTail = QStringLiteral(", S7PROSIM Connection error.");
const QString PowerOffText =
    QStringLiteral("Error code PS_E_POWEROFF H80040212\rS7-PLCSIM is in Power-off state");
const QString BusyText = QStringLiteral(
    "Error code PS_E_BUSY H80040220\rThe simulated PLC is already connected to another trainer");
const QString VersionText = QStringLiteral(
    "Error code PS_E_VERSION H80040221\rThe link protocol version of the simulated PLC differs");

// "W:text" for a warning, "P:text" for a plain box, "I:text" for information.
QStringList boxesOf(const platform::RecordingMessageBoxes& b) {
    QStringList out;
    for (const auto& r : b.shown)
        out << (r.kind == BoxKind::Warning       ? QStringLiteral("W:")
                : r.kind == BoxKind::Plain       ? QStringLiteral("P:")
                : r.kind == BoxKind::Information ? QStringLiteral("I:")
                                                 : QStringLiteral("?:")) +
                   r.text;
    return out;
}

// "10 7:0 ... 11": dispatch number and byte of every call that reached the PLC.
QString callsOf(const ScriptedS7Engine& e) {
    QStringList out;
    for (const auto& c : e.calls)
        out << (c.byteIndex < 0 ? QString::number(c.dispid)
                                : QStringLiteral("%1:%2").arg(c.dispid).arg(c.byteIndex));
    return out.join(QLatin1Char(' '));
}

QString seq(int dispid, int from, int to) {
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QStringLiteral("%1:%2").arg(dispid).arg(i);
    return out.join(QLatin1Char(' '));
}

QByteArray image(const global::ProcessImage& i) {
    return QByteArray(reinterpret_cast<const char*>(i.data()), qsizetype(i.size()));
}

// The program's windows as Trainer builds them, with a plant and lamps that
// note the outputs they last ran on.
struct Program {
    struct Plant : PlantOps {
        int ticks = 0;
        global::ProcessImage seen{};
        void UpdatePlant() override {
            ++ticks;
            seen = global::OutputImage;
        }
    } plant;
    struct Lamps : SwitchboardOps {
        global::ProcessImage seen{};
        void UpdateLamps() override { seen = global::OutputImage; }
    } lamps;
    std::unique_ptr<Trainer> trainer;

    Program() {
        trainer = std::make_unique<Trainer>(QStringLiteral("link test"));
        global::FirstActivation = false; // no splash, no start box, no timer
        trainer->Finish(new QWidget, &lamps, new QWidget, &plant, nullptr);
    }
};

} // namespace

class tst_PlcSimLink : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<platform::RecordingMessageBoxes> boxes_;
    std::unique_ptr<TfrmPLCSIMlink> link_;
    ScriptedS7Engine* plc_ = nullptr;
    QTemporaryDir dir_;

    void useScriptedPlc() {
        auto e = std::make_unique<ScriptedS7Engine>();
        plc_ = e.get();
        link_->S7ProSim1->setEngine(std::move(e));
    }
    void openScripted() {
        link_->OpenLink();
        QVERIFY(global::Connected);
        plc_->calls.clear();
    }

private slots:
    void initTestCase() { qputenv(SocketEnv, QFile::encodeName(dir_.filePath("plc.sock"))); }

    void init() {
        global::Reset();
        boxes_ = std::make_unique<platform::RecordingMessageBoxes>();
        link_ = std::make_unique<TfrmPLCSIMlink>();
        useScriptedPlc();
    }
    void cleanup() {
        link_.reset();
        boxes_.reset();
    }

    void window() {
        QCOMPARE(link_->windowTitle(), QStringLiteral("frmPLCSIMlink"));
        QVERIFY(!link_->isVisible());
        QCOMPARE(global::Link(), static_cast<PlcLinkOps*>(link_.get()));
        link_.reset();
        QCOMPARE(global::Link(), nullptr);
    }

    void linkErrorText_data() {
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0u << QString();
        QTest::newRow("PS_E_FAIL") << 0x80004005u << FailText;
        QTest::newRow("PS_E_INVBYTENDX")
            << 0x80040201u
            << QStringLiteral("Error code PS_E_INVBYTENDX H80040201\r\u2018ByteIndex\u2019 value "
                              "out of Range");
        QTest::newRow("PS_E_INVBYTECOUNT")
            << 0x80040202u
            << QStringLiteral(
                   "Error code PS_E_INVBYTECOUNT H80040202\r\u2018ByteIndex\u2019 and size "
                   "of Data array out of range");
        QTest::newRow("PS_E_WRITEFAILED") << 0x80040204u << WriteFailedText;
        QTest::newRow("PS_E_INVTYPE")
            << 0x80040206u
            << QStringLiteral("Error code PS_E_INVTYPE H80040206\rInvalid data type");
        QTest::newRow("PS_S_ALLWRITESNOTPOSSIBLE")
            << 0x80040210u
            << QStringLiteral(
                   "Error code PS_S_ALLWRITESNOTPOSSIBLE H80040210\rThe method could only "
                   "write the configured inputs successfully");
        QTest::newRow("PS_E_NOTCONNECTED") << 0x80040211u << NotConnectedText;
        QTest::newRow("PS_E_POWEROFF") << 0x80040212u << PowerOffText;
        QTest::newRow("busy") << std::uint32_t(StatusBusy) << BusyText;
        QTest::newRow("other version") << std::uint32_t(StatusVersion) << VersionText;
        QTest::newRow("1") << 1u << QStringLiteral("unknown error H00000001");
        QTest::newRow("between INVBYTECOUNT and WRITEFAILED")
            << 0x80040203u << QStringLiteral("unknown error H80040203");
        QTest::newRow("-1") << 0xFFFFFFFFu << QStringLiteral("unknown error HFFFFFFFF");
        QTest::newRow("hex letters") << 0x00ABCDEFu << QStringLiteral("unknown error H00ABCDEF");
        QTest::newRow("Modbus listen failure")
            << std::uint32_t(StatusListen)
            << QStringLiteral("Error code PS_E_LISTEN H80040222\rThe trainer cannot serve Modbus "
                              "TCP masters");
        QTest::newRow("after the link's own codes")
            << 0x80040223u << QStringLiteral("unknown error H80040223");
    }
    void linkErrorText() {
        QFETCH(quint32, code);
        QFETCH(QString, text);
        QCOMPARE(TfrmPLCSIMlink::LinkErrorText(std::int32_t(code)), text);
    }

    void stateChanged_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("run") << "run" << 0 << 1;
        QTest::newRow("RunP") << "RunP" << 0 << 2;
        QTest::newRow("STOP") << "STOP" << 2 << 0;
        QTest::newRow("sToP") << "sToP" << 1 << 0;
        QTest::newRow("HALT") << "HALT" << 1 << 1;
        QTest::newRow("empty") << "" << 2 << 2;
        QTest::newRow("padded") << " RUN" << 0 << 0;
        QTest::newRow("long s is not a to z") << QStringLiteral("\u017Ftop") << 1 << 1;
        QTest::newRow("dotless i is not a to z") << QStringLiteral("RUNP\u0131") << 0 << 0;
    }
    void stateChanged() {
        QFETCH(QString, text);
        QFETCH(int, before);
        QFETCH(int, after);
        global::PlcState = std::uint8_t(before);
        link_->S7ProSim1PLCSimStateChanged(text);
        QCOMPARE(int(global::PlcState), after);
        QVERIFY(global::RefreshLeds);
    }

    void openLink_data() {
        QTest::addColumn<Script>("script");
        QTest::addColumn<QString>("calls");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<int>("bytesHandled");
        const QString all = QStringLiteral("10 ") + seq(7, 0, 15);
        QTest::newRow("success") << Script([](auto&) {}) << all << QStringList() << 16;
        QTest::newRow("positive byte write is success")
            << Script([](auto& e) { e.answer(DispWriteInputByte, 4, 1); }) << all << QStringList()
            << 16;
        QTest::newRow("no PLC") << Script([](auto& e) { e.listening = false; }) << "10 11"
                                << QStringList{"W:" + FailText + RunFirst} << 0;
        QTest::newRow("no PLC, and the close fails too") << Script([](auto& e) {
            e.listening = false;
            e.answerAll(DispDisconnect, StatusNotConnected);
        }) << "10 11" << QStringList{"P:" + NotConnectedText, "W:" + FailText + RunFirst}
                                                         << 0;
        QTest::newRow("positive connect result is a failure")
            << Script([](auto& e) { e.answer(DispConnect, 1, 1); }) << "10 11"
            << QStringList{"W:unknown error H00000001" + RunFirst} << 0;
        // A PLC that refuses runs: no advice to run it.
        QTest::newRow("refused") << Script([](auto& e) { e.answer(DispConnect, 1, StatusVersion); })
                                 << "10 11" << QStringList{"W:" + VersionText} << 0;
        QTest::newRow("negative write at byte 3")
            << Script([](auto& e) { e.answer(DispWriteInputByte, 4, std::int32_t(0x80040204u)); })
            << "10 " + seq(7, 0, 3) + " 11" << QStringList{"W:" + WriteFailedText} << 4;
    }
    void openLink() {
        QFETCH(Script, script);
        QFETCH(QString, calls);
        QFETCH(QStringList, boxes);
        QFETCH(int, bytesHandled);
        for (int i = 0; i < 16; ++i)
            global::InputImage[i] = std::uint8_t(i * 3);
        global::OutputImage.fill(0x11);
        global::ShownOutputs.fill(0x22);
        script(*plc_);

        link_->OpenLink();

        QCOMPARE(callsOf(*plc_), calls);
        QCOMPARE(boxesOf(*boxes_), boxes);
        const bool ok = bytesHandled == 16;
        QCOMPARE(global::Connected, ok);
        QCOMPARE(link_->S7ProSim1->Enabled(), ok);
        QCOMPARE(global::RefreshLeds, ok);
        for (int i = 0; i < 16; ++i) {
            QCOMPARE(int(global::OutputImage[i]), i < bytesHandled ? 0 : 0x11);
            QCOMPARE(int(global::ShownOutputs[i]), i < bytesHandled ? 255 : 0x22);
        }
        if (ok)
            QCOMPARE(image(plc_->inputs), image(global::InputImage));
    }

    void readOutputs_data() {
        QTest::addColumn<int>("plcState");
        QTest::addColumn<Script>("script");
        QTest::addColumn<QString>("calls");
        QTest::addColumn<bool>("outputsKept");
        QTest::addColumn<QStringList>("boxes");
        const QString all = seq(6, 0, 15);
        auto none = Script([](auto&) {});
        QTest::newRow("RUN") << 1 << none << all << true << QStringList();
        QTest::newRow("RUNP") << 2 << none << all << true << QStringList();
        QTest::newRow("STOP reads all and keeps none")
            << 0 << none << all << false << QStringList();
        QTest::newRow("failure at byte 5")
            << 1 << Script([](auto& e) { e.answer(DispReadOutputByte, 6, StatusNotConnected); })
            << seq(6, 0, 5) + " 11" << false << QStringList{"W:" + NotConnectedText};
        QTest::newRow("positive result is a failure")
            << 1 << Script([](auto& e) { e.answer(DispReadOutputByte, 1, 1); }) << "6:0 11" << false
            << QStringList{"W:unknown error H00000001"};
        QTest::newRow("failure and the close fails") << 1 << Script([](auto& e) {
            e.answer(DispReadOutputByte, 16, StatusFail);
            e.answerAll(DispDisconnect, std::int32_t(0x80040212u));
        }) << all + " 11" << false << QStringList{"P:" + PowerOffText, "W:" + FailText};
    }
    void readOutputs() {
        QFETCH(int, plcState);
        QFETCH(Script, script);
        QFETCH(QString, calls);
        QFETCH(bool, outputsKept);
        QFETCH(QStringList, boxes);
        openScripted();
        for (int i = 0; i < 16; ++i)
            plc_->outputs[i] = std::uint8_t(0xA0 + i);
        global::PlcState = std::uint8_t(plcState);
        script(*plc_);

        link_->ReadOutputs();
        // Inside a scan tick the rest of the tick must run before any box.
        QVERIFY(boxes_->shown.isEmpty());
        QCoreApplication::processEvents();

        QCOMPARE(callsOf(*plc_), calls);
        QCOMPARE(boxesOf(*boxes_), boxes);
        QCOMPARE(image(global::OutputImage),
                 outputsKept ? image(plc_->outputs) : QByteArray(16, 0));
        QCOMPARE(global::Connected, boxes.isEmpty());
        QCOMPARE(int(global::PlcState), plcState); // a failure leaves the state as it was
    }

    void readOutputsWhileClosed() {
        global::OutputImage.fill(0x5A);
        global::PlcState = global::plcRun;
        link_->ReadOutputs();
        QCOMPARE(callsOf(*plc_), QString());
        QCOMPARE(image(global::OutputImage), QByteArray(16, 0));
        QVERIFY(boxes_->shown.isEmpty());
    }

    void writeInputs() {
        link_->WriteInputs();
        QCOMPARE(callsOf(*plc_), QString()); // closed: no call

        openScripted();
        global::SetInputBit(7, 7);
        global::SetInputBit(0, 1);
        link_->WriteInputs();
        QCOMPARE(callsOf(*plc_), QStringLiteral("5:0"));
        QCOMPARE(plc_->calls.at(0).data, image(global::InputImage));
        QVERIFY(boxes_->shown.isEmpty());

        // The same image again: the PLC holds it already, nothing is sent.
        link_->WriteInputs();
        QCOMPARE(callsOf(*plc_), QStringLiteral("5:0"));

        plc_->answerAll(DispWriteInputBlock, 2); // positive is a failure here
        global::OutputImage.fill(0x5A);
        global::SetInputBit(3, 2);
        link_->WriteInputs();
        QCOMPARE(callsOf(*plc_), QStringLiteral("5:0 5:0 11"));
        QVERIFY(!global::Connected);
        QCOMPARE(image(global::OutputImage), QByteArray(16, 0)); // at once
        QVERIFY(boxes_->shown.isEmpty());                        // after the tick under way
        QCoreApplication::processEvents();
        QCOMPARE(boxesOf(*boxes_), QStringList{"W:unknown error H00000002"});
    }

    void closeLink() {
        openScripted();
        global::PlcState = global::plcRun;
        link_->CloseLink();
        QVERIFY(!global::Connected);
        QVERIFY(!link_->S7ProSim1->Enabled());
        QCOMPARE(int(global::PlcState), 1); // the state is kept
        QCOMPARE(callsOf(*plc_), QStringLiteral("11"));
        QVERIFY(boxes_->shown.isEmpty());

        plc_->answerAll(DispDisconnect, StatusFail);
        link_->CloseLink();
        QCOMPARE(boxesOf(*boxes_), QStringList{"P:" + FailText});
    }

    // Program end with the link never opened, or already closed: no box.
    void programEndWithoutBox() {
        link_ = std::make_unique<TfrmPLCSIMlink>(); // the real control, never connected
        link_->CloseLink();
        link_.reset();
        QVERIFY(boxes_->shown.isEmpty());
        QCOMPARE(global::Link(), nullptr);
    }

    void connectionErrorEvent() {
        openScripted();
        global::OutputImage.fill(1);
        QByteArray outputsAtBox;
        boxes_->whileShown = [&] { outputsAtBox = image(global::OutputImage); };
        plc_->pushConnectionError(StatusFail);
        QVERIFY(global::Connected); // not in the middle of anything: delivered later
        QCoreApplication::processEvents();
        QCOMPARE(boxesOf(*boxes_), QStringList{"W:" + FailText + ConnErrTail});
        QCOMPARE(outputsAtBox, QByteArray(16, 0));
        QVERIFY(!global::Connected);
        QCOMPARE(callsOf(*plc_), QStringLiteral("11"));
    }

    // Events that belong to a link closed since are not delivered.
    void staleEventsDropped() {
        openScripted();
        plc_->pushState(QStringLiteral("RUN"));
        plc_->pushConnectionError(StatusFail);
        link_->CloseLink();
        link_->S7ProSim1->deliverEvents();
        QCOMPARE(int(global::PlcState), 0);
        QVERIFY(boxes_->shown.isEmpty());

        // Nor when the link has been opened again before they came round.
        openScripted();
        plc_->pushConnectionError(StatusFail);
        link_->CloseLink();
        link_->OpenLink();
        QCoreApplication::processEvents();
        QVERIFY(global::Connected);
        QVERIFY(boxes_->shown.isEmpty());
    }

    // Boxes run nested event loops in which timers and events go on: the
    // link's failure paths must hold when entered again from inside a box.
    void reentryFromInsideABox() {
        openScripted();
        global::PlcState = global::plcRun;
        plc_->answer(DispReadOutputByte, 6, StatusNotConnected);
        int nested = 0;
        boxes_->whileShown = [&] {
            if (nested++ > 3)
                return;
            plc_->pushConnectionError(StatusFail);
            link_->S7ProSim1->deliverEvents();
            link_->ReadOutputs();
            link_->WriteInputs();
            link_->CloseLink();
        };
        link_->ReadOutputs();
        QCoreApplication::processEvents();
        QCOMPARE(boxesOf(*boxes_), QStringList{"W:" + NotConnectedText});
        QCOMPARE(callsOf(*plc_), seq(6, 0, 5) + " 11 11");
        QCOMPARE(image(global::OutputImage), QByteArray(16, 0));
        QVERIFY(!global::Connected);
    }

    // ---- the whole link over the real socket ------------------------------

    void realNoPlc() {
        link_ = std::make_unique<TfrmPLCSIMlink>();
        link_->OpenLink();
        QCOMPARE(boxesOf(*boxes_), QStringList{"W:" + FailText + RunFirst});
        QVERIFY(!global::Connected);
    }

    void realLink() {
        link_ = std::make_unique<TfrmPLCSIMlink>();
        ScriptedPlc plc;
        for (int i = 0; i < 16; ++i)
            plc.outputs[i] = std::uint8_t(1 << (i % 8));
        auto srv = std::make_unique<ServerThread>(plc);
        QVERIFY(srv->listen(QString()));

        global::SetInputBit(0, 0);
        global::SetInputBit(15, 7);
        link_->OpenLink();
        QVERIFY(global::Connected);
        QVERIFY(global::RefreshLeds);
        QCOMPARE(image(plc.locked([&] { return plc.inputs; })), image(global::InputImage));
        settle();
        QCOMPARE(int(global::PlcState), 1); // told at once

        link_->ReadOutputs();
        QCOMPARE(image(global::OutputImage), image(plc.outputs));
        global::SetInputBit(3, 3);
        link_->WriteInputs();
        QCOMPARE(image(plc.locked([&] { return plc.inputs; })), image(global::InputImage));

        srv->pushState(QStringLiteral("STOP"), plc);
        settle();
        QCOMPARE(int(global::PlcState), 0);
        link_->ReadOutputs();
        QCOMPARE(image(global::OutputImage), QByteArray(16, 0));
        srv->pushState(QStringLiteral("RUN"), plc);
        settle();
        QVERIFY(boxes_->shown.isEmpty());

        // The PLC program ends.
        srv.reset();
        settle();
        QCOMPARE(boxesOf(*boxes_), QStringList{"W:" + FailText + ConnErrTail});
        QVERIFY(!global::Connected);
        link_->ReadOutputs();
        QCOMPARE(image(global::OutputImage), QByteArray(16, 0));
        QCOMPARE(boxes_->shown.size(), 1);

        // The operator goes on while disconnected; after a reconnect the
        // PLC gets the whole input image.
        global::SetInputBit(6, 2);
        global::ClearInputBit(0, 0);
        ScriptedPlc fresh;
        ServerThread again(fresh);
        QVERIFY(again.listen(QString()));
        link_->OpenLink();
        QVERIFY(global::Connected);
        QCOMPARE(image(fresh.locked([&] { return fresh.inputs; })), image(global::InputImage));
    }

    // A PLC that stops answering, or answers garbage: the call gives up at
    // its deadline, the link closes with one warning, the program goes on.
    void realFaults_data() {
        QTest::addColumn<QByteArray>("readReply"); // empty: silent
        QTest::newRow("stops answering") << QByteArray("");
        QTest::newRow("garbage") << QByteArray("\x05\x00\x84\x01\x00\x00\x00", 7);
        QTest::newRow("wrong length") << outputsReply(1, 0, std::span(S7Image{}.data(), 8));
    }
    void realFaults() {
        QFETCH(QByteArray, readReply);
        link_ = std::make_unique<TfrmPLCSIMlink>();
        link_->S7ProSim1->setCallTimeout(5000ms);
        RawPeer peer(QString::fromLocal8Bit(qgetenv(SocketEnv)), welcome(),
                     [&](const Message& m) -> QByteArray {
                         if (m.type == Type::WriteInputs)
                             return statusReply(m.id, 0);
                         QByteArray r = readReply;
                         if (r.size() > 4)
                             r[3] = char(m.id & 0xFF), r[4] = char(m.id >> 8);
                         return r;
                     });
        link_->OpenLink();
        QVERIFY(global::Connected);
        global::PlcState = global::plcRun;
        link_->S7ProSim1->setCallTimeout(50ms);
        QElapsedTimer clock;
        clock.start();
        link_->ReadOutputs();
        QVERIFY(clock.elapsed() < 1000);
        settle();
        QCOMPARE(boxesOf(*boxes_), QStringList{"W:" + FailText});
        QVERIFY(!global::Connected);
        QCOMPARE(image(global::OutputImage), QByteArray(16, 0));
    }

    // A second trainer at a PLC that serves one already is told so, and
    // not told to start a PLC that runs.
    void realBusy() {
        ScriptedPlc plc;
        ServerThread srv(plc);
        QVERIFY(srv.listen(QString()));
        TS7ProSim first;
        QCOMPARE(first.Connect(), 0);
        link_ = std::make_unique<TfrmPLCSIMlink>();
        link_->OpenLink();
        QCOMPARE(boxesOf(*boxes_), QStringList{"W:" + BusyText});
        QVERIFY(!global::Connected);
    }

    // ---- the link in the program, as Trainer wires it ----------------------

    // Connecting asks the user to toggle the PLC's switch only when the PLC
    // did not tell its state with the connection (a known STOP is told too).
    void connectButton_data() {
        QTest::addColumn<QString>("plcState"); // empty: the PLC tells none
        QTest::addColumn<int>("stateAfter");
        QTest::addColumn<bool>("toggleBox");
        QTest::newRow("RUN told") << "RUN" << 1 << false;
        QTest::newRow("STOP told") << "STOP" << 0 << false;
        QTest::newRow("none told") << "" << 0 << true;
    }
    void connectButton() {
        QFETCH(QString, plcState);
        QFETCH(int, stateAfter);
        QFETCH(bool, toggleBox);
        ScriptedPlc plc;
        plc.state = plcState;
        ServerThread srv(plc);
        QVERIFY(srv.listen(QString()));
        Program p;
        boxes_->shown.clear();
        global::PlcState = global::plcStop;

        p.trainer->frmMain()->ToolBtnConnect->click();

        QVERIFY(global::Connected);
        QVERIFY(p.trainer->frmMain()->ToolBtnConnect->isChecked());
        QCOMPARE(int(global::PlcState), stateAfter); // no event loop needed
        const QStringList expected{
            "I:Please toggle now the \"run/stop\" selector on the simulated PLC "
            "(trenvik_softplc) to detect the current PLC state."};
        QCOMPARE(boxesOf(*boxes_), toggleBox ? expected : QStringList());
        QCOMPARE(p.trainer->frmPLCSIMlink()->PlcStateKnown(), !toggleBox);
    }

    // However the link is lost, the outputs drop to 0 and the plant and the
    // lamps run a tick on them before the warning opens.
    void linkLostStopsThePlantFirst_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("warning");
        // Plant ticks from the failure to the box; a write fails after its
        // tick's plant step, which ran on the outputs read before.
        QTest::addColumn<int>("plantTicks");
        QTest::newRow("output read fails in a tick") << "read" << PowerOffText << 1;
        QTest::newRow("input write fails in a tick") << "write" << WriteFailedText << 2;
        QTest::newRow("input write fails at a panel") << "panel" << WriteFailedText << 1;
        QTest::newRow("PLC ends between ticks") << "end" << FailText + ConnErrTail << 1;
    }
    void linkLostStopsThePlantFirst() {
        QFETCH(QString, how);
        QFETCH(QString, warning);
        QFETCH(int, plantTicks);
        ScriptedPlc plc;
        plc.outputs.fill(0xFF);
        auto srv = std::make_unique<ServerThread>(plc);
        QVERIFY(srv->listen(QString()));
        Program p;
        TfrmMain& frm = *p.trainer->frmMain();
        frm.ToolBtnConnect->click();
        QVERIFY(global::Connected);
        frm.ScanCycle();
        QCOMPARE(image(p.plant.seen), QByteArray(16, char(0xFF)));
        boxes_->shown.clear();

        struct AtBox {
            QByteArray outputs, plantSaw, lampsSaw;
            int plantTicks = -1;
            bool buttonDown = true;
        } at;
        const int ticksBefore = p.plant.ticks;
        boxes_->whileShown = [&] {
            at = {image(global::OutputImage), image(p.plant.seen), image(p.lamps.seen),
                  p.plant.ticks - ticksBefore, frm.ToolBtnConnect->isChecked()};
        };
        if (how == "read") {
            plc.locked([&] { plc.readResult = std::int32_t(0x80040212u); });
            frm.ScanCycle();
        } else if (how == "write") {
            plc.locked([&] { plc.writeResult = std::int32_t(0x80040204u); });
            global::InputImage[15] ^= 0x80; // a changed image is written
            frm.ScanCycle();
        } else if (how == "panel") {
            plc.locked([&] { plc.writeResult = std::int32_t(0x80040204u); });
            global::InputImage[15] ^= 0x80;
            global::WriteInputs();
        } else {
            srv.reset();
        }
        settle();

        QCOMPARE(boxesOf(*boxes_), QStringList{"W:" + warning});
        QVERIFY(!global::Connected);
        const QByteArray zero(16, 0);
        QCOMPARE(at.outputs, zero);
        QCOMPARE(at.plantSaw, zero);
        QCOMPARE(at.lampsSaw, zero);
        QCOMPARE(at.plantTicks, plantTicks);
        QVERIFY(!at.buttonDown);
    }

    // The first activation fits the chosen link: the simulated PLC's hint
    // box and a click to connect, or a Modbus server that serves at once
    // with nothing said of the simulated PLC (a lab's unattended remote
    // I/O), its address in the status line.
    void firstActivationFitsTheLink_data() {
        QTest::addColumn<bool>("modbus");
        QTest::newRow("simulated PLC") << false;
        QTest::newRow("Modbus TCP") << true;
    }
    void firstActivationFitsTheLink() {
        QFETCH(bool, modbus);
        quint16 port = 0;
        {
            QTcpServer probe; // a free port for the server
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
        }
        Program p;
        if (modbus)
            p.trainer->ChooseLink(
                {QStringLiteral("x"), QStringLiteral("--link=modbus:127.0.0.1:%1").arg(port)});
        TfrmMain& frm = *p.trainer->frmMain();
        frm.SetSplashFactory([](QWidget*) {});
        boxes_->shown.clear();
        global::FirstActivation = true;
        frm.FormActivate();
        if (modbus) {
            QCOMPARE(boxesOf(*boxes_), QStringList());
            QVERIFY(global::Connected);
            QVERIFY(frm.ToolBtnConnect->isChecked());
            QTcpSocket master;
            master.connectToHost(QHostAddress::LocalHost, port);
            QVERIFY(master.waitForConnected(5000));
            auto* address = frm.findChild<QLabel*>(QStringLiteral("lblLinkAddress"));
            QVERIFY(address);
            QCOMPARE(address->text(),
                     QStringLiteral("Modbus TCP server on 127.0.0.1:%1").arg(port));
        } else {
            QCOMPARE(boxesOf(*boxes_),
                     QStringList{"I:Run the simulated PLC (trenvik_softplc) first, then press "
                                 "the \"connect to the PLC\" button."});
            QVERIFY(!global::Connected);
            QVERIFY(!frm.ToolBtnConnect->isChecked());
        }
        QVERIFY(frm.Timer1->isActive());
    }
};

QTEST_MAIN(tst_PlcSimLink)
#include "tst_plcsimlink.moc"
