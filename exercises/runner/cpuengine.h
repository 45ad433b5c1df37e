#pragma once
// The simulated PLC's CPU model run on a simulated clock: the same program
// loading, input queue and output publishing as trenvik_softplc, with its
// cycles started every cycle time of simulated time instead of by a thread.
//
//   exercises::CpuEngine cpu(10'000);         // a cycle every 10 ms
//   cpu.load("prog.awl", 100, &why);          // parsed, loaded, RUN
//   cpu.runUntil(25'000);                     // the cycles starting up to 25 ms
//
// Cycle k (k >= 1) starts at k * cycle time; runUntil(t) runs every cycle
// that starts after the last call and at or before t.

#include "softplcmodel.h"

#include <QString>
#include <memory>

namespace exercises {

class CpuEngine {
public:
    explicit CpuEngine(std::int64_t cycleUs = 10'000);
    ~CpuEngine();

    // Reads, parses and loads the program and puts the CPU in RUN; false
    // with the simulated PLC's own message when the program does not load
    // or the CPU does not start.
    bool load(const QString& path, int clockMemoryByte, QString* error,
              const std::vector<std::string>& symbolFiles = {});
    void runUntil(std::int64_t us);
    std::int64_t nowUs() const { return m_clock.nowUs(); }

    void readOutputs(softplc::SoftPlc::LinkImage& out) const { m_plc->readOutputs(out); }
    void writeInputs(std::span<const std::uint8_t> bytes) { m_plc->writeInputs(0, bytes); }
    softplc::Mode mode() const { return m_plc->mode(); }
    // The newest diagnostic entry (why the CPU stopped), empty if none.
    QString lastEntry() const;
    softplc::SoftPlc& plc() { return *m_plc; }

private:
    std::int64_t m_cycleUs;
    std::int64_t m_nextCycleUs;
    softplc::SimulatedClock m_clock;
    std::unique_ptr<softplc::SoftPlc> m_plc;
};

} // namespace exercises
