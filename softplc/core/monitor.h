#pragma once
// Program status: what every statement of the program did in one cycle, as
// the engineering tool shows it beside the source (RLO, STA, the status
// word, ACCU 1 and 2 and the operand's value after the statement ran).
//
//   softplc::Monitor& mon = cpu.monitor();
//   mon.setEnabled(true);                    // from any thread
//   cpu.runCycle();                          // the CPU records and publishes
//   auto snap = mon.latest();                // any thread, never blocks the CPU
//   if (const StatementStatus* s = snap->atLine(12))   // nullptr: not executed
//       use(s->rlo(), s->accu1);
//
// The CPU fills a buffer while a monitored cycle runs and publishes it at the
// cycle's end with a try_lock that never waits: when a reader holds the lock
// at that moment the cycle is simply not published. Readers get the latest
// published snapshot as a shared pointer and keep it as long as they like.
// A statement that runs several times in a cycle (a loop, an FC called from
// several places) keeps its last run's values and counts its runs.
//
// Trigger: setTrigger(line) publishes only cycles in which a statement on
// that line ran with RLO = 1 (its last run), so the view holds the cycle the
// user is looking for; 0 takes the trigger back.

#include "program.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace softplc {

// One statement of the loaded program, in the CPU's order (block by block,
// OB 1 first).
struct StatementInfo {
    std::uint32_t line = 0;
    BlockKind blockKind = BlockKind::OB;
    int blockNumber = 1;
    std::string text; // the statement as written
    // Width of the operand value the statement shows: 1 a bit instruction
    // (the bit is STA after it), 8, 16 or 32 a load or transfer (the value
    // moved is ACCU 1 after it), 0 none.
    std::uint8_t operandBits = 0;
};

// The statements of one loaded program; shared by the snapshots of it.
struct MonitorLayout {
    std::uint64_t serial = 0; // changes with every load
    std::string fileName;
    std::vector<StatementInfo> statements;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> byLine; // (line, index), sorted
};

// The status after a statement's last run in the cycle.
struct StatementStatus {
    std::uint64_t stamp = 0; // cycle it was recorded in (see CycleSnapshot::at)
    std::uint32_t accu1 = 0, accu2 = 0;
    std::uint32_t runs = 0; // times it ran in the cycle
    std::uint16_t stw = 0; // status word: /FC 0, RLO 1, STA 2, OR 3, OS 4, OV 5, CC0 6, CC1 7, BR 8
    bool rlo() const { return (stw & 0x2) != 0; }
    bool sta() const { return (stw & 0x4) != 0; }
};

struct OperandValue {
    std::uint8_t bits = 0; // 0: the statement has no operand value to show
    std::uint32_t value = 0;
};

struct CycleSnapshot {
    std::uint64_t cycle = 0; // the CPU's monitored cycle count
    std::shared_ptr<const MonitorLayout> layout;
    // Per statement of the layout, and one spare the CPU writes to before
    // the first statement has run.
    std::vector<StatementStatus> status;

    // The statement's status, nullptr when it did not run in this cycle.
    const StatementStatus* at(std::size_t index) const {
        return layout && index < layout->statements.size() && status[index].stamp == cycle
                   ? &status[index]
                   : nullptr;
    }
    // The statement on that source line: the one that ran if any; -1 when
    // the line holds none.
    int indexAtLine(std::uint32_t line) const;
    // The status of the statement on that source line (nullptr: none ran).
    const StatementStatus* atLine(std::uint32_t line) const;
    bool hasStatement(std::uint32_t line) const { return indexAtLine(line) >= 0; }
    // The value of a statement's operand after it ran (bits 0: none, or it
    // did not run).
    OperandValue operand(std::size_t index) const;
    OperandValue operandAtLine(std::uint32_t line) const;
};

class Monitor {
public:
    // Monitoring takes effect at the next cycle start. Any thread.
    void setEnabled(bool on) { wanted_.store(on, std::memory_order_relaxed); }
    bool enabled() const { return wanted_.load(std::memory_order_relaxed); }
    // Publish only cycles in which the statement on `line` ran with RLO 1;
    // 0: every cycle. Any thread.
    void setTrigger(std::uint32_t line) { trigger_.store(line, std::memory_order_relaxed); }
    std::uint32_t trigger() const { return trigger_.load(std::memory_order_relaxed); }

    // The latest published cycle, null before the first. Any thread.
    std::shared_ptr<const CycleSnapshot> latest() const;

    // The CPU's side, on its thread. begin() prepares the buffer of a cycle
    // of the program with that layout serial; makeLayout builds the layout
    // when the program changed.
    template <class MakeLayout>
    CycleSnapshot* begin(std::uint64_t serial, MakeLayout&& makeLayout) {
        if (!fill_)
            fill_ = std::make_shared<CycleSnapshot>();
        if (!fill_->layout || fill_->layout->serial != serial) {
            if (!layout_ || layout_->serial != serial)
                layout_ = makeLayout();
            fill_->layout = layout_;
            fill_->status.assign(layout_->statements.size() + 1, StatementStatus{});
        }
        fill_->cycle = ++cycles_;
        return fill_.get();
    }
    // The status after a statement ran.
    static void record(StatementStatus& e, std::uint64_t cycle, std::uint16_t stw, std::uint32_t a1,
                       std::uint32_t a2) {
        e.runs = e.stamp == cycle ? e.runs + 1 : 1;
        e.stamp = cycle;
        e.stw = stw;
        e.accu1 = a1;
        e.accu2 = a2;
    }
    // The end of the monitored cycle.
    void publish();

private:
    std::atomic<bool> wanted_{false};
    std::atomic<std::uint32_t> trigger_{0};
    std::uint64_t cycles_ = 0;
    std::shared_ptr<CycleSnapshot> fill_; // CPU thread only
    std::shared_ptr<const MonitorLayout> layout_;
    mutable std::mutex latestMutex_;
    std::shared_ptr<const CycleSnapshot> latest_;
};

// Builds the layout of a program's statements in the CPU's order.
std::shared_ptr<const MonitorLayout> makeMonitorLayout(const Program& p, std::uint64_t serial);

} // namespace softplc
