// The trainer's Exercises pane, shown: the exercises of its trainer, the
// task rendered from Markdown, "Check my program" through the real checker
// processes (a runner that finishes before check() returns, so no test
// waits on the clock), the verdicts per scenario, and a failed verdict's
// trace in the timing diagram at the failing time.

#include "exercisespane.h"
#include "timingdiagram.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>

using namespace exercises;

namespace {

const QString Src = QStringLiteral(TRENVIK_SOURCE_DIR);

// The motor exercise's reference, or a copy with one text removed.
QString writeProgram(const QTemporaryDir& dir, const QString& name, const QByteArray& remove) {
    QFile ref(Src + QStringLiteral("/examples/exercises/basic-motor.awl"));
    if (!ref.open(QIODevice::ReadOnly))
        return {};
    const QByteArray good = ref.readAll();
    QByteArray text = good;
    if (!remove.isEmpty() && text.replace(remove, "") == good)
        return {};
    const QString path = dir.filePath(name);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    out.write(text);
    return path;
}

// As a user double-clicks: a click, then the double-click event.
void doubleClick(QTreeWidget* list, QTreeWidgetItem* item) {
    const QPoint at = list->visualItemRect(item).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

const QByteArray OverloadCheck =
    "      UN    E      0.4          // overload relay M4 not tripped\n";

} // namespace

class TestExercisesPane : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString program; // what the pane's PLC "has loaded"

    std::unique_ptr<ExercisesPane> makePane(bool inline_ = true) {
        auto pane = std::make_unique<ExercisesPane>(Trainer::Basic, [this] { return program; });
        if (inline_)
            pane->setRunner(new InlineCheckRunner);
        pane->setTracesFolder(dir.filePath(QStringLiteral("traces")));
        pane->resize(700, 600);
        pane->show();
        [&] { QVERIFY(QTest::qWaitForWindowExposed(pane.get())); }();
        return pane;
    }

private slots:
    // Only this trainer's exercises; the task is Markdown rendered (a
    // heading, a table of the I/O), not its source text.
    void pickExercise() {
        auto pane = makePane();
        const QStringList names = pane->exerciseNames();
        QVERIFY(names.contains(QStringLiteral("basic-motor")));
        QVERIFY(names.size() >= 8);
        for (const QString& n : names)
            QVERIFY2(!n.startsWith(QStringLiteral("spray")), qPrintable(n));
        QVERIFY(pane->selectExercise(QStringLiteral("basic-motor")));
        QVERIFY(!pane->selectExercise(QStringLiteral("spray-line")));
        QTest::qWait(0);
        const QString text = pane->taskView()->toPlainText();
        QVERIFY2(text.startsWith(QStringLiteral("Motor start and stop with overload")),
                 qPrintable(text.left(80)));
        QVERIFY(!text.contains(QStringLiteral("**")));
        QVERIFY(!text.contains(QStringLiteral("|---|")));
        QVERIFY(text.contains(QStringLiteral("M4_START_BTN")));
        QVERIFY(pane->taskView()->toHtml().contains(QStringLiteral("<table")));
        QVERIFY(pane->checkButton()->isEnabled());
        QCOMPARE(pane->verdictList()->topLevelItemCount(), 0);
    }

    // The reference passes every scenario; a copy without the overload
    // check fails the overload scenario at the expectation it breaks.
    void verdicts_data() {
        QTest::addColumn<QByteArray>("remove");
        QTest::addColumn<QStringList>("results"); // per scenario, in the exercise's order
        QTest::addColumn<QString>("failedAt");
        QTest::addColumn<QString>("says");
        QTest::newRow("reference") << QByteArray() << QStringList{"passed", "passed", "passed"}
                                   << QString() << "all 3 scenarios passed";
        QTest::newRow("overload check removed")
            << OverloadCheck << QStringList{"passed", "failed", "passed"} << "1.100 s"
            << "expect: A 8.6 == 0 within 100ms (line 11): seen A8.6 = 1";
    }
    void verdicts() {
        QFETCH(QByteArray, remove);
        QFETCH(QStringList, results);
        QFETCH(QString, failedAt);
        QFETCH(QString, says);
        program = writeProgram(dir,
                               QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_') +
                                   QStringLiteral(".awl"),
                               remove);
        QVERIFY(!program.isEmpty());
        auto pane = makePane();
        QVERIFY(pane->selectExercise(QStringLiteral("basic-motor")));
        QSignalSpy done(pane.get(), &ExercisesPane::checked);
        QTest::mouseClick(pane->checkButton(), Qt::LeftButton);
        QCOMPARE(done.count(), 1);
        QTest::qWait(0);

        QTreeWidget* list = pane->verdictList();
        QCOMPARE(list->topLevelItemCount(), int(results.size()));
        QCOMPARE(pane->progress()->value(), pane->progress()->maximum());
        QCOMPARE(int(pane->verdicts().size()), int(results.size()));
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            QCOMPARE(item->text(1), results[i]);
            QCOMPARE(pane->verdicts()[std::size_t(i)].scenario, item->text(0));
            if (results[i] == QLatin1String("failed")) {
                QCOMPARE(item->text(2), failedAt);
                QVERIFY2(item->text(3).contains(says), qPrintable(item->text(3)));
            }
        }
        if (failedAt.isEmpty())
            QVERIFY2(pane->statusLabel()->text().contains(says),
                     qPrintable(pane->statusLabel()->text()));
        QVERIFY(pane->checkButton()->isEnabled());
    }

    // Double-clicking the failed verdict opens the run's timing diagram:
    // cursor at the failing time, in view, and the trace read from the
    // checker's VCD shows the lamp that should have gone out still on.
    void failedVerdictOpensDiagram() {
        program = writeProgram(dir, QStringLiteral("no_overload.awl"), OverloadCheck);
        auto pane = makePane();
        QVERIFY(pane->selectExercise(QStringLiteral("basic-motor")));
        pane->check();
        QTreeWidget* list = pane->verdictList();
        QTreeWidgetItem* failed = list->topLevelItem(1);
        QCOMPARE(failed->text(1), QStringLiteral("failed"));
        const Verdict v = pane->verdicts()[1];
        QVERIFY(QFile::exists(v.vcd));

        // Passed rows open nothing.
        doubleClick(list, list->topLevelItem(0));
        QVERIFY(!pane->diagram());

        doubleClick(list, failed);
        trace::TimingDiagram* d = pane->diagram();
        QVERIFY2(d, qPrintable(pane->statusLabel()->text()));
        QVERIFY(QTest::qWaitForWindowExposed(d));
        QCOMPARE(d->wave()->cursorA().value_or(-1), v.failMs);
        QCOMPARE(v.failMs, std::int64_t(1100));
        QVERIFY(!d->wave()->follow());
        QVERIFY(d->wave()->viewStart() <= v.failMs);
        QVERIFY(d->wave()->viewStart() + d->wave()->spanMs() > v.failMs);
        QVERIFY2(d->readoutLabel()->text().contains(QStringLiteral("1.100")),
                 qPrintable(d->readoutLabel()->text()));
        QVERIFY(d->windowTitle().contains(v.scenario));
        QVERIFY2(d->wave()->readout().contains(QStringLiteral("M4_RUN=1")),
                 qPrintable(d->wave()->readout()));

        // Another open replaces the diagram; closing it leaves the pane be.
        QPointer<trace::TimingDiagram> first(d);
        QVERIFY(pane->openTrace(v));
        QVERIFY(!first);
        pane->diagram()->close();
        QTest::qWait(0);
        QVERIFY(!pane->diagram());

        // A verdict without a trace says so.
        Verdict none = v;
        none.vcd.clear();
        QVERIFY(!pane->openTrace(none));
        QVERIFY(pane->statusLabel()->text().contains(QStringLiteral("no trace")));
    }

    // In the background: the window is free while the checker runs, the
    // button off until the verdicts are in (the checker run is bounded).
    void checksInTheBackground() {
        program = writeProgram(dir, QStringLiteral("background.awl"), {});
        auto pane = makePane(false);
        QVERIFY(pane->selectExercise(QStringLiteral("basic-motor")));
        QSignalSpy done(pane.get(), &ExercisesPane::checked);
        pane->check();
        QVERIFY(!pane->checkButton()->isEnabled());
        QCOMPARE(done.count(), 0);
        QVERIFY(done.wait(120'000));
        QCOMPARE(int(pane->verdicts().size()), 3);
        for (const Verdict& v : pane->verdicts())
            QVERIFY2(v.passed, qPrintable(v.message));
        QVERIFY(pane->checkButton()->isEnabled());
    }
};

QTEST_MAIN(TestExercisesPane)
#include "tst_exercisespane.moc"
