// The frame: scan cycle order and its output forcing, heartbeat, RUN/STOP
// LEDs, re-entry, the error guard, panel arrangement, connect button and
// the first activation. The other windows are fakes that log their calls.

#include "frmmain.h"
#include "global.h"
#include "msgbox.h"

#include <QMdiSubWindow>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

using namespace global;
using platform::BoxKind;

namespace {

QStringList g_log;

struct FakeLink : PlcLinkOps {
    bool openSucceeds = true;
    std::function<void()> onRead;
    void OpenLink() override {
        g_log << "OpenLink";
        Connected = openSucceeds;
    }
    void CloseLink() override {
        g_log << "CloseLink";
        Connected = false;
    }
    void ReadOutputs() override {
        g_log << "ReadOutputs";
        if (onRead)
            onRead();
    }
    void WriteInputs() override { g_log << "WriteInputs"; }
};

struct FakePlc : PlcPanelOps {
    platform::TColor run = 0, stop = 0;
    void SetRunLed(platform::TColor c) override {
        g_log << "RunLed";
        run = c;
    }
    void SetStopLed(platform::TColor c) override {
        g_log << "StopLed";
        stop = c;
    }
    void UpdateLeds() override { g_log << "UpdateLeds"; }
};

struct FakePlant : PlantOps {
    global::ProcessImage seen{};
    void UpdatePlant() override {
        g_log << "UpdatePlant";
        seen = OutputImage;
    }
};

struct FakeSwitchboard : SwitchboardOps {
    void UpdateLamps() override { g_log << "UpdateLamps"; }
};

QWidget* panel(const QString& title, int w, int h) {
    auto* p = new QWidget;
    p->setWindowTitle(title);
    p->resize(w, h);
    return p;
}

} // namespace

class TestFrmMain : public QObject {
    Q_OBJECT

    std::unique_ptr<TfrmMain> frm;
    std::unique_ptr<platform::RecordingMessageBoxes> boxes;
    FakeLink link;
    FakePlc plc;
    FakePlant plant;
    FakeSwitchboard sw;
    QWidget *field = nullptr, *swWin = nullptr, *plcWin = nullptr;
    int splashes = 0;

private slots:
    void init() {
        Reset();
        g_log.clear();
        link = FakeLink{};
        boxes = std::make_unique<platform::RecordingMessageBoxes>();
        frm = std::make_unique<TfrmMain>();
        field = panel("Field", 786, 233);
        swWin = panel("switchboard", 780, 186);
        plcWin = panel("Siemens S7-300 PLC  inputs & outputs", 790, 141);
        TrainerWindows w;
        w.plcWindow = plcWin;
        w.plc = &plc;
        w.link = &link;
        w.switchboardWindow = swWin;
        w.switchboard = &sw;
        w.fieldWindow = field;
        w.field = &plant;
        frm->Attach(w);
        splashes = 0;
        frm->SetSplashFactory([this](QWidget*) { ++splashes; });
    }
    void cleanup() {
        frm.reset();
        boxes.reset();
    }

    void captionAndToolbar() {
        QCOMPARE(frm->windowTitle(), QStringLiteral("Zelmat TRENVIK"));
        QCOMPARE(frm->ToolBtnConnect->toolTip(), QStringLiteral("connect to PLCSIM"));
        QVERIFY(frm->ToolBtnConnect->isCheckable() && !frm->ToolBtnConnect->isChecked());
        for (QToolButton* b : {frm->ToolButton4, frm->ToolButton5, frm->ToolButton6})
            QVERIFY(b->isCheckable() && b->isChecked());
        QCOMPARE(frm->ToolButton10->toolTip(), QStringLiteral("show Cabinet"));
        QCOMPARE(frm->ToolButton9->toolTip(), QStringLiteral("show I/O list"));
        QCOMPARE(frm->ToolButton2->toolTip(), QStringLiteral("About"));
        QCOMPARE(frm->ProgressBar1->maximum(), 500);
        QCOMPARE(frm->Timer1->interval(), 25);
        QVERIFY(!frm->Timer1->isActive());
        QVERIFY(!frm->ToolBtnConnect->icon().isNull());
    }

    void scanOrder_data() {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QStringList>("expected");
        const QStringList common{"ReadOutputs", "RunLed",      "StopLed",
                                 "UpdateLeds",  "UpdatePlant", "UpdateLamps"};
        QTest::newRow("link closed") << false << common;
        QTest::newRow("link open") << true << (common + QStringList{"WriteInputs"});
    }
    void scanOrder() {
        QFETCH(bool, connected);
        QFETCH(QStringList, expected);
        Connected = connected;
        frm->ScanCycle();
        QCOMPARE(g_log, expected);
    }

    // The plant, LEDs and lamps all see this tick's outputs, forced to 0
    // while the link is closed or the PLC is in STOP.
    void outputForcing_data() {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("zeroed");
        QTest::addColumn<platform::TColor>("run");
        QTest::addColumn<platform::TColor>("stop");
        QTest::newRow("closed, STOP") << false << 0 << true << platform::clGray << platform::clRed;
        QTest::newRow("closed, RUN kept")
            << false << 1 << true << platform::clLime << platform::clGray;
        QTest::newRow("open, STOP") << true << 0 << true << platform::clGray << platform::clRed;
        QTest::newRow("open, RUN") << true << 1 << false << platform::clLime << platform::clGray;
        QTest::newRow("open, RUNP") << true << 2 << false << platform::clLime << platform::clGray;
    }
    void outputForcing() {
        QFETCH(bool, connected);
        QFETCH(int, state);
        QFETCH(bool, zeroed);
        QFETCH(platform::TColor, run);
        QFETCH(platform::TColor, stop);
        Connected = connected;
        PlcState = std::uint8_t(state);
        link.onRead = [] { OutputImage.fill(0xA5); };
        ShownOutputs.fill(7);
        frm->ScanCycle();
        QCOMPARE(int(plant.seen[9]), zeroed ? 0 : 0xA5);
        QCOMPARE(int(ShownOutputs[12]), zeroed ? 255 : 7);
        QCOMPARE(plc.run, run);
        QCOMPARE(plc.stop, stop);
        QCOMPARE(frm->ToolBtnConnect->isChecked(), false);
    }

    void heartbeat() {
        Connected = true;
        PlcState = 1;
        for (int tick = 1; tick <= 50; ++tick) {
            frm->ScanCycle();
            QCOMPARE(frm->ProgressBar1->value(), 10 * tick);
        }
        frm->ScanCycle();
        QCOMPARE(frm->ProgressBar1->value(), 0); // starts again from empty
        frm->ScanCycle();
        QCOMPARE(frm->ProgressBar1->value(), 10);
        Connected = false;
        frm->ScanCycle();
        QCOMPARE(frm->ProgressBar1->value(), 0);
    }

    // A box opened from inside a tick runs timers: a tick that starts then
    // is skipped, and the outer tick completes in order.
    void reentrantTickIsSkipped() {
        Connected = true;
        PlcState = 1;
        link.onRead = [this] {
            link.onRead = nullptr;
            Connected = false;
            boxes->whileShown = [this] { frm->ScanCycle(); };
            platform::messageBoxes().warning("link failed");
            boxes->whileShown = nullptr;
        };
        frm->ScanCycle();
        QCOMPARE(frm->skippedTicks(), 1);
        QCOMPARE(g_log, (QStringList{"ReadOutputs", "RunLed", "StopLed", "UpdateLeds",
                                     "UpdatePlant", "UpdateLamps"}));
        g_log.clear();
        frm->ScanCycle(); // the next tick runs normally
        QCOMPARE(g_log.size(), 6);
    }

    // A link that raises an error instead of returning a status closes the
    // link, says so in a plain box and ends the tick.
    void errorGuard() {
        Connected = true;
        PlcState = 1;
        link.onRead = [] { throw std::runtime_error("transport broke"); };
        frm->ScanCycle();
        QCOMPARE(g_log, (QStringList{"ReadOutputs", "CloseLink"}));
        QCOMPARE(boxes->shown.size(), 1);
        QCOMPARE(boxes->shown[0].kind, BoxKind::Plain);
        QCOMPARE(boxes->shown[0].text, QStringLiteral("disconnected from PLCSIM"));
        QVERIFY(!Connected);
    }

    void arrange_data() {
        QTest::addColumn<bool>("showField");
        QTest::addColumn<bool>("showSwitchboard");
        QTest::addColumn<bool>("showPlc");
        QTest::newRow("all") << true << true << true;
        QTest::newRow("none") << false << false << false;
        QTest::newRow("plc only") << false << false << true;
        QTest::newRow("switchboard hidden") << true << false << true;
        QTest::newRow("field only") << true << false << false;
    }
    void arrange() {
        QFETCH(bool, showField);
        QFETCH(bool, showSwitchboard);
        QFETCH(bool, showPlc);
        frm->show();
        frm->ToolButton4->setChecked(showField);
        frm->ToolButton5->setChecked(showSwitchboard);
        frm->ToolButton6->setChecked(showPlc);
        frm->ArrangeWindows();
        int y = 0;
        const std::pair<QWidget*, bool> panels[] = {
            {field, showField}, {swWin, showSwitchboard}, {plcWin, showPlc}};
        for (const auto& [p, shown] : panels) {
            QMdiSubWindow* sub = frm->subWindowOf(p);
            QVERIFY(sub);
            QCOMPARE(sub->isVisible(), shown);
            if (!shown)
                continue;
            QCOMPARE(sub->x(), 0);
            QCOMPARE(sub->y(), y);
            QCOMPARE(sub->width(), 788);
            QVERIFY(sub->height() >= p->height());
            y += sub->height();
        }
        QCOMPARE(frm->frameGeometry().width(), 800);
        QCOMPARE(frm->frameGeometry().height(), y < 60 ? 70 : y + 60);
    }

    void connectButton_data() {
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("down");
        QTest::addColumn<int>("boxCount");
        QTest::newRow("connect ok") << true << true << 1;
        QTest::newRow("connect fails") << false << false << 0;
    }
    void connectButton() {
        QFETCH(bool, opens);
        QFETCH(bool, down);
        QFETCH(int, boxCount);
        link.openSucceeds = opens;
        frm->ToolBtnConnect->click();
        QCOMPARE(frm->ToolBtnConnect->isChecked(), down);
        QCOMPARE(Connected, opens);
        QCOMPARE(boxes->shown.size(), boxCount);
        if (boxCount)
            QCOMPARE(boxes->shown[0].text,
                     QStringLiteral("Please toggle now the \"run/stop\" selector on Siemens "
                                    "PLCSIM to detect the current PLC state."));
    }

    void disconnectAsks_data() {
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void disconnectAsks() {
        QFETCH(bool, answer);
        frm->ToolBtnConnect->click();
        Connected = true;
        PlcState = 1;
        frm->ScanCycle();
        QVERIFY(frm->ProgressBar1->value() > 0);
        boxes->shown.clear();
        boxes->confirmAnswer = answer;
        frm->ToolBtnConnect->click();
        QCOMPARE(boxes->shown.size(), 1);
        QCOMPARE(boxes->shown[0].kind, BoxKind::Confirm);
        QCOMPARE(boxes->shown[0].text,
                 QStringLiteral("Are you sure you want to disconnect from PLCSIM?"));
        QCOMPARE(Connected, !answer);
        QCOMPARE(frm->ToolBtnConnect->isChecked(), !answer);
        if (answer)
            QCOMPARE(frm->ProgressBar1->value(), 0);
    }

    void firstActivationOnlyOnce() {
        // The splash's closing re-activates the frame inside the first activation.
        frm->SetSplashFactory([this](QWidget*) {
            ++splashes;
            frm->FormActivate();
        });
        frm->FormActivate();
        QCOMPARE(splashes, 1);
        QVERIFY(!FirstActivation);
        QVERIFY(frm->Timer1->isActive());
        QCOMPARE(boxes->shown.size(), 1);
        QCOMPARE(boxes->shown[0].kind, BoxKind::Information);
        QCOMPARE(boxes->shown[0].text,
                 QStringLiteral("Run Siemens' PLCSIM first, then press the \"connect to PLCSIM\" "
                                "button."));
        frm->FormActivate();
        QCOMPARE(splashes, 1);
        QCOMPARE(boxes->shown.size(), 1);
    }

    void baseName_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("base");
        QTest::newRow("linux") << "/usr/bin/trenvik_app2"
                               << "trenvik_app2";
        QTest::newRow("exe") << "C:/x/trenvik_app2.exe"
                             << "trenvik_app2";
        QTest::newRow("relative") << "build/bin/trenvik_app1"
                                  << "trenvik_app1";
    }
    void baseName() {
        QFETCH(QString, path);
        QFETCH(QString, base);
        QCOMPARE(TfrmMain::BaseNameOf(path), base);
    }

    void simulatedPlcLookup() {
        QString where;
        const bool found = TfrmMain::FindSimulatedPlc(QStringLiteral("/nonexistent"), &where);
        QCOMPARE(where, QStringLiteral("/nonexistent"));
        // Without the program beside it, only the PATH can have it.
        QCOMPARE(found, !QStandardPaths::findExecutable("trenvik_softplc").isEmpty());
    }
};

QTEST_MAIN(TestFrmMain)
#include "tst_frmmain.moc"
