#pragma once
// The trainer's "Exercises" pane: pick an exercise of this trainer, read
// its task, and "Check my program" runs the exercise's scenarios on the
// program the simulated PLC has loaded, in the background; the verdicts
// show per scenario as they arrive. A failed verdict opens the timing
// diagram of its run at the failing time.
//
//   auto* pane = new exercises::ExercisesPane(Trainer::Basic,
//                                             [&] { return plc.chosenFile(); });

#include "checkrunner.h"
#include "faults.h"
#include "iosymbols.h"
#include "tracebuffer.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

namespace trace {
class TimingDiagram;
}

namespace exercises {

class ExercisesPane : public QWidget {
    Q_OBJECT
public:
    // `program` gives the program to check (a file, or a folder of
    // sources); when it gives none, "Check my program" asks for a file.
    ExercisesPane(Trainer trainer, std::function<QString()> program, QWidget* parent = nullptr);
    ~ExercisesPane() override;

    // The runner checks go through (default: a ThreadCheckRunner); the
    // pane takes it over.
    void setRunner(CheckRunner* runner);
    // Where the failed runs' traces go (default: a temporary folder of
    // this pane).
    void setTracesFolder(const QString& folder) { m_tracesFolder = folder; }

    // The exercises of this trainer, by name.
    QStringList exerciseNames() const;
    bool selectExercise(const QString& name);
    const Exercise* exercise() const;

    // Checks the program (the one `program` gives when empty).
    void check(const QString& program = {});
    // The verdicts of the last check so far, in the exercise's order.
    const std::vector<Verdict>& verdicts() const { return m_verdicts; }
    // Opens the timing diagram of a failed verdict at its failing time;
    // null (and the reason on the status line) when it has no trace.
    trace::TimingDiagram* openTrace(const Verdict& v);
    trace::TimingDiagram* diagram() const;

    QTextBrowser* taskView() const { return m_task; }
    QTreeWidget* verdictList() const { return m_list; }
    QPushButton* checkButton() const { return m_check; }
    QProgressBar* progress() const { return m_progress; }
    QLabel* statusLabel() const { return m_status; }

signals:
    void checked();

private:
    void fillExercises();
    void showExercise(int index);
    void addVerdict(const Verdict& v);
    void finish(const std::vector<Verdict>& all);
    void itemActivated(QTreeWidgetItem* item);

    Trainer m_trainer;
    std::function<QString()> m_program;
    std::vector<Exercise> m_exercises;
    std::vector<Verdict> m_verdicts;
    QStringList m_labels;
    QString m_checking;
    CheckRunner* m_runner = nullptr;
    QString m_tracesFolder;
    std::unique_ptr<QTemporaryDir> m_tempTraces;

    QComboBox* m_choice;
    QTextBrowser* m_task;
    QPushButton* m_check;
    QProgressBar* m_progress;
    QLabel* m_status;
    QTreeWidget* m_list;

    // The opened run's trace; the diagram shows it.
    trace::TraceBuffer m_buffer{1};
    trace::IoSymbols m_symbols;
    trace::FaultSet m_faults;
    QPointer<trace::TimingDiagram> m_diagram;
};

} // namespace exercises
