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
//
// Lines: setLines(first, last) records only the statements on those lines
// (and the trigger's), the rows a window has in view; the others are
// neither run nor not-run in the snapshot (CycleSnapshot::recorded). A
// recorded cycle then costs little more than an unrecorded one, however
// long the program.

#include "program/program.h"
#include "cpu/registers.h"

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

// The status after a statement's last run in the cycle: the status word and
// the accumulators as it left them, and which cycle and how many runs they
// belong to.
struct StatementStatus {
    // Monitored cycle in the high 32 bits, the runs in it in the low ones,
    // so recording a run is one compare and one store.
    std::uint64_t seq = 0;
    std::uint32_t accu1 = 0, accu2 = 0;
    std::uint16_t stw = 0; // /FC 0, RLO 1, STA 2, OR 3, OS 4, OV 5, CC0 6, CC1 7, BR 8
    std::uint64_t cycle() const { return seq >> 32; }
    std::uint32_t runs() const { return static_cast<std::uint32_t>(seq); }
    std::uint16_t stwWord() const { return stw; }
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
    // The statements recorded: from <= index < to (Monitor::setLines).
    std::uint32_t from = 0, to = 0;
    bool recorded(std::size_t index) const { return index >= from && index < to; }

    // The statement's status, nullptr when it did not run in this cycle.
    const StatementStatus* at(std::size_t index) const {
        return layout && index < layout->statements.size() && status[index].cycle() == cycle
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
    // Record only the statements on lines first..last (what the window
    // shows, as the engineering tool records only the visible part) and the
    // trigger's; 0, 0: every statement. Any thread.
    void setLines(std::uint32_t first, std::uint32_t last) {
        lines_.store(std::uint64_t{first} << 32 | last, std::memory_order_relaxed);
    }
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
        if (++cycles_ > 0xFFFFFFFFu) { // the cycle must fit StatementStatus::seq
            cycles_ = 1;
            fill_->status.assign(fill_->status.size(), StatementStatus{});
        }
        fill_->cycle = cycles_;
        const std::uint64_t lines = lines_.load(std::memory_order_relaxed);
        const std::uint32_t trigger = trigger_.load(std::memory_order_relaxed);
        if (lines != rangeLines_ || trigger != rangeTrigger_ || layout_ != rangeLayout_) {
            rangeLines_ = lines;
            rangeTrigger_ = trigger;
            rangeLayout_ = layout_;
            range_ = recordedRange(*layout_, lines, trigger);
        }
        fill_->from = range_.first;
        fill_->to = range_.second;
        return fill_.get();
    }
    // The status after a statement ran; `base` is the cycle's seqBase().
    // Runs of the same cycle count up from base + 1, while any older
    // cycle's entries are below base.
    [[gnu::always_inline]] static void record(StatementStatus& e, std::uint64_t base,
                                              const StatusWord& w, std::uint32_t a1,
                                              std::uint32_t a2) {
        const std::uint64_t old = e.seq;
        e.seq = old > base ? old + 1 : base + 1;
        // Byte loads only, as the instructions store these bytes: a wider
        // load over bytes just stored waits for the stores to complete. The
        // sums become one lea each.
        const unsigned logicBits = (w.fc + 2u * w.rlo) + 4u * (w.sta + 2u * w.orb);
        const unsigned otherBits = reinterpret_cast<const unsigned char*>(&w)[4] & 0x1Fu;
        e.stw = static_cast<std::uint16_t>(logicBits | otherBits << 4);
        e.accu1 = a1;
        e.accu2 = a2;
    }
    static void record(StatementStatus& e, std::uint64_t base, const Registers& r) {
        record(e, base, r.stw, r.accu1, r.accu2);
    }
    static std::uint64_t seqBase(const CycleSnapshot& c) { return c.cycle << 32; }
    // The end of the monitored cycle. False when a reader held the lock and
    // the cycle was not shown: the CPU must not rest on such a cycle, or the
    // view would wait for a snapshot that never comes.
    bool publish();

private:
    std::atomic<bool> wanted_{false};
    std::atomic<std::uint32_t> trigger_{0};
    std::uint64_t cycles_ = 0;
    std::shared_ptr<CycleSnapshot> fill_; // CPU thread only
    std::shared_ptr<const MonitorLayout> layout_;
    std::atomic<std::uint64_t> lines_{0};
    // The statements recorded, worked out again when the lines, the
    // trigger or the program change.
    std::uint64_t rangeLines_ = 0;
    std::uint32_t rangeTrigger_ = 0;
    std::shared_ptr<const MonitorLayout> rangeLayout_;
    std::pair<std::uint32_t, std::uint32_t> range_{0, 0};
    static std::pair<std::uint32_t, std::uint32_t>
    recordedRange(const MonitorLayout& layout, std::uint64_t lines, std::uint32_t trigger);
    mutable std::mutex latestMutex_;
    std::shared_ptr<const CycleSnapshot> latest_;
};

// Builds the layout of a program's statements in the CPU's order.
std::shared_ptr<const MonitorLayout> makeMonitorLayout(const Program& p, std::uint64_t serial);

} // namespace softplc
