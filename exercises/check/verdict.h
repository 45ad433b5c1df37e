#pragma once
// One program's verdict on one scenario (and seed), as a checker process
// reports it and the reports print it.

#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <vector>

namespace exercises {

struct Verdict {
    QString program;  // as given on the command line
    QString scenario; // its name, with " [seed N]" when it runs several seeds
    QString file;     // the scenario file
    bool passed = false;
    std::int64_t failMs = -1; // -1: not at a time (the program did not load)
    int line = 0;
    QString expectation;
    QString seen;
    QString message;    // one line
    QString vcd;        // the trace of a failed run, empty if none
    double seconds = 0; // simulated time

    QJsonObject toJson() const;
    static Verdict fromJson(const QJsonObject& o);
};

// The program's label in reports: its file name, or the folder's name.
QString programLabel(const QString& program);

} // namespace exercises
