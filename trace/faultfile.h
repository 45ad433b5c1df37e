#pragma once
// The instructor's fault file: text, one fault per line, '#' starts a
// comment. A line names the signal (address such as E6.1 / A9.2, or its
// symbol from the I/O list), the fault, and optionally when it starts, in
// seconds from the trainer's start:
//
//   C1_EXTENDED  stuck at 0
//   E6.3         stuck at 1      at 30
//   E0.1         inverted
//   E7.1         delayed 400 ms  at 12.5
//   M4_RUN       dead
//   A9.2         stuck on
//
// A file with any bad line loads no fault at all: the errors name file,
// line and what is wrong.

#include "faults.h"
#include "iosymbols.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace trace {

// The largest fault file read (a few hundred faults take a few kilobytes).
constexpr qint64 MaxFaultFileBytes = 1 << 20;
// Errors listed one by one; the rest are counted in one more line.
constexpr int MaxReportedErrors = 20;

struct FaultFile {
    std::vector<Fault> faults;
    QStringList errors; // "FILE:LINE: what is wrong"
    bool ok() const { return errors.isEmpty(); }
};

FaultFile parseFaults(const QString& text, const IoSymbols& symbols,
                      const QString& fileName = QStringLiteral("faults"));
// Reads the file (UTF-8); a file that cannot be read (missing, not a
// regular file, larger than MaxFaultFileBytes, UTF-16) is one error.
FaultFile loadFaults(const QString& path, const IoSymbols& symbols);
// A fault as a line of the file (what the fault window saves).
QString faultLine(const Fault& f, const IoSymbols& symbols);

} // namespace trace
