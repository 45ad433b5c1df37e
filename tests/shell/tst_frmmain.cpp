// The frame: scan cycle order and its output forcing, heartbeat, RUN/STOP
// LEDs, re-entry, the error guard, panel arrangement and frames, toolbar
// painting, connect button and the first activation. The other windows are
// fakes that log their calls; the fake panels paint a flat colour so what
// the frame shows of them can be read back from the screen.

#include "frmmain.h"
#include "global.h"
#include "msgbox.h"
#include "panelframe.h"
#include "toolbarparts.h"

#include <QMdiSubWindow>
#include <QScreen>
#include <QStandardPaths>
#include <QStyleOptionTitleBar>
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

const QColor kPanelColour(255, 0, 255);

QWidget* panel(const QString& title, int w, int h) {
    auto* p = new QWidget;
    p->setWindowTitle(title);
    p->resize(w, h);
    p->setAutoFillBackground(true);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, kPanelColour);
    p->setPalette(pal);
    return p;
}

// The frame as it is on the screen, once pending painting is done.
QImage onScreen(QWidget* frame) {
    QCoreApplication::processEvents();
    return frame->screen()->grabWindow(frame->winId()).toImage();
}

QRect rectIn(const QWidget* w, const QWidget* frame) {
    return QRect(w->mapTo(frame, QPoint(0, 0)), w->size());
}

// The client area a panel shows in: from the panel's top left, as wide as
// every frame's client (786) and as high as the panel.
QRect clientIn(const QWidget* panel, const QWidget* frame) {
    return QRect(panel->mapTo(frame, QPoint(0, 0)), QSize(786, panel->height()));
}

// The bounding box of the pixels of colour c within r, or an empty
// rectangle unless they fill that box solidly.
QRect solidArea(const QImage& img, const QRect& r, const QColor& c) {
    QRect box;
    int count = 0;
    const QRect area = r & img.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (img.pixel(x, y) == c.rgb()) {
                box |= QRect(x, y, 1, 1);
                ++count;
            }
    return count == box.width() * box.height() ? box : QRect();
}

// Clicks a caption button of a panel's frame as the user does.
void clickCaptionButton(QMdiSubWindow* sub, QStyle::SubControl button) {
    QStyleOptionTitleBar opt;
    opt.rect = QRect(0, 0, sub->width(), PanelFrameStyle::CaptionHeight);
    opt.titleBarFlags = sub->windowFlags();
    opt.titleBarState = sub->windowState();
    const QRect r = sub->style()->subControlRect(QStyle::CC_TitleBar, &opt, button, sub);
    QVERIFY(r.isValid());
    QTest::mouseMove(sub, r.center());
    QTest::mouseClick(sub, Qt::LeftButton, {}, r.center());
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

    // Shown and arranged, without the first activation's splash and boxes.
    void showFrame() {
        FirstActivation = false;
        frm->show();
        frm->ArrangeWindows();
        QCoreApplication::processEvents();
        QVERIFY(frm->windowHandle()->isExposed());
    }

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
        QCOMPARE(frm->ToolBtnConnect->toolTip(), QStringLiteral("connect to the PLC"));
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

    // The three dividers are etched lines centred in their gaps: a shadow
    // line with a light line to its right, over nearly the gap's height.
    void toolbarDividers_data() {
        QTest::addColumn<int>("which");
        QTest::newRow("after connect") << 1;
        QTest::newRow("after the panel toggles") << 7;
        QTest::newRow("after the I/O list") << 11;
    }
    void toolbarDividers() {
        QFETCH(int, which);
        showFrame();
        QWidget* gap = which == 1   ? frm->ToolButton1
                       : which == 7 ? frm->ToolButton7
                                    : frm->ToolButton11;
        const QRect r = rectIn(gap, frm.get());
        const QImage img = onScreen(frm.get());
        const QRgb shadow = ToolbarDivider::shadowColour().rgb();
        QList<int> shadowColumns;
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixel(x, r.center().y()) == shadow)
                shadowColumns << x - r.left();
        QCOMPARE(shadowColumns.size(), 1);
        const int x = shadowColumns[0];
        QCOMPARE(x + (x + 1), gap->width() - 1); // the pair sits in the middle
        int lineRows = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            if (img.pixel(r.left() + x, y) == shadow &&
                img.pixel(r.left() + x + 1, y) == ToolbarDivider::lightColour().rgb())
                ++lineRows;
        QVERIFY(lineRows >= gap->height() - 6);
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

    // On the screen, each tick of the open link raises the bar's fill by a
    // fiftieth of its height (the topmost row blended for the fraction), so
    // the heartbeat moves every tick and is full after 50.
    void heartbeatPaintsEveryTick() {
        showFrame();
        Connected = true;
        PlcState = 1;
        HeartbeatBar* bar = frm->ProgressBar1;
        const QRect trough = bar->trough().translated(bar->mapTo(frm.get(), QPoint(0, 0)));
        const QColor empty = HeartbeatBar::troughColour(), full = HeartbeatBar::fillColour();
        // The filled height in pixels, from how far each row's colour is
        // from empty towards full.
        auto painted = [&] {
            const QImage img = onScreen(frm.get());
            double rows = 0;
            for (int y = trough.top(); y <= trough.bottom(); ++y)
                rows += double(QColor(img.pixel(trough.center().x(), y)).red() - empty.red()) /
                        (full.red() - empty.red());
            return rows;
        };
        QVERIFY(qAbs(painted()) < 0.01);
        for (int tick = 1; tick <= 50; ++tick) {
            frm->ScanCycle();
            const double want = trough.height() * tick / 50.0;
            QVERIFY2(qAbs(painted() - want) < 0.01,
                     qPrintable(
                         QString("tick %1: %2 rows, want %3").arg(tick).arg(painted()).arg(want)));
        }
        frm->ScanCycle();
        QVERIFY(qAbs(painted()) < 0.01);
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
            QCOMPARE(sub->width(), 788); // every frame, whatever its panel's width
            QVERIFY(sub->height() >= p->height());
            y += sub->height();
        }
        QCOMPARE(frm->frameGeometry().width(), 800);
        QCOMPARE(frm->frameGeometry().height(), y < 60 ? 70 : y + 60);
    }

    // Every panel's frame is 788 wide, one-pixel borders and a slim caption
    // around a 786-pixel client: the panel keeps its own size at the
    // client's top left, a narrower panel's colour fills the rest of the
    // client and a wider one is cut at the border. Read back from the
    // screen, the panel's colour fills exactly the client.
    void panelFramesAreAllOneWidth() {
        showFrame();
        const QImage img = onScreen(frm.get());
        const std::pair<QWidget*, QSize> panels[] = {
            {field, QSize(786, 233)}, {swWin, QSize(780, 186)}, {plcWin, QSize(790, 141)}};
        for (const auto& [p, designed] : panels) {
            const QRect outer = rectIn(frm->subWindowOf(p), frm.get());
            QCOMPARE(outer.width(), 788);
            QCOMPARE(p->size(), designed);
            const QRect client = clientIn(p, frm.get());
            QCOMPARE(solidArea(img, outer, kPanelColour), client);
            QCOMPARE(client.left() - outer.left(), 1);
            QCOMPARE(outer.right() - client.right(), 1);
            QCOMPARE(outer.bottom() - client.bottom(), 1);
            QVERIFY(client.top() - outer.top() <= 20);
            const int y = client.center().y();
            QCOMPARE(QColor(img.pixel(outer.left(), y)), PanelFrameStyle::borderColour());
            QCOMPARE(QColor(img.pixel(outer.right(), y)), PanelFrameStyle::borderColour());
        }
    }

    // Maximising a fixed-size panel (its caption button, a double click on
    // its caption, or the button of its minimised caption) puts it back in
    // its stacked place, whole; no panel moves.
    void maximiseKeepsTheStack_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("how");
        QTest::newRow("field, button") << 0 << "button";
        QTest::newRow("switchboard, button") << 1 << "button";
        QTest::newRow("PLC, caption double click") << 2 << "double click";
        QTest::newRow("switchboard, minimised first") << 1 << "minimised";
    }
    void maximiseKeepsTheStack() {
        QFETCH(int, which);
        QFETCH(QString, how);
        showFrame();
        QWidget* const panels[] = {field, swWin, plcWin};
        QHash<QMdiSubWindow*, QRect> placed;
        for (QWidget* p : panels)
            placed.insert(frm->subWindowOf(p), frm->subWindowOf(p)->geometry());
        QMdiSubWindow* sub = frm->subWindowOf(panels[which]);
        if (how == "minimised") {
            clickCaptionButton(sub, QStyle::SC_TitleBarMinButton);
            QVERIFY(sub->isMinimized());
        }
        if (how == "double click") {
            const QPoint caption(sub->width() / 3, PanelFrameStyle::CaptionHeight / 2);
            // Press, release, the double click, release: as from the mouse.
            QTest::mouseMove(sub, caption);
            QTest::mouseClick(sub, Qt::LeftButton, {}, caption);
            QTest::mouseDClick(sub, Qt::LeftButton, {}, caption);
            QTest::mouseRelease(sub, Qt::LeftButton, {}, caption);
        } else {
            clickCaptionButton(sub, QStyle::SC_TitleBarMaxButton);
        }
        const QImage img = onScreen(frm.get());
        for (QWidget* p : panels) {
            QMdiSubWindow* s = frm->subWindowOf(p);
            QVERIFY(!s->isMaximized() && !s->isMinimized());
            QCOMPARE(s->geometry(), placed.value(s));
            QCOMPARE(solidArea(img, rectIn(s, frm.get()), kPanelColour), clientIn(p, frm.get()));
        }
    }

    // Minimising leaves the panel's caption only; restoring brings it back
    // whole, in its place.
    void minimiseAndRestore() {
        showFrame();
        QMdiSubWindow* sub = frm->subWindowOf(swWin);
        const QRect placed = sub->geometry();
        clickCaptionButton(sub, QStyle::SC_TitleBarMinButton);
        QVERIFY(sub->isMinimized());
        QVERIFY(!swWin->isVisible());
        QCOMPARE(sub->height(), PanelFrameStyle::CaptionHeight);
        clickCaptionButton(sub, QStyle::SC_TitleBarNormalButton);
        QVERIFY(!sub->isMinimized());
        QCOMPARE(sub->geometry(), placed);
        QCOMPARE(solidArea(onScreen(frm.get()), rectIn(sub, frm.get()), kPanelColour),
                 clientIn(swWin, frm.get()));
        QCOMPARE(swWin->size(), QSize(780, 186));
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
                     QStringLiteral("Please toggle now the \"run/stop\" selector on the "
                                    "simulated PLC (trenvik_softplc) to detect the current PLC "
                                    "state."));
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
                 QStringLiteral("Run the simulated PLC (trenvik_softplc) first, then press the "
                                "\"connect to the PLC\" button."));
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
