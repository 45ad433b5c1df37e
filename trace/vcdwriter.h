#pragma once
// Value change dump (IEEE 1364) of the I/O trace: timescale 1 ms, one wire
// per bit named by its symbol from the I/O list, the inputs in scope
// "inputs" and the outputs in scope "outputs". Written sample by sample, so
// the same writer serves an export of the ring buffer and a whole run
// recorded to a file as it goes.

#include "iosymbols.h"
#include "tracebuffer.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <utility>
#include <vector>

namespace trace {

// The bits a dump or an export carries: the ones the I/O list names, or
// every bit when there is no list.
std::vector<Signal> usedSignals(const IoSymbols& symbols);
// A symbol as a VCD identifier: no blanks, unique in its scope.
QString vcdName(const IoSymbols& symbols, const Signal& s);
// Every bit of the dump with its wire's name: its vcdName, with its address
// appended when an earlier bit of the same scope has that name.
std::vector<std::pair<Signal, QString>> vcdWires(const IoSymbols& symbols);

class VcdWriter {
public:
    VcdWriter(QIODevice* out, const IoSymbols& symbols);

    // The first sample writes the header and every wire's start value; later
    // ones write a time stamp with the wires that changed.
    void sample(const Sample& s);
    // Ends the dump at the given time (a stamp after the last change) and
    // flushes the device's buffers.
    void finish(std::int64_t endMs);
    bool started() const { return m_started; }
    std::int64_t lastTime() const { return m_lastTime; }

private:
    void header(const Sample& s);
    void write(const QByteArray& b);

    QIODevice* m_out;
    std::vector<Signal> m_signals;
    std::vector<QByteArray> m_ids;
    std::vector<QString> m_names;
    Sample m_prev;
    bool m_started = false;
    std::int64_t m_lastTime = -1;
    QByteArray m_pending;
};

// The whole buffer as a dump.
void exportVcd(const TraceBuffer& buf, const IoSymbols& symbols, QIODevice* out);
// One row per change: time in ms, address, symbol, new value; the first
// rows give every signal's value at the first held tick.
void exportCsv(const TraceBuffer& buf, const IoSymbols& symbols, QIODevice* out);

} // namespace trace
