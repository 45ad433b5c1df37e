#pragma once
// Loads program files on a worker thread so the window never waits for a
// large file to be read and parsed.
//
//   ProgramLoader loader(plc);
//   loader.load(path, options);        // returns at once
//   // progress(percent) ... finished(loaded), both on the window thread
//
// A load started while another is running abandons the older one (its
// parse is cancelled and its result dropped): the file chosen last wins.
// A file that parses is installed in the SoftPlc as loadFile() would; one
// that does not adds its error entry and leaves the running program.

#include "softplcmodel.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace softplc {

class ProgramLoader : public QObject {
    Q_OBJECT

public:
    explicit ProgramLoader(SoftPlc& plc, QObject* parent = nullptr);
    ~ProgramLoader() override; // cancels and joins every worker

    // Starts loading path; `then` runs on the window thread when this load
    // ends (not when it is abandoned), with whether the program was taken.
    void load(const QString& path, const ParseOptions& options,
              std::function<void(bool)> then = {}) {
        load(QStringList{path}, options, std::move(then));
    }
    // A program of several sources: files, or folders of them.
    void load(const QStringList& paths, const ParseOptions& options,
              std::function<void(bool)> then = {});

    bool busy() const { return current_ != nullptr; }
    QString loadingFile() const; // empty when idle
    int percent() const;         // of the load in progress

signals:
    void started(const QString& path);
    void progress(int percent);
    void finished(bool loaded);

private:
    struct Job;
    void done(const std::shared_ptr<Job>& job, SoftPlc::Prepared result);
    void reap(const std::shared_ptr<Job>& job);

    SoftPlc& plc_;
    std::shared_ptr<Job> current_;
    std::vector<std::shared_ptr<Job>> jobs_; // running or not yet joined
};

} // namespace softplc
