#include "programloader.h"

#include <QFileInfo>
#include <QMetaObject>
#include <algorithm>
#include <atomic>
#include <thread>

namespace softplc {

struct ProgramLoader::Job {
    QStringList paths;
    std::function<void(bool)> then;
    std::atomic<bool> cancel{false};
    std::atomic<int> percent{0};
    std::thread thread;
};

ProgramLoader::ProgramLoader(SoftPlc& plc, QObject* parent) : QObject(parent), plc_(plc) {}

ProgramLoader::~ProgramLoader() {
    for (const auto& j : jobs_)
        j->cancel = true;
    for (const auto& j : jobs_)
        if (j->thread.joinable())
            j->thread.join();
}

QString ProgramLoader::loadingFile() const {
    return current_ ? current_->paths.value(0) : QString();
}

int ProgramLoader::percent() const {
    return current_ ? current_->percent.load() : 0;
}

void ProgramLoader::load(const QStringList& paths, const ParseOptions& options,
                         std::function<void(bool)> then) {
    if (current_)
        current_->cancel = true;
    auto job = std::make_shared<Job>();
    job->paths = paths;
    job->then = std::move(then);
    current_ = job;
    jobs_.push_back(job);
    plc_.setChosenFiles(paths);
    emit started(paths.value(0));

    ParseOptions opts = options;
    opts.cancel = &job->cancel;
    const std::int64_t maxBytes = plc_.options().maxFileBytes;
    const std::vector<std::string> symbolFiles = plc_.options().symbolFiles;
    // The worker holds only the job (shared) and posts back to this object;
    // the destructor joins every worker before the object goes away.
    job->thread = std::thread([this, job, opts, maxBytes, symbolFiles]() mutable {
        opts.progress = [this, job](std::size_t doneBytes, std::size_t total) {
            const int pc = total == 0 ? 100 : static_cast<int>(doneBytes * 100 / total);
            if (pc == job->percent.exchange(pc))
                return;
            QMetaObject::invokeMethod(
                this,
                [this, job, pc] {
                    if (job == current_)
                        emit progress(pc);
                },
                Qt::QueuedConnection);
        };
        SoftPlc::Prepared result = SoftPlc::prepare(job->paths, opts, maxBytes, symbolFiles);
        QMetaObject::invokeMethod(
            this,
            [this, job, result = std::move(result)]() mutable { done(job, std::move(result)); },
            Qt::QueuedConnection);
    });
}

void ProgramLoader::done(const std::shared_ptr<Job>& job, SoftPlc::Prepared result) {
    reap(job);
    if (job != current_)
        return; // abandoned for a newer load
    current_.reset();
    const bool loaded = result.program != nullptr;
    if (loaded)
        plc_.install(std::move(result.program), job->paths, result.files);
    else
        plc_.addRefused(result);
    emit finished(loaded);
    if (job->then)
        job->then(loaded);
}

void ProgramLoader::reap(const std::shared_ptr<Job>& job) {
    // The worker has posted its last message: joining it is immediate.
    if (job->thread.joinable())
        job->thread.join();
    jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), job), jobs_.end());
}

} // namespace softplc
