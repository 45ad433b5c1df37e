#include "exercisespane.h"

#include "iolists.h"
#include "scenarioreader.h"
#include "timingdiagram.h"
#include "vcdreader.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <set>

namespace exercises {

namespace {

enum Column { ScenarioCol, VerdictCol, TimeCol, WhatCol };
constexpr int IndexRole = Qt::UserRole + 1;

QString timeText(std::int64_t ms) {
    return ms < 0 ? QString() : QStringLiteral("%1 s").arg(double(ms) / 1000.0, 0, 'f', 3);
}

} // namespace

ExercisesPane::ExercisesPane(Trainer trainer, std::function<QString()> program, QWidget* parent)
    : QWidget(parent), m_trainer(trainer), m_program(std::move(program)) {
    setObjectName(QStringLiteral("ExercisesPane"));
    m_choice = new QComboBox;
    m_choice->setObjectName(QStringLiteral("exerciseChoice"));
    m_task = new QTextBrowser;
    m_task->setOpenExternalLinks(true);
    m_check = new QPushButton(QStringLiteral("Check my program"));
    m_check->setToolTip(QStringLiteral(
        "Runs the exercise's scenarios on the program the simulated PLC has loaded"));
    m_progress = new QProgressBar;
    m_progress->setTextVisible(true);
    m_progress->setFormat(QStringLiteral("%v of %m scenarios"));
    m_progress->setValue(0);
    m_status = new QLabel;
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_list = new QTreeWidget;
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Scenario"), QStringLiteral("Verdict"),
                             QStringLiteral("At"), QStringLiteral("What went wrong")});
    m_list->header()->setStretchLastSection(true);
    m_list->setToolTip(QStringLiteral("Double-click a failed scenario for its timing diagram"));

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Exercise:")));
    top->addWidget(m_choice, 1);
    auto* run = new QHBoxLayout;
    run->addWidget(m_check);
    run->addWidget(m_progress, 1);
    auto* bottom = new QWidget;
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->addLayout(run);
    bottomLayout->addWidget(m_status);
    bottomLayout->addWidget(m_list, 1);
    auto* split = new QSplitter(Qt::Vertical);
    split->addWidget(m_task);
    split->addWidget(bottom);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);

    m_symbols = trace::IoSymbols::parse(
        QString::fromUtf8(trainer == Trainer::Spraying ? sprayingIoList() : basicIoList()));
    setRunner(new ThreadCheckRunner);
    fillExercises();
    connect(m_choice, &QComboBox::currentIndexChanged, this, &ExercisesPane::showExercise);
    connect(m_check, &QPushButton::clicked, this, [this] { check(); });
    // A double-click activates an item only on some styles; Enter does on all.
    connect(m_list, &QTreeWidget::itemActivated, this, &ExercisesPane::itemActivated);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &ExercisesPane::itemActivated);
    showExercise(m_choice->currentIndex());
}

ExercisesPane::~ExercisesPane() {
    // The diagram reads this pane's trace buffer.
    delete m_diagram;
}

trace::TimingDiagram* ExercisesPane::diagram() const {
    return m_diagram;
}

void ExercisesPane::setRunner(CheckRunner* runner) {
    delete m_runner;
    m_runner = runner;
    m_runner->setParent(this);
    connect(m_runner, &CheckRunner::verdict, this, &ExercisesPane::addVerdict);
    connect(m_runner, &CheckRunner::finished, this, &ExercisesPane::finish);
}

void ExercisesPane::fillExercises() {
    std::set<QString> seen;
    for (const QString& base : exerciseFolders())
        for (const QString& d :
             QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            if (seen.count(d) || !QFile::exists(QDir(base).filePath(d + "/exercise.yaml")))
                continue;
            const ExerciseRead r = readExercise(QDir(base).filePath(d));
            if (r.ok() && r.exercise.trainer == m_trainer) {
                seen.insert(d);
                m_exercises.push_back(r.exercise);
            }
        }
    std::sort(m_exercises.begin(), m_exercises.end(),
              [](const Exercise& a, const Exercise& b) { return a.name < b.name; });
    for (const Exercise& e : m_exercises)
        m_choice->addItem(e.title.isEmpty() ? e.name : e.title, e.name);
    if (m_exercises.empty()) {
        m_check->setEnabled(false);
        m_task->setPlainText(
            QStringLiteral("No exercises for this trainer were found (looked in %1).")
                .arg(exerciseFolders().join(QStringLiteral(", "))));
    }
}

QStringList ExercisesPane::exerciseNames() const {
    QStringList out;
    for (const Exercise& e : m_exercises)
        out << e.name;
    return out;
}

bool ExercisesPane::selectExercise(const QString& name) {
    const int i = m_choice->findData(name);
    if (i < 0)
        return false;
    m_choice->setCurrentIndex(i);
    return true;
}

const Exercise* ExercisesPane::exercise() const {
    const int i = m_choice->currentIndex();
    return i >= 0 && i < int(m_exercises.size()) ? &m_exercises[std::size_t(i)] : nullptr;
}

void ExercisesPane::showExercise(int index) {
    if (index < 0 || index >= int(m_exercises.size()))
        return;
    const Exercise& e = m_exercises[std::size_t(index)];
    QFile f(QDir(e.folder).filePath(QStringLiteral("task.md")));
    m_task->setSearchPaths({e.folder});
    if (f.open(QIODevice::ReadOnly | QIODevice::Text))
        m_task->setMarkdown(QString::fromUtf8(f.readAll()));
    else
        m_task->setPlainText(QStringLiteral("%1: %2").arg(f.fileName(), f.errorString()));
    if (m_runner->busy())
        return;
    m_list->clear();
    m_verdicts.clear();
    m_labels = scenarioLabels(e);
    m_progress->setRange(0, std::max<int>(1, int(m_labels.size())));
    m_progress->setValue(0);
    m_status->clear();
}

void ExercisesPane::check(const QString& given) {
    const Exercise* e = exercise();
    if (!e || m_runner->busy())
        return;
    QString program = given.isEmpty() && m_program ? m_program() : given;
    if (program.isEmpty() || !QFileInfo::exists(program)) {
        program = QFileDialog::getOpenFileName(
            this, QStringLiteral("Program to check"), {},
            QStringLiteral("STL sources (*.awl *.AWL);;All files (*)"));
        if (program.isEmpty())
            return;
    }
    if (m_tracesFolder.isEmpty()) {
        if (!m_tempTraces)
            m_tempTraces = std::make_unique<QTemporaryDir>();
        m_tracesFolder = m_tempTraces->path();
    }
    m_list->clear();
    m_verdicts.clear();
    m_labels = scenarioLabels(*e);
    for (const QString& l : m_labels) {
        auto* item = new QTreeWidgetItem(m_list, {l, QStringLiteral("..."), {}, {}});
        item->setData(ScenarioCol, IndexRole, -1);
    }
    m_progress->setRange(0, std::max<int>(1, int(m_labels.size())));
    m_progress->setValue(0);
    m_checking = program;
    m_status->setText(QStringLiteral("Checking %1 ...").arg(QDir::toNativeSeparators(program)));
    m_check->setEnabled(false);
    m_choice->setEnabled(false);

    CheckPlan plan;
    plan.exerciseFolder = e->folder;
    plan.exercise = *e;
    plan.programs = {program};
    plan.tracesFolder = m_tracesFolder;
    m_runner->start(plan);
}

void ExercisesPane::addVerdict(const Verdict& v) {
    const int row = int(m_labels.indexOf(v.scenario));
    QTreeWidgetItem* item = row >= 0 ? m_list->topLevelItem(row) : nullptr;
    if (!item)
        item = new QTreeWidgetItem(m_list, {v.scenario});
    if (item->data(ScenarioCol, IndexRole).toInt() < 0)
        m_progress->setValue(m_progress->value() + 1);
    m_verdicts.push_back(v);
    item->setData(ScenarioCol, IndexRole, int(m_verdicts.size()) - 1);
    item->setText(VerdictCol, v.passed ? QStringLiteral("passed") : QStringLiteral("failed"));
    item->setForeground(VerdictCol, v.passed ? QColor(0, 128, 0) : QColor(192, 0, 0));
    item->setText(TimeCol, v.passed ? QString() : timeText(v.failMs));
    // The time has its own column.
    QString what = v.message;
    if (const QString at = QStringLiteral("at %1: ").arg(timeText(v.failMs));
        v.failMs >= 0 && what.startsWith(at))
        what = what.mid(at.size());
    item->setText(WhatCol, v.passed ? QString() : what);
    if (!v.passed) {
        QString tip = v.message;
        if (!v.expectation.isEmpty())
            tip += QStringLiteral("\nexpected: %1 (%2:%3)")
                       .arg(v.expectation, QFileInfo(v.file).fileName())
                       .arg(v.line);
        if (!v.seen.isEmpty())
            tip += QStringLiteral("\nseen: ") + v.seen;
        if (!v.vcd.isEmpty())
            tip += QStringLiteral("\nDouble-click for the timing diagram at %1.")
                       .arg(timeText(v.failMs));
        for (int c = 0; c < m_list->columnCount(); ++c)
            item->setToolTip(c, tip);
    }
}

void ExercisesPane::finish(const std::vector<Verdict>& all) {
    // The pool's list is complete; put the verdicts in the exercise's order.
    m_verdicts.clear();
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        m_list->topLevelItem(i)->setData(ScenarioCol, IndexRole, -1);
    for (const Verdict& v : all)
        addVerdict(v);
    std::vector<Verdict> ordered;
    for (const QString& l : m_labels)
        for (const Verdict& v : m_verdicts)
            if (v.scenario == l)
                ordered.push_back(v);
    m_verdicts = ordered;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        const auto it = std::find_if(m_verdicts.begin(), m_verdicts.end(), [&](const Verdict& v) {
            return v.scenario == item->text(ScenarioCol);
        });
        item->setData(ScenarioCol, IndexRole,
                      it == m_verdicts.end() ? -1 : int(it - m_verdicts.begin()));
    }
    const auto failed = std::count_if(m_verdicts.begin(), m_verdicts.end(),
                                      [](const Verdict& v) { return !v.passed; });
    m_progress->setValue(m_progress->maximum());
    for (int c = ScenarioCol; c < WhatCol; ++c)
        m_list->resizeColumnToContents(c);
    const QString name = programLabel(m_checking);
    m_status->setText(failed == 0 && !m_verdicts.empty()
                          ? (m_verdicts.size() == 1
                                 ? QStringLiteral("%1: the scenario passed.").arg(name)
                                 : QStringLiteral("%1: all %2 scenarios passed.")
                                       .arg(name)
                                       .arg(m_verdicts.size()))
                          : QStringLiteral("%1: %2 of %3 scenarios failed. Double-click a failed "
                                           "scenario for its timing diagram.")
                                .arg(name)
                                .arg(failed)
                                .arg(m_labels.size()));
    m_check->setEnabled(true);
    m_choice->setEnabled(true);
    emit checked();
}

void ExercisesPane::itemActivated(QTreeWidgetItem* item) {
    const int i = item ? item->data(ScenarioCol, IndexRole).toInt() : -1;
    if (i < 0 || i >= int(m_verdicts.size()) || m_verdicts[std::size_t(i)].passed)
        return;
    const Verdict& v = m_verdicts[std::size_t(i)];
    // Both signals of one double-click open it once.
    if (m_diagram && m_diagram->property("vcd").toString() == v.vcd) {
        m_diagram->raise();
        m_diagram->activateWindow();
        return;
    }
    openTrace(v);
}

trace::TimingDiagram* ExercisesPane::openTrace(const Verdict& v) {
    if (v.vcd.isEmpty()) {
        m_status->setText(
            QStringLiteral("%1: no trace of this run (%2)").arg(v.scenario, v.message));
        return nullptr;
    }
    const trace::VcdRead r = trace::readVcdFile(v.vcd, m_symbols);
    if (!r.ok() || r.samples.empty()) {
        m_status->setText(r.ok() ? QStringLiteral("%1: the trace is empty").arg(v.vcd) : r.error);
        return nullptr;
    }
    delete m_diagram;
    m_buffer = trace::TraceBuffer(int(r.samples.size()));
    for (const trace::Sample& s : r.samples)
        m_buffer.record(s);
    auto* d = new trace::TimingDiagram(&m_buffer, &m_symbols, &m_faults, this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(
        QStringLiteral("Timing diagram: %1, %2").arg(v.scenario, programLabel(v.program)));
    d->setProperty("vcd", v.vcd);
    m_diagram = d;
    d->show();
    d->showAt(std::max<std::int64_t>(0, v.failMs));
    return d;
}

} // namespace exercises
