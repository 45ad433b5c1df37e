#include "diagnostics.h"

#include "source/symbols.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <thread>

namespace editor {

std::optional<CheckResult> checkSources(const QList<CheckSource>& sources,
                                        const std::atomic<bool>* cancel) {
    CheckResult out;
    for (int i = 0; i < sources.size(); ++i) {
        if (cancel && cancel->load())
            return std::nullopt;
        const CheckSource& s = sources[i];
        softplc::SymbolTable table;
        softplc::ParseOptions opts = s.options;
        if (!s.symbolFiles.empty()) {
            // A bad table is told, and the parse goes on without it.
            if (auto err = softplc::loadSymbolFiles(s.symbolFiles, table))
                out.problems.append({i, 1, 1,
                                     QStringLiteral("symbol table: %1")
                                         .arg(QString::fromStdString(err->toString()))});
        }
        opts.symbols = &table;
        opts.cancel = cancel;
        opts.progress = nullptr;
        const std::string name = s.name.toStdString();
        softplc::ParseResult r = softplc::parseProgram(
            std::string_view(s.text.constData(), std::size_t(s.text.size())), name, opts);
        if (cancel && cancel->load())
            return std::nullopt;
        if (const auto* err = std::get_if<softplc::ParseError>(&r)) {
            for (const softplc::ParseError& e : err->list())
                out.problems.append({i, std::max(1, e.line), std::max(1, e.column),
                                     QString::fromStdString(e.message)});
            out.sets.append(softplc::Mnemonics::Auto);
        } else {
            out.sets.append(std::get<softplc::Program>(r).mnemonics);
        }
    }
    return out;
}

struct DiagnosticsRunner::Job {
    std::uint64_t generation = 0;
    std::atomic<bool> cancel{false};
    std::thread thread;
    bool delivered = false;
};

DiagnosticsRunner::DiagnosticsRunner(QObject* parent) : QObject(parent) {
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setInterval(DelayMs);
    connect(timer_, &QTimer::timeout, this, &DiagnosticsRunner::fire);
}

DiagnosticsRunner::~DiagnosticsRunner() {
    for (const auto& j : jobs_)
        j->cancel = true;
    for (const auto& j : jobs_)
        if (j->thread.joinable())
            j->thread.join();
}

void DiagnosticsRunner::touch() {
    timer_->start();
}

bool DiagnosticsRunner::pending() const {
    return timer_->isActive() || current_ != nullptr;
}

void DiagnosticsRunner::fire() {
    timer_->stop();
    if (!collect_)
        return;
    if (current_)
        current_->cancel = true;
    auto job = std::make_shared<Job>();
    job->generation = ++generation_;
    current_ = job;
    jobs_.push_back(job);
    QList<CheckSource> sources = collect_();
    job->thread = std::thread([this, job, sources = std::move(sources)] {
        auto result = checkSources(sources, &job->cancel);
        if (result)
            result->generation = job->generation;
        QMetaObject::invokeMethod(
            this, [this, job, result = std::move(result)]() mutable { finish(job, result); },
            Qt::QueuedConnection);
    });
}

void DiagnosticsRunner::wait() {
    if (timer_->isActive())
        fire();
    const std::shared_ptr<Job> job = current_;
    if (!job)
        return;
    if (job->thread.joinable())
        job->thread.join();
    // The worker has posted its result: deliver it (and those of the
    // superseded jobs, which are dropped).
    while (!job->delivered)
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void DiagnosticsRunner::finish(const std::shared_ptr<Job>& job, std::optional<CheckResult> result) {
    job->delivered = true;
    if (job->thread.joinable())
        job->thread.join();
    jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), job), jobs_.end());
    if (job != current_)
        return;
    current_.reset();
    if (result)
        emit checked(*result);
}

} // namespace editor
