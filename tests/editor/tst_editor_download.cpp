// Download from the editor: a program with an error is not loaded and the
// CPU keeps running the one it has; in RUN the editor asks to turn the key
// to RUN-P; in RUN-P the edited program takes over; and a trainer on the
// real socket sees the edited program's outputs.

#include "editorrig.h"
#include "s7prosim.h"
#include "softplclink.h"

using editor::SourceTab;
using edrig::Rig;
using platform::BoxKind;
using softplc::KeySwitch;
using softplc::Mode;

class TestEditorDownload : public QObject {
    Q_OBJECT
    QTemporaryDir config_;

private slots:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path())); }

    void errorKeepsTheRunningProgram() {
        Rig r;
        const QString path = r.files.write("p.awl", plcrig::FortyTwo);
        QVERIFY(r.load(path, KeySwitch::RunP));
        QCOMPARE(r.m.out(0), 42);
        SourceTab* t = r.ed.openFile(path);
        t->setText("L 7\nT AX 0\n");
        QVERIFY(!r.download());
        // Saved, not loaded; the editor says why and where.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("L 7\nT AX 0\n"));
        QVERIFY2(r.ed.message().startsWith("Not loaded, the CPU keeps the program it has:"),
                 qPrintable(r.ed.message()));
        QVERIFY(r.ed.message().contains("p.awl:2:3"));
        r.m.step(3);
        QCOMPARE(r.m.plc->mode(), Mode::RunP);
        QCOMPARE(r.m.out(0), 42);
    }

    void runAsksForRunP_data() {
        QTest::addColumn<bool>("answer");
        QTest::newRow("no: stays in RUN") << false;
        QTest::newRow("yes: RUN-P and loaded") << true;
    }
    void runAsksForRunP() {
        QFETCH(bool, answer);
        Rig r;
        const QString path = r.files.write("p.awl", plcrig::FortyTwo);
        QVERIFY(r.load(path, KeySwitch::Run));
        QCOMPARE(r.m.plc->mode(), Mode::Run);
        SourceTab* t = r.ed.openFile(path);
        t->setText(plcrig::Seven);
        r.boxes.confirmAnswer = answer;
        QCOMPARE(r.download(), answer);
        QCOMPARE(r.boxes.shown.size(), 1);
        QCOMPARE(r.boxes.shown[0].kind, BoxKind::Confirm);
        QVERIFY(r.boxes.shown[0].text.startsWith("The CPU is in RUN"));
        r.m.step();
        QCOMPARE(r.m.plc->mode(), answer ? Mode::RunP : Mode::Run);
        QCOMPARE(r.m.out(0), answer ? 7 : 42);
        if (!answer)
            QVERIFY(r.ed.message().startsWith("Not loaded: the CPU is in RUN"));
    }

    // RUN-P: the edited program takes over at once, and a trainer on the
    // link's socket reads its outputs.
    void editedProgramRunsOverTheSocket() {
        Rig r;
        const QString sock = r.files.path("plc.sock");
        softplc::SoftPlcLink link(*r.m.plc);
        QVERIFY2(link.listen(sock), qPrintable(link.errorString()));
        TS7ProSim sim;
        sim.setEngine(std::make_unique<SocketS7Engine>(sock));
        QCOMPARE(sim.Connect(), 0);

        const QString path = r.files.write("p.awl", plcrig::FortyTwo);
        QVERIFY(r.load(path, KeySwitch::RunP));
        std::uint8_t v = 0;
        QCOMPARE(sim.ReadOutputByte(0, 0, 2, v), 0);
        QCOMPARE(v, 42);

        SourceTab* t = r.ed.openFile(path);
        t->selectAll();
        t->replaceSelectedText("// from the editor\nL EB 3\n+ 1\nT AB 0\n");
        QVERIFY(r.download());
        const std::uint8_t in[] = {9};
        QCOMPARE(sim.WriteInputBlock(3, in), 0);
        link.sync();
        r.m.step(2);
        QCOMPARE(sim.ReadOutputByte(0, 0, 2, v), 0);
        QCOMPARE(v, 10);
        QCOMPARE(r.m.plc->mode(), Mode::RunP);
        QVERIFY(r.ed.message().contains("loaded into the CPU"));
        sim.Disconnect();
        link.close();
    }
};

QTEST_MAIN(TestEditorDownload)
#include "tst_editor_download.moc"
