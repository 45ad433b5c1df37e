// The program status window: rows follow the inputs, lines a jump skipped
// are greyed, an FC's lines show its runs, Hold freezes the view, the value
// formats, symbols beside operands, and monitoring only while it is shown.
// The CPU is stepped by hand; the window's timer is never waited for.

#include "programstatuswindow.h"
#include "softplcpanel.h"
#include "softplcrig.h"

#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace softplc;
using plcrig::Files;
using plcrig::ManualPlc;
using C = TfrmProgramStatus;

namespace {

const char* program = "// status demo\n"                  // 1
                      "FUNCTION FC 1 : VOID\n"            // 2
                      "BEGIN\n"                           // 3
                      "      L     MW    20\n"            // 4
                      "      +     1\n"                   // 5
                      "      T     MW    20\n"            // 6
                      "END_FUNCTION\n"                    // 7
                      "ORGANIZATION_BLOCK OB 1\n"         // 8
                      "BEGIN\n"                           // 9
                      "      U     E     0.0  // start\n" // 10
                      "      =     A     4.0\n"           // 11
                      "      SPB   m1\n"                  // 12
                      "      L     S5T#2S\n"              // 13
                      "m1:   CALL  FC    1\n"             // 14
                      "      CALL  FC    1\n"             // 15
                      "END_ORGANIZATION_BLOCK\n";         // 16

struct Rig {
    Files files;
    ManualPlc m;
    std::unique_ptr<TfrmProgramStatus> w;
    bool start() {
        files.write("demo.csv", "START,E 0.0,BOOL,start button\nLAMP,A 4.0,BOOL\n");
        if (!m.plc->loadFile(files.write("demo.awl", program)))
            return false;
        m.plc->setSwitch(KeySwitch::Run);
        w = std::make_unique<TfrmProgramStatus>(*m.plc);
        w->show();
        return QTest::qWaitForWindowExposed(w.get());
    }
    void input(std::uint8_t eb0) {
        const std::uint8_t b[] = {eb0};
        m.plc->writeInputs(0, b);
        m.step();
        w->refreshStatus();
        QCoreApplication::processEvents();
    }
};

} // namespace

class TestProgramStatus : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // What the panel remembers goes to a folder of this run's own.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
    }

    void rowsFollowTheInputs() {
        Rig r;
        QVERIFY(r.start());
        QVERIFY(r.m.plc->monitor().enabled());
        r.input(0);
        QCOMPARE(r.w->CellText(10, C::ColRlo), QString("0"));
        QCOMPARE(r.w->CellText(10, C::ColOperand), QString("0"));
        QCOMPARE(r.w->CellText(10, C::ColComment), QString("start"));
        QCOMPARE(r.w->CellText(10, C::ColSymbol), QString("START"));
        QCOMPARE(r.w->CellText(11, C::ColSymbol), QString("LAMP"));
        QVERIFY(!r.w->Greyed(13));
        QCOMPARE(r.w->CellText(13, C::ColAccu1), QString("512")); // S5T#2S = W#16#0200
        r.input(1);
        QCOMPARE(r.w->CellText(10, C::ColRlo), QString("1"));
        QCOMPARE(r.w->CellText(11, C::ColOperand), QString("1"));
        QCOMPARE(r.w->CellText(10, C::ColStw), QString("000000111"));
        // The jump skips line 13: greyed, no values; comments and headers
        // are never greyed.
        QVERIFY(r.w->Greyed(13));
        QCOMPARE(r.w->CellText(13, C::ColAccu1), QString());
        QVERIFY(!r.w->Greyed(1));
        QVERIFY(!r.w->Greyed(8));
        // FC 1 ran twice: its lines show the last run.
        QVERIFY(!r.w->Greyed(6));
        QVERIFY(r.w->CellText(6, C::ColOperand).contains("(2 runs)"));
        r.w->Accu1FormatBox()->setCurrentIndex(r.w->Accu1FormatBox()->findText("HEX"));
        QCOMPARE(r.w->CellText(4, C::ColAccu1), QString("DW#16#00000003"));
        r.input(0);
        r.w->Accu1FormatBox()->setCurrentIndex(r.w->Accu1FormatBox()->findText("S5TIME/TIME"));
        QCOMPARE(r.w->CellText(13, C::ColAccu1), QString("S5T#2S"));
    }

    void formats_data() {
        QTest::addColumn<uint>("value");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("text");
        const int dec = int(ValueFormat::Dec), hex = int(ValueFormat::Hex),
                  bin = int(ValueFormat::Bin), real = int(ValueFormat::Real),
                  time = int(ValueFormat::Time);
        QTest::newRow("INT negative") << 0xFFFFu << 16 << dec << "-1";
        QTest::newRow("DINT beyond INT") << 100000u << 32 << dec << "L#100000";
        QTest::newRow("DINT negative") << 0xFFFFFFFEu << 32 << dec << "-2";
        QTest::newRow("byte hex") << 0x1FFu << 8 << hex << "B#16#FF";
        QTest::newRow("byte bin") << 0xA5u << 8 << bin << "2#1010_0101";
        QTest::newRow("real") << 0x3FC00000u << 32 << real << "1.5";
        QTest::newRow("S5TIME 1 s base") << 0x2123u << 16 << time << "S5T#2M3S";
        QTest::newRow("no S5TIME: TIME") << 0x00000ABCu << 32 << time << "T#2S748MS";
        QTest::newRow("TIME days") << 90061001u << 32 << time << "T#1D1H1M1S1MS";
        QTest::newRow("TIME negative") << 0xFFFFFC18u << 32 << time << "T#-1S";
        QTest::newRow("TIME zero") << 0u << 32 << time << "S5T#0MS";
    }
    void formats() {
        QFETCH(uint, value);
        QFETCH(int, bits);
        QFETCH(int, format);
        QFETCH(QString, text);
        QCOMPARE(formatValue(value, bits, ValueFormat(format)), text);
    }

    void holdFreezesTheView() {
        Rig r;
        QVERIFY(r.start());
        r.input(0);
        QCOMPARE(r.w->CellText(10, C::ColRlo), QString("0"));
        QTest::mouseClick(r.w->HoldButton(), Qt::LeftButton);
        QVERIFY(r.w->HoldButton()->isChecked());
        r.input(1);
        QCOMPARE(r.w->CellText(10, C::ColRlo), QString("0"));
        QVERIFY(!r.w->Greyed(13));
        QTest::mouseClick(r.w->HoldButton(), Qt::LeftButton);
        QCOMPARE(r.w->CellText(10, C::ColRlo), QString("1"));
        QVERIFY(r.w->Greyed(13));
    }

    // Only the lines in view are recorded: a line below is blank, not
    // greyed, until it is scrolled into view and a cycle has run.
    void recordsTheLinesInView() {
        Files files;
        ManualPlc m;
        std::string text = "ORGANIZATION_BLOCK OB 1\nBEGIN\n";
        for (int i = 0; i < 100; ++i)
            text += "      U     E     0." + std::to_string(i % 8) + "\n      =     M     " +
                    std::to_string(i) + ".0\n";
        text += "END_ORGANIZATION_BLOCK\n"; // line 203
        QVERIFY(m.plc->loadFile(files.write("long.awl", QByteArray::fromStdString(text))));
        m.plc->setSwitch(KeySwitch::Run);
        TfrmProgramStatus w(*m.plc);
        w.resize(900, 400);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const std::uint8_t on[] = {0xFF};
        m.plc->writeInputs(0, on);
        m.step();
        w.refreshStatus();
        m.step(); // the lines in view are known once the source is shown
        w.refreshStatus();
        const auto [first, last] = w.WatchedLines();
        QVERIFY(first >= 1 && last > first + 5 && last < 150);
        QCOMPARE(w.CellText(first + 3, C::ColRlo), QString("1"));
        QCOMPARE(w.CellText(190, C::ColRlo), QString());
        QVERIFY(!w.Greyed(190));

        w.Table()->scrollToBottom();
        QCoreApplication::processEvents();
        QVERIFY(w.WatchedLines().first > last && w.WatchedLines().second == 203);
        m.step();
        w.refreshStatus();
        QCOMPARE(w.CellText(190, C::ColRlo), QString("1"));
        QCOMPARE(w.CellText(first + 3, C::ColRlo), QString()); // out of view now
        QVERIFY(!w.Greyed(first + 3));
    }

    // The CPU panel opens the window; monitoring ends when it closes.
    void openedFromThePanel() {
        Files files;
        ManualPlc m;
        QVERIFY(m.plc->loadFile(files.write("demo.awl", program)));
        TfrmSoftPlc panel(*m.plc);
        panel.show();
        QCOMPARE(panel.StatusButton()->text(), QString("Program status..."));
        QVERIFY(!m.plc->monitor().enabled());
        QTest::mouseClick(panel.StatusButton(), Qt::LeftButton);
        QVERIFY(panel.StatusWindow() && panel.StatusWindow()->isVisible());
        QVERIFY(m.plc->monitor().enabled());
        QCOMPARE(panel.StatusWindow()->CellText(12, C::ColStatement), QString("SPB   m1"));
        panel.StatusWindow()->close();
        QVERIFY(!m.plc->monitor().enabled());
    }

private:
    QTemporaryDir config_;
};

QTEST_MAIN(TestProgramStatus)
#include "tst_program_status.moc"
