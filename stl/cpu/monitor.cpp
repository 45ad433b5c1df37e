#include "cpu/monitor.h"

#include <algorithm>

namespace softplc {

int CycleSnapshot::indexAtLine(std::uint32_t line) const {
    if (!layout)
        return -1;
    auto [from, to] =
        std::equal_range(layout->byLine.begin(), layout->byLine.end(),
                         std::pair<std::uint32_t, std::uint32_t>{line, 0},
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    if (from == to)
        return -1;
    for (auto it = from; it != to; ++it)
        if (at(it->second))
            return static_cast<int>(it->second);
    return static_cast<int>(from->second);
}

const StatementStatus* CycleSnapshot::atLine(std::uint32_t line) const {
    const int i = indexAtLine(line);
    return i < 0 ? nullptr : at(static_cast<std::size_t>(i));
}

OperandValue CycleSnapshot::operand(std::size_t index) const {
    const StatementStatus* s = at(index);
    if (!s)
        return {};
    switch (layout->statements[index].operandBits) {
    case 1:
        return {1, s->sta()};
    case 8:
        return {8, s->accu1 & 0xFFu};
    case 16:
        return {16, s->accu1 & 0xFFFFu};
    case 32:
        return {32, s->accu1};
    default:
        return {};
    }
}

OperandValue CycleSnapshot::operandAtLine(std::uint32_t line) const {
    const int i = indexAtLine(line);
    return i < 0 ? OperandValue{} : operand(static_cast<std::size_t>(i));
}

std::shared_ptr<const CycleSnapshot> Monitor::latest() const {
    std::lock_guard lock(latestMutex_);
    return latest_;
}

bool Monitor::publish() {
    if (!fill_)
        return true;
    if (const std::uint32_t line = trigger()) {
        const StatementStatus* s = fill_->atLine(line);
        if (!s || !s->rlo())
            return true; // the buffer serves the next cycle
    }
    // Never wait for a reader: a cycle that finds the lock taken is not
    // shown, the next one will be.
    if (!latestMutex_.try_lock())
        return false;
    std::shared_ptr<const CycleSnapshot> old = std::move(latest_);
    latest_ = std::move(fill_);
    latestMutex_.unlock();
    // Reuse the previous snapshot's memory unless a reader still holds it
    // (no new reader can get it now that it is no longer the latest).
    // After the cycle count wrapped, the old snapshot's entries would read
    // as newer than the next cycles: it is dropped then.
    if (old && old.use_count() == 1 && old->cycle < latest_->cycle)
        fill_ = std::const_pointer_cast<CycleSnapshot>(std::move(old));
    return true;
}

std::pair<std::uint32_t, std::uint32_t>
Monitor::recordedRange(const MonitorLayout& layout, std::uint64_t lines, std::uint32_t trigger) {
    const auto all = static_cast<std::uint32_t>(layout.statements.size());
    auto first = static_cast<std::uint32_t>(lines >> 32);
    auto last = static_cast<std::uint32_t>(lines);
    if (first == 0 && last == 0)
        return {0, all};
    std::uint32_t from = all, to = 0;
    auto take = [&](std::uint32_t lo, std::uint32_t hi) {
        auto it = std::lower_bound(layout.byLine.begin(), layout.byLine.end(),
                                   std::pair<std::uint32_t, std::uint32_t>{lo, 0});
        for (; it != layout.byLine.end() && it->first <= hi; ++it) {
            from = std::min(from, it->second);
            to = std::max(to, it->second + 1);
        }
    };
    take(first, last);
    if (trigger)
        take(trigger, trigger);
    return from < to ? std::pair{from, to} : std::pair{0u, 0u};
}

namespace {

// What a statement's operand shows (StatementInfo::operandBits). Every bit
// instruction leaves the bit's state in STA; a load or transfer leaves the
// value it moved in ACCU 1.
std::uint8_t operandBitsOf(const Instruction& in) {
    Op op = in.op;
    if (op == Op::DbAccess || op == Op::DbRegAccess || op == Op::DiRegAccess ||
        op == Op::LocalAccess || op == Op::ParamAccess || op == Op::ParamMember ||
        op == Op::InstAccess)
        op = static_cast<Op>(in.aux);
    switch (op) {
    case Op::A:
    case Op::AN:
    case Op::O:
    case Op::ON:
    case Op::X:
    case Op::XN:
    case Op::LogicTimer:
    case Op::LogicCounter:
    case Op::Assign:
    case Op::SetBit:
    case Op::ResetBit:
        return 1;
    case Op::LoadByte:
    case Op::TransferByte:
    case Op::DbLoadByte:
    case Op::DbTransferByte:
        return 8;
    case Op::LoadWord:
    case Op::TransferWord:
    case Op::DbLoadWord:
    case Op::DbTransferWord:
    case Op::LoadTimer:
    case Op::LoadTimerBcd:
    case Op::LoadCounter:
    case Op::LoadCounterBcd:
        return 16;
    case Op::LoadDword:
    case Op::TransferDword:
    case Op::DbLoadDword:
    case Op::DbTransferDword:
        return 32;
    default:
        return 0;
    }
}

} // namespace

std::shared_ptr<const MonitorLayout> makeMonitorLayout(const Program& p, std::uint64_t serial) {
    auto l = std::make_shared<MonitorLayout>();
    l->serial = serial;
    l->fileName = p.fileName;
    for (const Block& b : p.blocks)
        for (const Instruction& in : b.code) {
            l->byLine.emplace_back(in.line, static_cast<std::uint32_t>(l->statements.size()));
            l->statements.push_back({in.line, b.kind, b.number, in.text, operandBitsOf(in)});
        }
    std::stable_sort(l->byLine.begin(), l->byLine.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return l;
}

} // namespace softplc
