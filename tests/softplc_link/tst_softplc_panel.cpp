// The simulated PLC's window: the key switch and its LEDs, clicks on the
// key, "Open..." and "Reload" with good and bad files, the diagnostic
// buffer's order, the cycle time and the link line. The CPU is stepped by
// hand; nothing waits for a timer.

#include "editorwindow.h"
#include "msgbox.h"
#include "panelsettings.h"
#include "programeditor.h"
#include "programloader.h"
#include "programstatuswindow.h"
#include "softplclink.h"
#include "softplcpanel.h"
#include "softplcrig.h"
#include "sourcetab.h"
#include "vartablewindow.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

using namespace softplc;
using platform::TColor;
using plcrig::Files;
using plcrig::ManualPlc;

namespace {

constexpr TColor Off = platform::rgb(72, 84, 84);
constexpr TColor Yellow = platform::rgb(255, 210, 0);

KeySwitch keyOf(const QString& t) {
    return t == "RUN"    ? KeySwitch::Run
           : t == "RUNP" ? KeySwitch::RunP
           : t == "STOP" ? KeySwitch::Stop
                         : KeySwitch::MRes;
}

QStringList listTexts(const QListWidget* l) {
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text().mid(14); // after "HH:mm:ss.zzz  "
    return out;
}

// Runs an action that may start a load and returns once that load ended
// (the loader reads and parses on a worker thread).
void settle(TfrmSoftPlc& w, const std::function<void()>& action) {
    QSignalSpy done(w.Loader(), &ProgramLoader::finished);
    action();
    if (w.Loader()->busy())
        QVERIFY(done.wait(20'000));
    w.refresh();
}

} // namespace

class TestSoftPlcPanel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void keySwitchAndLeds_data();
    void keySwitchAndLeds();
    void clicksTurnTheKey_data();
    void clicksTurnTheKey();
    void openAndReload();
    void diagnosticBufferNewestFirst();
    void everyProgramErrorListed();
    void doubleClickEditsTheLine();
    void reloadInRunAsks_data();
    void reloadInRunAsks();
    void cycleTimeImageAndLink();
    void loadingLeavesTheWindowResponsive();
    void theFileChosenLastWins();
    void keyHintWhileLoadingIsBarred();
    void mnemonicsRememberedPerProgram();
    void placementBesideTheTrainer_data();
    void placementBesideTheTrainer();
    void windowPlacement_data();
    void windowPlacement();
    void closingThePanelClosesItsWindows();
    void clockMemoryField();
    void forcingLightsFrce();

private:
    QTemporaryDir config_;
};

void TestSoftPlcPanel::initTestCase() {
    // What the window remembers goes to a folder of this run's own.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
}

void TestSoftPlcPanel::keySwitchAndLeds_data() {
    QTest::addColumn<QByteArray>("program");
    QTest::addColumn<QString>("turns"); // empty: none
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("leds"); // RUN STOP SF: 1 lit, 0 dark
    QTest::addColumn<bool>("canLoad");

    const QByteArray p = plcrig::FortyTwo;
    QTest::newRow("starts in STOP") << p << ""
                                    << "STOP"
                                    << "010" << true;
    QTest::newRow("RUN: no loading") << p << "RUN"
                                     << "RUN"
                                     << "100" << false;
    QTest::newRow("RUN-P: loading allowed") << p << "RUNP"
                                            << "RUNP"
                                            << "100" << true;
    QTest::newRow("back to STOP") << p << "RUN STOP"
                                  << "STOP"
                                  << "010" << true;
    QTest::newRow("MRES springs back to STOP") << p << "RUN MRES"
                                               << "STOP"
                                               << "010" << true;
    QTest::newRow("runaway lights SF") << QByteArray(plcrig::Runaway) << "RUNP"
                                       << "RUNP"
                                       << "011" << true;
    QTest::newRow("SF stays lit in STOP until a restart")
        << QByteArray(plcrig::Runaway) << "RUNP STOP"
        << "STOP"
        << "011" << true;
}

void TestSoftPlcPanel::keySwitchAndLeds() {
    QFETCH(QByteArray, program);
    QFETCH(QString, turns);
    QFETCH(QString, key);
    QFETCH(QString, leds);
    QFETCH(bool, canLoad);
    Files files;
    ManualPlc m;
    TfrmSoftPlc w(*m.plc);
    w.ChooseFile = [&] { return files.write("p.awl", program); };
    settle(w, [&] { w.OpenClick(); });
    for (const QString& t : turns.split(' ', Qt::SkipEmptyParts)) {
        w.TurnSwitch(keyOf(t));
        m.step();
    }
    w.refresh();
    QCOMPARE(w.ModeSwitch()->Position(), keyOf(key));
    QCOMPARE(w.LedColour("RUN"), leds[0] == '1' ? platform::clLime : Off);
    QCOMPARE(w.LedColour("STOP"), leds[1] == '1' ? Yellow : Off);
    QCOMPARE(w.LedColour("SF"), leds[2] == '1' ? platform::clRed : Off);
    QCOMPARE(w.OpenButton()->isEnabled(), canLoad);
    QVERIFY(w.ReloadButton()->isEnabled()); // in RUN it asks to turn the key first
}

void TestSoftPlcPanel::clicksTurnTheKey_data() {
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QString>("key"); // "STOP" also when the click misses

    QTest::newRow("RUN-P label") << QPoint(100, 14) << "RUNP";
    QTest::newRow("RUN label") << QPoint(100, 42) << "RUN";
    QTest::newRow("MRES label") << QPoint(100, 104) << "STOP"; // springs back
    QTest::newRow("knob, upper right") << QPoint(62, 40) << "RUNP";
    QTest::newRow("left of the knob") << QPoint(20, 60) << "STOP";
    QTest::newRow("empty corner") << QPoint(8, 112) << "STOP";
}

void TestSoftPlcPanel::clicksTurnTheKey() {
    QFETCH(QPoint, at);
    QFETCH(QString, key);
    Files files;
    ManualPlc m;
    QVERIFY(m.plc->loadFile(files.write("p.awl", plcrig::FortyTwo)));
    TfrmSoftPlc w(*m.plc);
    QTest::mouseClick(w.ModeSwitch(), Qt::LeftButton, {}, at);
    QCOMPARE(w.ModeSwitch()->Position(), keyOf(key));
    QCOMPARE(m.plc->switchPosition(), keyOf(key));
    QCOMPARE(m.plc->snapshot().mode, key == "RUNP"  ? Mode::RunP
                                     : key == "RUN" ? Mode::Run
                                                    : Mode::Stop);
    if (QTest::currentDataTag() == QByteArray("MRES label"))
        QVERIFY(m.newestEntry().contains("memory reset"));
}

void TestSoftPlcPanel::openAndReload() {
    platform::RecordingMessageBoxes boxes;
    Files files;
    ManualPlc m;
    TfrmSoftPlc w(*m.plc);
    QString chosen;
    w.ChooseFile = [&] { return chosen; };
    QCOMPARE(w.ProgramText(), QString("(none)"));
    QVERIFY(!w.ReloadButton()->isEnabled());

    // Cancelled: nothing happens.
    w.OpenClick();
    QVERIFY(!w.Loader()->busy());
    QCOMPARE(w.DiagnosticList()->count(), 0);

    // A file that does not parse: the place is shown, nothing is loaded.
    chosen = files.write("bad.awl", plcrig::Broken);
    settle(w, [&] { w.OpenClick(); });
    QCOMPARE(w.ProgramText(), QString("(none)"));
    QVERIFY2(listTexts(w.DiagnosticList()).value(0).startsWith("not loaded: bad.awl:2:3: "),
             qPrintable(listTexts(w.DiagnosticList()).join(" | ")));
    QCOMPARE(w.DiagnosticList()->item(0)->foreground().color(), QColor(176, 0, 0));
    QVERIFY(w.ReloadButton()->isEnabled());

    // Fixed and reloaded: loaded and running.
    files.write("bad.awl", plcrig::FortyTwo);
    settle(w, [&] { w.ReloadClick(); });
    QCOMPARE(w.ProgramText(), QString("bad.awl"));
    QVERIFY(w.windowTitle().endsWith("bad.awl"));
    w.TurnSwitch(KeySwitch::RunP);
    m.step();

    // Broken again while running in RUN-P: the running program stays.
    files.write("bad.awl", plcrig::Broken);
    settle(w, [&] { w.ReloadClick(); });
    m.step();
    QCOMPARE(m.out(0), std::uint8_t(42));
    QCOMPARE(w.ProgramText(), QString("bad.awl"));
    QVERIFY(listTexts(w.DiagnosticList()).value(0).startsWith("not loaded: bad.awl:2:3: "));
    QVERIFY(boxes.shown.isEmpty());
}

void TestSoftPlcPanel::diagnosticBufferNewestFirst() {
    Files files;
    ManualPlc m;
    TfrmSoftPlc w(*m.plc);
    w.ChooseFile = [&] { return files.write("p.awl", plcrig::Runaway); };
    w.TurnSwitch(KeySwitch::Run); // refused: nothing loaded
    settle(w, [&] { w.OpenClick(); });
    w.TurnSwitch(KeySwitch::Stop);
    w.TurnSwitch(KeySwitch::RunP);
    m.step();
    w.refresh();
    const QStringList texts = listTexts(w.DiagnosticList());
    QCOMPARE(texts.size(), 4);
    QVERIFY2(texts[0].startsWith("STOP: p.awl:1: 'SPA x': cycle time exceeded"),
             qPrintable(texts[0]));
    QCOMPARE(texts[1], QString("warm restart, RUN-P"));
    QCOMPARE(texts[2], QString("program p.awl loaded"));
    QCOMPARE(texts[3], QString("RUN refused: no program loaded"));
}

// A program with several errors: a line that counts them, then one line per
// error in source order, each leading to its file and line; more than
// MaxShownErrors are counted on a last line.
void TestSoftPlcPanel::everyProgramErrorListed() {
    Files files;
    ManualPlc m;
    TfrmSoftPlc w(*m.plc);
    QByteArray text;
    for (int i = 0; i < 30; ++i)
        text += "SET\nFOO\n";
    const QString path = files.write("many.awl", text);
    w.ChooseFile = [&] { return path; };
    settle(w, [&] { w.OpenClick(); });
    const QStringList texts = listTexts(w.DiagnosticList());
    const int shown = SoftPlc::MaxShownErrors;
    QCOMPARE(texts.size(), 1 + shown + 1);
    QVERIFY2(texts[0].startsWith("not loaded: 30 errors, the first: many.awl:2:1: "),
             qPrintable(texts[0]));
    for (int i = 0; i < shown; ++i) {
        QCOMPARE(texts[1 + i],
                 QString("  many.awl:%1:1: unknown instruction 'FOO'").arg(2 + 2 * i));
        QCOMPARE(w.DiagnosticList()->item(1 + i)->data(Qt::UserRole).toString(), path);
        QCOMPARE(w.DiagnosticList()->item(1 + i)->data(Qt::UserRole + 1).toInt(), 2 + 2 * i);
    }
    QCOMPARE(texts.last(), QString("  and 5 more (trenvik_softplc --headless lists them all)"));
    QVERIFY(w.DiagnosticList()->item(1 + shown)->data(Qt::UserRole).toString().isEmpty());
}

// A double-click on an error's line opens its file in the editor with the
// cursor on that line; other lines open nothing.
void TestSoftPlcPanel::doubleClickEditsTheLine() {
    platform::RecordingMessageBoxes boxes;
    Files files;
    ManualPlc m;
    TfrmSoftPlc w(*m.plc);
    const QString path = files.write("two.awl", "SET\nFOO\nSET\nSET\nU E 0.9\n");
    w.ChooseFile = [&] { return path; };
    settle(w, [&] { w.OpenClick(); });
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QListWidget* list = w.DiagnosticList();
    QCOMPARE(list->count(), 3);
    QVERIFY(!w.EditorWindow());

    auto doubleClick = [&](int row) {
        const QRect r = list->visualItemRect(list->item(row));
        // A double-click as the system delivers it: press, release, then
        // the second press as a double-click.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QCoreApplication::processEvents();
    };
    QSignalSpy spy(list, &QListWidget::itemDoubleClicked);
    doubleClick(2); // "two.awl:5:3: ..."
    QCOMPARE(spy.count(), 1);
    QVERIFY(w.EditorWindow());
    QVERIFY(w.EditorWindow()->isVisible());
    editor::SourceTab* t = w.EditorWindow()->editor()->currentTab();
    QVERIFY(t);
    QCOMPARE(QFileInfo(t->path()).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
    int line = 0, index = 0;
    t->getCursorPosition(&line, &index);
    QCOMPARE(line + 1, 5);

    doubleClick(1); // "two.awl:2:1: ..." in the same tab
    QCOMPARE(w.EditorWindow()->editor()->tabCount(), 1);
    t->getCursorPosition(&line, &index);
    QCOMPARE(line + 1, 2);
    QVERIFY(boxes.shown.isEmpty());
}

void TestSoftPlcPanel::reloadInRunAsks_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes: RUN-P and reloaded") << true;
    QTest::newRow("no: RUN and the old program") << false;
}

// Reload in RUN asks to turn the key to RUN-P; yes reloads, no leaves the
// CPU in RUN with its program.
void TestSoftPlcPanel::reloadInRunAsks() {
    QFETCH(bool, yes);
    platform::RecordingMessageBoxes boxes;
    boxes.confirmAnswer = yes;
    Files files;
    ManualPlc m;
    TfrmSoftPlc w(*m.plc);
    const QString path = files.write("p.awl", plcrig::FortyTwo);
    w.ChooseFile = [&] { return path; };
    settle(w, [&] { w.OpenClick(); });
    w.TurnSwitch(KeySwitch::Run);
    m.step();
    QCOMPARE(m.out(0), std::uint8_t(42));
    w.refresh();
    QVERIFY(w.ReloadButton()->isEnabled());

    files.write("p.awl", "L 7\nT AB 0\n");
    settle(w, [&] { QTest::mouseClick(w.ReloadButton(), Qt::LeftButton); });
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown[0].kind, platform::BoxKind::Confirm);
    QVERIFY(boxes.shown[0].text.contains("Turn the key to RUN-P and reload the program?"));
    m.step();
    QCOMPARE(m.plc->snapshot().mode, yes ? Mode::RunP : Mode::Run);
    QCOMPARE(w.ModeSwitch()->Position(), yes ? KeySwitch::RunP : KeySwitch::Run);
    QCOMPARE(m.out(0), std::uint8_t(yes ? 7 : 42));
}

void TestSoftPlcPanel::cycleTimeImageAndLink() {
    Files files;
    SoftPlc::Options o;
    o.parse.extended = true;
    ManualPlc m(o);
    TfrmSoftPlc w(*m.plc);
    QCOMPARE(w.CycleText(), QString("Cycle time: no cycle yet (minimum 10.000 ms)"));
    QCOMPARE(w.LinkText(), QString("Link: not available"));

    // Cycles of 2 ms and 3 ms on the simulated clock; EB 4 echoed to AB 12.
    QVERIFY(m.plc->loadFile(files.write(
        "p.awl", "L MB 20\n+ 1\nT MB 20\nL MB 20\nL 2\n>I\nSPB long\n__SLEEP 2\nSPA end\n"
                 "long: __SLEEP 3\nend: L EB 4\nT AB 12\n")));
    w.TurnSwitch(KeySwitch::Run);
    const std::uint8_t in[1] = {0xC3};
    m.plc->writeInputs(4, in);
    m.step(3);
    w.refresh();
    QCOMPARE(w.CycleText(), QString("Cycle time: last 3.000  min 2.000  max 3.000 ms"));
    QCOMPARE(w.ImageText(), QString("EB0..15  00 00 00 00 C3 00 00 00 00 00 00 00 00 00 00 00\n"
                                    "AB0..15  00 00 00 00 00 00 00 00 00 00 00 00 C3 00 00 00"));

    QTemporaryDir dir;
    SoftPlcLink link(*m.plc);
    QVERIFY(link.listen(dir.filePath("plc.sock")));
    w.setLink(&link);
    QCOMPARE(w.LinkText(), "Link: waiting for a trainer (" + dir.filePath("plc.sock") + ")");
    link.close();
    w.setLink(&link, "another PLC is already serving");
    QCOMPARE(w.LinkText(), QString("Link: not available: another PLC is already serving"));
}

// A large program is read and parsed beside the window: the click returns
// at once, the window says what it loads and shows the progress, and the
// program arrives when the parse ends.
void TestSoftPlcPanel::loadingLeavesTheWindowResponsive() {
    Files files;
    ManualPlc m;
    TfrmSoftPlc w(*m.plc);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QByteArray big;
    while (big.size() < 2'000'000)
        big += "L MB 0\n+ 1\nT MB 0\nU E 0.0\n= A 0.0\n";
    w.ChooseFile = [&] { return files.write("big.awl", big); };
    QSignalSpy progress(w.Loader(), &ProgramLoader::progress);
    QSignalSpy done(w.Loader(), &ProgramLoader::finished);
    w.OpenClick();
    QVERIFY(w.Loader()->busy());
    QCOMPARE(w.ProgramText(), QString("loading big.awl"));
    QVERIFY(w.LoadBar()->isVisible());
    QVERIFY(w.OpenButton()->isEnabled()); // another file may still be chosen
    QVERIFY(done.wait(20'000));
    QCOMPARE(done.first().first().toBool(), true);
    w.refresh();
    QCOMPARE(w.ProgramText(), QString("big.awl"));
    QVERIFY(!w.LoadBar()->isVisible());
    QVERIFY(!progress.isEmpty());
    int last = -1;
    for (const auto& args : progress) {
        QVERIFY(args.first().toInt() > last);
        last = args.first().toInt();
    }
    QCOMPARE(last, 100);
    QCOMPARE(m.newestEntry(), QString("program big.awl loaded"));
}

// Choosing another file while one loads abandons the first: only the
// file chosen last is loaded, whichever parse ends first.
void TestSoftPlcPanel::theFileChosenLastWins() {
    Files files;
    ManualPlc m;
    {
        TfrmSoftPlc w(*m.plc);
        QByteArray big;
        while (big.size() < 2'000'000)
            big += "L 7\nT AB 0\n";
        QString chosen = files.write("big.awl", big);
        w.ChooseFile = [&] { return chosen; };
        w.OpenClick();
        chosen = files.write("small.awl", plcrig::FortyTwo);
        settle(w, [&] { w.OpenClick(); });
        QCOMPARE(w.ProgramText(), QString("small.awl"));
        QCOMPARE(m.plc->chosenFile(), chosen);
    } // the window ends every worker; a late result is dropped
    QCoreApplication::processEvents();
    QCOMPARE(m.entryTexts(), QStringList{"program small.awl loaded"});
    m.plc->setSwitch(KeySwitch::Run);
    m.step();
    QCOMPARE(m.out(0), std::uint8_t(42));
}

// In RUN the window tells how to load a program.
void TestSoftPlcPanel::keyHintWhileLoadingIsBarred() {
    Files files;
    ManualPlc m;
    QVERIFY(m.plc->loadFile(files.write("p.awl", plcrig::FortyTwo)));
    TfrmSoftPlc w(*m.plc);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(!w.LoadHint()->isVisible());
    w.TurnSwitch(KeySwitch::Run);
    QVERIFY(!w.OpenButton()->isEnabled());
    QVERIFY(w.LoadHint()->isVisible());
    QVERIFY(w.LoadHint()->text().contains("turn the key to STOP or RUN-P"));
    QVERIFY(w.OpenButton()->toolTip().contains("turn the key to STOP or RUN-P"));
    w.TurnSwitch(KeySwitch::RunP);
    QVERIFY(w.OpenButton()->isEnabled());
    QVERIFY(!w.LoadHint()->isVisible());
}

// The mnemonic set chosen for a program is used to load it again, also in
// a later run of the window.
void TestSoftPlcPanel::mnemonicsRememberedPerProgram() {
    Files files;
    const QString german = files.write("german.awl", "U E 0.0\n= A 0.0\n");
    const QString english = files.write("english.awl", "A I 0.0\n= Q 0.0\n");
    {
        ManualPlc m;
        TfrmSoftPlc w(*m.plc);
        QString chosen = german;
        w.ChooseFile = [&] { return chosen; };
        settle(w, [&] { w.OpenClick(); });
        QCOMPARE(w.ProgramText(), QString("german.awl"));
        // English chosen for the German program: reloaded, and refused.
        settle(w, [&] { w.ChooseMnemonics(Mnemonics::English); });
        QVERIFY2(m.newestEntry().startsWith("not loaded: ") &&
                     m.newestEntry().contains(" german.awl:1:"),
                 qPrintable(m.newestEntry()));
        settle(w, [&] { w.ChooseMnemonics(Mnemonics::German); });
        QCOMPARE(m.newestEntry(), QString("program german.awl loaded"));
        // A program with no choice of its own is read with the set shown.
        chosen = english;
        settle(w, [&] { w.OpenClick(); });
        QVERIFY2(m.newestEntry().startsWith("not loaded: ") &&
                     m.newestEntry().contains(" english.awl:1:"),
                 qPrintable(m.newestEntry()));
        settle(w, [&] { w.ChooseMnemonics(Mnemonics::English); });
        QCOMPARE(m.newestEntry(), QString("program english.awl loaded"));
    }
    ManualPlc m;
    TfrmSoftPlc w(*m.plc);
    QCOMPARE(w.ChosenMnemonics(), Mnemonics::Auto);
    QString chosen = german;
    w.ChooseFile = [&] { return chosen; };
    settle(w, [&] { w.OpenClick(); });
    QCOMPARE(w.ChosenMnemonics(), Mnemonics::German);
    QCOMPARE(w.MnemonicsBox()->currentText(), QString("Mnemonics: DE"));
    chosen = english;
    settle(w, [&] { w.OpenClick(); });
    QCOMPARE(w.ChosenMnemonics(), Mnemonics::English);
}

void TestSoftPlcPanel::placementBesideTheTrainer_data() {
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("at");
    const QSize panel(642, 430);
    QTest::newRow("wide: right of the frame") << QRect(0, 0, 2560, 1440) << QPoint(1680, 505);
    QTest::newRow("second screen to the right") << QRect(1920, 0, 2560, 1440) << QPoint(3600, 505);
    QTest::newRow("tall: below the frame") << QRect(0, 0, 1080, 1920) << QPoint(219, 1330);
    QTest::newRow("no room: top left") << QRect(0, 0, 1920, 1080) << QPoint(0, 0);
    QTest::newRow("panel at the top: top left of the area")
        << QRect(0, 32, 1280, 992) << QPoint(0, 32);
}

void TestSoftPlcPanel::placementBesideTheTrainer() {
    QFETCH(QRect, screen);
    QFETCH(QPoint, at);
    const QSize panel(642, 430);
    const QPoint p = panelPlacement(screen, panel);
    QCOMPARE(p, at);
    QVERIFY(screen.contains(QRect(p, panel)));
}

// The panel's other windows: beside the trainer and the panel where there
// is room, else covering the least of them; never past the screen's edges.
void TestSoftPlcPanel::windowPlacement_data() {
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QList<QRect>>("taken");
    QTest::addColumn<QRect>("placed");
    QTest::addColumn<qint64>("covered"); // area of `taken` the window covers
    const QRect s1280(0, 0, 1280, 1024), s1920(0, 0, 1920, 1080);
    const QRect trainer1280 = trainerFrameOn(s1280), trainer1920 = trainerFrameOn(s1920);
    // No side has room: the corner that covers least of the trainer and
    // nothing of the panel, inside the screen.
    QTest::newRow("status window, 1280 x 1024: bottom left")
        << s1280 << QSize(982, 590) << QList<QRect>{trainer1280, QRect(0, 0, 642, 430)}
        << QRect(0, 434, 982, 590) << qint64(742 * 448);
    QTest::newRow("status window, 1920 x 1080: a corner, inside the screen")
        << s1920 << QSize(982, 590) << QList<QRect>{trainer1920} << QRect(0, 0, 982, 590)
        << qint64(422 * 420);
    QTest::newRow("variable table right of the trainer")
        << s1920 << QSize(500, 410) << QList<QRect>{trainer1920} << QRect(1360, 335, 500, 410)
        << qint64(0);
    QTest::newRow("larger than the screen: the screen")
        << QRect(0, 24, 1024, 744) << QSize(1200, 800) << QList<QRect>{} << QRect(0, 24, 1024, 744)
        << qint64(0);
    QTest::newRow("second screen, nothing there: its top left")
        << QRect(1920, 0, 1280, 1024) << QSize(642, 430) << QList<QRect>{}
        << QRect(1920, 0, 642, 430) << qint64(0);
}

void TestSoftPlcPanel::windowPlacement() {
    QFETCH(QRect, screen);
    QFETCH(QSize, window);
    QFETCH(QList<QRect>, taken);
    QFETCH(QRect, placed);
    QFETCH(qint64, covered);
    const QRect r = softplc::windowPlacement(screen, window, taken);
    QCOMPARE(r, placed);
    QVERIFY(screen.contains(r));
    qint64 area = 0;
    for (const QRect& t : taken)
        area += qint64(r.intersected(t).width()) * r.intersected(t).height();
    QCOMPARE(area, covered);
}

// Closing the panel closes the program status and the variable table and
// tells the program, which ends with it (and its link).
void TestSoftPlcPanel::closingThePanelClosesItsWindows() {
    ManualPlc m;
    TfrmSoftPlc w(*m.plc);
    w.show();
    w.StatusClick();
    w.VarTableClick();
    QVERIFY(w.StatusWindow()->isVisible() && w.VarTable()->isVisible());
    QSignalSpy closed(&w, &TfrmSoftPlc::closed);
    QVERIFY(w.close());
    QCOMPARE(closed.size(), 1);
    QVERIFY(!w.StatusWindow()->isVisible());
    QVERIFY(!w.VarTable()->isVisible());
}

// The clock memory set in the panel drives the marker byte chosen; like
// loading, it is set in STOP or RUN-P.
void TestSoftPlcPanel::clockMemoryField() {
    Files files;
    ManualPlc m;
    QVERIFY(m.plc->loadFile(files.write("p.awl", "L MB 7\nT AB 0\n")));
    TfrmSoftPlc w(*m.plc);
    QCOMPARE(w.ClockMemoryBox()->text(), QString("off"));
    w.ClockMemoryBox()->setValue(7);
    QCOMPARE(m.plc->clockMemoryByte(), 7);
    QCOMPARE(m.newestEntry(), QString("clock memory in MB 7"));
    w.TurnSwitch(KeySwitch::RunP);
    // Bit 5 is the 1 Hz clock: 500 ms low, 500 ms high.
    QString bit5;
    for (int i = 0; i < 100; ++i) {
        m.step();
        if (i % 25 == 0)
            bit5 += (m.out(0) & 0x20) ? '1' : '0';
    }
    QCOMPARE(bit5, QString("0011"));
    w.TurnSwitch(KeySwitch::Run);
    QVERIFY(!w.ClockMemoryBox()->isEnabled());
    w.TurnSwitch(KeySwitch::Stop);
    w.ClockMemoryBox()->setValue(-1);
    QCOMPARE(m.newestEntry(), QString("clock memory off"));
}

// A force job lights FRCE; the trainer reads forced outputs, and its own
// input writes hold again once the force is taken back.
void TestSoftPlcPanel::forcingLightsFrce() {
    Files files;
    ManualPlc m;
    QVERIFY(m.plc->loadFile(files.write("p.awl", "L EB 0\nT AB 0\n")));
    TfrmSoftPlc w(*m.plc);
    QCOMPARE(w.LedColour("FRCE"), Off);
    w.TurnSwitch(KeySwitch::Run);
    const std::uint8_t trainer[1] = {0x01};
    m.plc->writeInputs(0, trainer);
    Forces f;
    QVERIFY(parseForceJob("E0.7=1", f, nullptr));
    m.plc->setForces(f);
    m.step();
    w.refresh();
    QCOMPARE(w.LedColour("FRCE"), Yellow);
    QCOMPARE(m.out(0), std::uint8_t(0x81));
    m.plc->setForces({});
    m.step();
    w.refresh();
    QCOMPARE(w.LedColour("FRCE"), Off);
    QCOMPARE(m.out(0), std::uint8_t(0x01));
    QCOMPARE(m.newestEntry(), QString("forcing ended"));
}

QTEST_MAIN(TestSoftPlcPanel)
#include "tst_softplc_panel.moc"
