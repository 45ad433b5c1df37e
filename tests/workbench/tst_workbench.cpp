// The basic trainer with its PLC inside, as its program builds it, shown on
// a 1366 x 768 screen: the PLC's panes open, close and come back with the
// layout of the last run; the frame fits the screen with the panels at
// their sizes; a runaway program stops the CPU without holding the window.

#include "cabinet.h"
#include "exercisespane.h"
#include "field.h"
#include "frmmain.h"
#include "global.h"
#include "msgbox.h"
#include "plcsimlink.h"
#include "softplcpanel.h"
#include "swboard.h"
#include "toolbarparts.h"
#include "trainer.h"
#include "workbench.h"
#include "workbenchrig.h"

#include <QApplication>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>

using workbench::Workbench;

namespace {

struct Program {
    Program() {
        bench = std::make_unique<Workbench>(trenvik::PlcDefaults{
            QStringLiteral("basic_trainer.awl"), {QStringLiteral("--clock-memory=100")}});
        trainer = std::make_unique<Trainer>(QStringLiteral("TRENVIK"), bench.get());
        board = new TfrmSwitchboard();
        field = new TfrmField();
        trainer->CreateAbout(QStringLiteral("APP1: Basic Trainer Application"));
        auto* cabinet = new TfrmCabinet(trainer->frmMain());
        trainer->frmMain()->SetSplashFactory([](QWidget*) {});
        trainer->Finish(board, board, field, field, cabinet);
        QVERIFY(QTest::qWaitForWindowExposed(trainer->frmMain()));
        QCoreApplication::processEvents();
        // The test runs the ticks itself.
        trainer->frmMain()->Timer1->stop();
    }
    ~Program() {
        if (trainer)
            trainer->frmMain()->close();
        trainer.reset();
        bench.reset();
    }
    TfrmMain& frame() const { return *trainer->frmMain(); }
    workbench::Panes& panes() const { return *bench->panes(); }

    std::unique_ptr<Workbench> bench; // outlives the trainer, as in main()
    std::unique_ptr<Trainer> trainer;
    TfrmSwitchboard* board = nullptr;
    TfrmField* field = nullptr;
};

} // namespace

class TestWorkbench : public QObject {
    Q_OBJECT
    std::unique_ptr<platform::RecordingMessageBoxes> boxes;

private slots:
    void init() { boxes = std::make_unique<platform::RecordingMessageBoxes>(); }
    void cleanup() { boxes.reset(); }

    void planPanes_data() {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<bool>("beside");
        QTest::addColumn<QSize>("extent");
        const QSize panels(800, 707);
        Q_UNUSED(panels);
        QTest::newRow("1366 x 768: beside, the rest of the width")
            << QRect(0, 0, 1366, 768) << true << QSize(556, 0);
        QTest::newRow("1920 x 1080: beside, as much as asked")
            << QRect(0, 0, 1920, 1080) << true << QSize(680, 0);
        QTest::newRow("1280 x 1024: beside") << QRect(0, 0, 1280, 1024) << true << QSize(470, 0);
        QTest::newRow("1024 x 768: below") << QRect(0, 0, 1024, 768) << false << QSize(0, 51);
        QTest::newRow("1152 x 900, second screen: below")
            << QRect(1366, 0, 1152, 900) << false << QSize(0, 183);
    }
    void planPanes() {
        QFETCH(QRect, screen);
        QFETCH(bool, beside);
        QFETCH(QSize, extent);
        const auto p = workbench::planPanes(screen, QSize(800, 707), QSize(10, 10),
                                            workbench::Panes::Preferred);
        QCOMPARE(p.beside, beside);
        QCOMPARE(p.extent, extent);
    }

    void firstStartShowsTheCpuPaneBesideThePanels() {
        QSettings(QStringLiteral("trenvik"), QStringLiteral("tst_workbench")).clear();
        Program p;
        QVERIFY(p.trainer->embedded());
        // No box to start a PLC program first, nothing missing.
        QVERIFY2(boxes->shown.isEmpty(), qPrintable(boxes->shown.value(0).text));
        QDockWidget* cpu = p.panes().pane(Workbench::CpuPane);
        QVERIFY(cpu->isVisible());
        QCOMPARE(p.frame().dockWidgetArea(cpu), Qt::RightDockWidgetArea);
        QVERIFY(p.panes().button(Workbench::CpuPane)->isChecked());
        // The frame fits the screen; the panels keep their sizes.
        const QRect avail = p.frame().screen()->availableGeometry();
        QCOMPARE(avail.size(), QSize(1366, 768));
        QVERIFY(avail.contains(p.frame().frameGeometry()));
        QCOMPARE(p.frame().centralWidget()->width(), 800);
        const QMdiSubWindow* fieldSub = p.frame().subWindowOf(p.field);
        QVERIFY(fieldSub->isVisible());
        QVERIFY(p.frame().mdiArea()->viewport()->rect().contains(fieldSub->geometry()));
        QVERIFY(cpu->width() >= workbench::Panes::MinBesideWidth);
        // The trainer's I/O list is the symbol table.
        const auto& symbols = p.bench->plc()->plc().options().symbolFiles;
        QCOMPARE(int(symbols.size()), 1);
        QVERIFY(QString::fromStdString(symbols.front()).endsWith(u"tst_workbench.io"));
        // The sample program is loaded and in RUN.
        QCOMPARE(p.bench->plc()->plc().mode(), softplc::Mode::Run);
        QVERIFY(p.bench->plc()->plc().snapshot().programFile.endsWith(u"basic_trainer.awl"));
    }

    // The Exercises button opens the pane with this trainer's exercises,
    // and "Check my program" is given the program the PLC has loaded.
    void exercisesPane() {
        QSettings(QStringLiteral("trenvik"), QStringLiteral("tst_workbench")).clear();
        Program p;
        QToolButton* button = p.panes().button(Workbench::ExercisesPane);
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Exercises"));
        button->click();
        QCoreApplication::processEvents();
        QVERIFY(p.panes().pane(Workbench::ExercisesPane)->isVisible());
        auto* pane =
            qobject_cast<exercises::ExercisesPane*>(p.panes().content(Workbench::ExercisesPane));
        QVERIFY(pane);
        QVERIFY(pane->exerciseNames().contains(QStringLiteral("basic-motor")));
        QVERIFY(!pane->exerciseNames().contains(QStringLiteral("spray-line")));
        QVERIFY(p.bench->loadedProgram().endsWith(u"basic_trainer.awl"));
        QVERIFY(!pane->taskView()->toPlainText().isEmpty());
    }

    void panesOpenCloseAndComeBack() {
        QSettings(QStringLiteral("trenvik"), QStringLiteral("tst_workbench")).clear();
        {
            Program p;
            QToolButton* cpu = p.panes().button(Workbench::CpuPane);
            QToolButton* status = p.panes().button(Workbench::StatusPane);
            QToolButton* vat = p.panes().button(Workbench::VarTablePane);
            cpu->click();
            QCoreApplication::processEvents();
            QVERIFY(!p.panes().pane(Workbench::CpuPane)->isVisible());
            // Without panes the frame is the panels' width again.
            QCOMPARE(p.frame().width(), 800);
            status->click();
            vat->click();
            QCoreApplication::processEvents();
            QVERIFY(status->isChecked() && vat->isChecked());
            QVERIFY(p.panes().pane(Workbench::VarTablePane)->isVisible());
            // Tabbed together beside the panels.
            QVERIFY(p.frame()
                        .tabifiedDockWidgets(p.panes().pane(Workbench::StatusPane))
                        .contains(p.panes().pane(Workbench::VarTablePane)));
            QVERIFY(p.frame().screen()->availableGeometry().contains(p.frame().frameGeometry()));
            // The CPU panel's "Variable table..." raises the pane.
            p.panes().pane(Workbench::StatusPane)->raise();
            QCoreApplication::processEvents();
            auto* panel =
                qobject_cast<softplc::TfrmSoftPlc*>(p.panes().content(Workbench::CpuPane));
            QVERIFY(panel);
            panel->VarTableClick();
            QCoreApplication::processEvents();
            QVERIFY(p.panes().pane(Workbench::VarTablePane)->isVisible());
            QVERIFY(!panel->VarTable()); // no window of its own
        }                                // the frame closes: the layout is saved
        Program again;
        QVERIFY(!again.panes().pane(Workbench::CpuPane)->isVisible());
        QVERIFY(again.panes().pane(Workbench::StatusPane)->isVisibleTo(&again.frame()) ||
                !again.panes().pane(Workbench::StatusPane)->isHidden());
        QVERIFY(!again.panes().pane(Workbench::VarTablePane)->isHidden());
        QVERIFY(again.panes().button(Workbench::VarTablePane)->isChecked());
        QVERIFY(!again.panes().button(Workbench::CpuPane)->isChecked());
    }

    void menuHasAnEntryPerPane() {
        QSettings(QStringLiteral("trenvik"), QStringLiteral("tst_workbench")).clear();
        Program p;
        QStringList entries;
        for (QAction* a : p.panes().menu()->actions())
            entries << a->text();
        QCOMPARE(entries,
                 (QStringList{"CPU panel", "Program status", "Variable table", "Exercises"}));
        p.panes().menu()->actions().at(2)->trigger();
        QCoreApplication::processEvents();
        QVERIFY(p.panes().pane(Workbench::VarTablePane)->isVisible());
    }

    // At rest (nothing in the process image changes) the heartbeat holds
    // still, so the frame repaints nothing; it beats while the plant moves.
    void heartbeatHoldsStillAtRest() {
        QSettings(QStringLiteral("trenvik"), QStringLiteral("tst_workbench")).clear();
        Program p;
        p.frame().ToolBtnConnect->setChecked(true);
        p.frame().ToolBtnConnectClick();
        QVERIFY(global::Connected);
        for (int i = 0; i < 4; ++i)
            p.frame().ScanCycle();
        QCoreApplication::processEvents();
        const int rest = p.frame().ProgressBar1->value();
        struct Paints : QObject {
            int n = 0;
            bool eventFilter(QObject*, QEvent* e) override {
                n += e->type() == QEvent::Paint;
                return false;
            }
        } paints;
        p.frame().ProgressBar1->installEventFilter(&paints);
        for (int i = 0; i < 40; ++i) {
            p.frame().ScanCycle();
            QCoreApplication::processEvents();
        }
        QCOMPARE(p.frame().ProgressBar1->value(), rest);
        QCOMPARE(paints.n, 0);
        // Power on: the image changes, the bar beats.
        QTest::mouseClick(p.board->btnPowerOn, Qt::LeftButton);
        p.frame().ScanCycle();
        p.frame().ScanCycle();
        QVERIFY(p.frame().ProgressBar1->value() != rest);
    }

    // A runaway program: the tick that meets it returns with the CPU in
    // STOP and the panel showing the fault; the window goes on.
    void runawayStopsTheCpuWindowGoesOn() {
        QSettings(QStringLiteral("trenvik"), QStringLiteral("tst_workbench")).clear();
        Program p;
        p.frame().ToolBtnConnect->setChecked(true);
        p.frame().ToolBtnConnectClick();
        QVERIFY(global::Connected);
        QTemporaryDir dir;
        softplc::SoftPlc& plc = p.bench->plc()->plc();
        plc.setSwitch(softplc::KeySwitch::Stop);
        QVERIFY(plc.loadFile(wbtest::writeProgram(dir, QStringLiteral("loop.awl"),
                                                  wbtest::ob1("LOOP: SPA   LOOP"))));
        plc.setSwitch(softplc::KeySwitch::Run);
        p.frame().ScanCycle();
        QCoreApplication::processEvents();
        QCOMPARE(plc.mode(), softplc::Mode::Stop);
        QCOMPARE(global::PlcState, global::plcStop);
        auto* panel = qobject_cast<softplc::TfrmSoftPlc*>(p.panes().content(Workbench::CpuPane));
        panel->refresh();
        QCOMPARE(panel->LedColour(QStringLiteral("SF")), platform::clRed);
        QVERIFY(global::Connected);
        // The frame still answers: its panes close and open.
        p.panes().button(Workbench::CpuPane)->click();
        QCoreApplication::processEvents();
        QVERIFY(!p.panes().pane(Workbench::CpuPane)->isVisible());
    }
};

int main(int argc, char** argv) {
    // A 1366 x 768 screen, and settings of the test's own.
    QTemporaryDir home;
    const QString config = home.filePath(QStringLiteral("screen.json"));
    QFile f(config);
    if (f.open(QIODevice::WriteOnly))
        f.write(R"({"synchronousWindowSystemEvents": true, "windowFrameMargins": false,
                    "screens": [{"name": "s", "x": 0, "y": 0, "width": 1366, "height": 768,
                                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    f.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    QApplication app(argc, argv);
    TestWorkbench t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_workbench.moc"
