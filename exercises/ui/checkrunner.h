#pragma once
// Runs an exercise's checks for a window: the checker processes of
// checkpool.h, each verdict reported as it arrives and all of them at the
// end, always on the window's thread. ThreadCheckRunner keeps the window
// responsive by waiting for the checkers on a thread of its own;
// InlineCheckRunner runs them before start() returns (tests, scripts).

#include "checkpool.h"

#include <QObject>
#include <QThread>
#include <vector>

namespace exercises {

class CheckRunner : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Ignored while a check runs.
    virtual void start(const CheckPlan& plan) = 0;
    virtual bool busy() const = 0;

signals:
    void verdict(const exercises::Verdict& v);
    void finished(const std::vector<exercises::Verdict>& all);
};

class ThreadCheckRunner : public CheckRunner {
    Q_OBJECT
public:
    using CheckRunner::CheckRunner;
    // Waits for a running check (its checkers end by themselves).
    ~ThreadCheckRunner() override;
    void start(const CheckPlan& plan) override;
    bool busy() const override { return m_thread != nullptr; }

private:
    QThread* m_thread = nullptr;
};

class InlineCheckRunner : public CheckRunner {
    Q_OBJECT
public:
    using CheckRunner::CheckRunner;
    void start(const CheckPlan& plan) override;
    bool busy() const override { return m_busy; }

private:
    bool m_busy = false;
};

} // namespace exercises
