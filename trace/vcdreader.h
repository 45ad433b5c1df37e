#pragma once
// Reads a value change dump of the I/O trace back into samples, as the
// trace's own writer (vcdwriter.h) and the exercise checker write them:
// the wires of scope "inputs" are input bits, those of "outputs" output
// bits, each named by its symbol from the I/O list or by its address
// ("E6_1", or a symbol with "_E6_1" after it when two bits share it).
// Wires of one bit that name no bit are skipped; other dumps' time scales
// (s, ms, us, ns) are converted to milliseconds.

#include "iosymbols.h"
#include "tracebuffer.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace trace {

struct VcdRead {
    // One sample per time stamp, with every wire's value after it.
    std::vector<Sample> samples;
    int wires = 0;   // the wires mapped to a bit
    int skipped = 0; // the wires that name no bit
    QString error;   // "line 12: ..." ; empty when read
    bool ok() const { return error.isEmpty(); }
};

VcdRead readVcd(const QByteArray& text, const IoSymbols& symbols);
// Reads the file; the error names it when it cannot be read.
VcdRead readVcdFile(const QString& path, const IoSymbols& symbols);

} // namespace trace
