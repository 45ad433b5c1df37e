#pragma once
// Live diagnostics: the sources of all tabs parsed on a worker thread a
// moment after the last key, the newest check superseding (cancelling) any
// still running.
//
//   DiagnosticsRunner runner;
//   runner.setCollector([&] { return sourcesOfAllTabs(); });
//   connect(&runner, &DiagnosticsRunner::checked, ...);
//   runner.touch();          // every edit: restarts the 300 ms timer
//
// Tests fire the timer with fire() and wait for the worker with wait();
// neither reads the clock.

#include "source/parser.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTimer;

namespace editor {

// One file to check: its text as in the editor and the options the loader
// would use for it.
struct CheckSource {
    QString path; // may be empty (an untitled tab)
    QString name; // shown in messages
    QByteArray text;
    softplc::ParseOptions options; // symbols, progress and cancel are set by the runner
    std::vector<std::string> symbolFiles;
};

struct Problem {
    int source = 0; // index into the sources checked
    int line = 1;   // 1-based
    int column = 1; // 1-based
    QString message;
};

struct CheckResult {
    std::uint64_t generation = 0;
    QList<Problem> problems;
    // Per source: the mnemonic set the parse used (German or English when
    // the program parsed, Auto when unknown).
    QList<softplc::Mnemonics> sets;
};

// Parses every source and reports the problems: the parse errors of each
// file in source order, and an unreadable symbol table as a problem at line 1. Stops
// early (returning nullopt) when `cancel` turns true.
std::optional<CheckResult> checkSources(const QList<CheckSource>& sources,
                                        const std::atomic<bool>* cancel = nullptr);

class DiagnosticsRunner : public QObject {
    Q_OBJECT
public:
    static constexpr int DelayMs = 300;

    explicit DiagnosticsRunner(QObject* parent = nullptr);
    ~DiagnosticsRunner() override; // cancels and joins every worker

    void setCollector(std::function<QList<CheckSource>()> collect) {
        collect_ = std::move(collect);
    }
    // An edit: (re)starts the delay.
    void touch();
    // The delay ran out (or is cut short): collects the sources and starts
    // a check, cancelling the one in progress.
    void fire();
    // Blocks until the newest check has ended and delivers its result.
    void wait();
    bool pending() const; // the delay runs or a check is in progress
    QTimer* timer() const { return timer_; }

signals:
    // The result of the newest check (older ones are dropped).
    void checked(const editor::CheckResult& result);

private:
    struct Job;
    void finish(const std::shared_ptr<Job>& job, std::optional<CheckResult> result);

    std::function<QList<CheckSource>()> collect_;
    QTimer* timer_;
    std::uint64_t generation_ = 0;
    std::shared_ptr<Job> current_;
    std::vector<std::shared_ptr<Job>> jobs_;
};

} // namespace editor
