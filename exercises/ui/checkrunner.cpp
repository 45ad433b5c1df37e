#include "checkrunner.h"

#include <QPointer>

namespace exercises {

ThreadCheckRunner::~ThreadCheckRunner() {
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void ThreadCheckRunner::start(const CheckPlan& plan) {
    if (m_thread)
        return;
    // The worker hands its results to this object's thread; a runner gone
    // by then (it waits for the worker first) drops nothing it still needs.
    QPointer<ThreadCheckRunner> self(this);
    m_thread = QThread::create([plan, self, this] {
        auto onVerdict = [self, this](const Verdict& v) {
            QMetaObject::invokeMethod(
                this,
                [self, v] {
                    if (self)
                        emit self->verdict(v);
                },
                Qt::QueuedConnection);
        };
        std::vector<Verdict> all = runChecks(plan, onVerdict);
        QMetaObject::invokeMethod(
            this,
            [self, all = std::move(all)] {
                if (!self)
                    return;
                if (self->m_thread) {
                    self->m_thread->wait();
                    self->m_thread->deleteLater();
                    self->m_thread = nullptr;
                }
                emit self->finished(all);
            },
            Qt::QueuedConnection);
    });
    m_thread->start();
}

void InlineCheckRunner::start(const CheckPlan& plan) {
    if (m_busy)
        return;
    m_busy = true;
    const std::vector<Verdict> all = runChecks(plan, [this](const Verdict& v) { emit verdict(v); });
    m_busy = false;
    emit finished(all);
}

} // namespace exercises
