// The execution loop: one switch over the compiled codes. The status word
// and the accumulators are locals, so the compiler keeps them in registers;
// the bodies of the cases live by instruction family in exec/*.inc, which
// are included into the switch below.

#include "cpu/dbexec.h"
#include "cpu/exec/status.h"
#include "cpu/machine.h"
#include "cpu/sfb.h"
#include "program/pointers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace softplc {

using namespace exec;

void Cpu::Impl::execute(Cpu& cpu, int entry, CycleSnapshot* watch) {
    // The status word and the accumulators are locals while the program
    // runs, so the compiler can keep them in registers; cpu.reg_ is brought
    // up to date where code outside this function reads or writes them.
    StatusWord s = cpu.reg_.stw;
    std::uint32_t a1 = cpu.reg_.accu1;
    std::uint32_t a2 = cpu.reg_.accu2;
    const Code* const k0 = code.data();
    int pc = entry;
    int depth = 0;    // block calls below OB 1
    int nestTop = 0;  // entries in the nesting stack
    int nestBase = 0; // first entry of the current block
    std::uint64_t checkAt = 1024;
    std::uint64_t n = 0;
    std::string faultMsg;
    StopCause cause = StopCause::RuntimeError;
    dbReg = diReg = nullptr; // OB 1 starts with no data block open
    lb = 0;
    lsz = localBytes[static_cast<size_t>(entry)];
    pb = nullptr;
    bindTop = ib = 0;
    // Program status: each statement's state is recorded when the next one
    // starts (or the block ends), in the slot of the statement that ran
    // last; the spare slot at the end takes the state before the first.
    if (watch && watch->status.size() != statementCount + 1) [[unlikely]]
        watch = nullptr; // one slot per statement and the spare, or none
    StatementStatus* const slots = watch ? watch->status.data() : nullptr;
    StatementStatus* watched = watch ? &watch->status.back() : nullptr;
    const std::uint64_t watchBase = watch ? Monitor::seqBase(*watch) : 0;
    // The statements recorded are [watchFrom, watchFrom + watchCount). One
    // compare per statement decides whether to record: against that range,
    // and against all statements right after a recorded one, whose status
    // is taken when the program goes on, wherever it goes. Without a
    // capture the count is 0 and the compare never holds.
    const std::size_t watchFrom = watch ? std::min<std::size_t>(watch->from, statementCount) : 0;
    const std::size_t watchCount =
        watch ? std::min<std::size_t>(watch->to, statementCount) - watchFrom : 0;
    std::size_t checkFrom = watchFrom, checkCount = watchCount;
    StatementStatus* const spare = watched;

    // An S7-400 has ACCU 3 and 4 (kept in the CPU object: few instructions
    // touch them); its arithmetic instructions move them down after the
    // result, as dropAccus does.
    const bool four = cpu.cfg_.family == 400;
    const auto dropAccus = [&cpu](std::uint32_t& accu2) {
        accu2 = cpu.accu3_;
        cpu.accu3_ = cpu.accu4_;
    };
    Code viaParam{}; // the instruction of a ParamNumber with its timer or counter
    for (;;) {
        // The slot codes of an indirect instruction count as that
        // instruction: its status is recorded when the program goes on.
        if (static_cast<std::size_t>(pc) - checkFrom < checkCount) [[unlikely]] {
            Monitor::record(*watched, watchBase, s, a1, a2);
            if (static_cast<std::size_t>(pc) - watchFrom < watchCount) {
                watched = slots + pc;
                checkFrom = 0;
                checkCount = statementCount;
            } else {
                watched = spare;
                checkFrom = watchFrom;
                checkCount = watchCount;
            }
        }
        const Code* kp = &k0[pc];
        if (++n >= checkAt) [[unlikely]] {
            checkAt = n + 1024;
            std::int64_t charged = cpu.clock_.nowUs() - cycleStartUs +
                                   static_cast<std::int64_t>(n) * cpu.cfg_.instructionNs / 1000;
            if (charged > cpu.cfg_.cycleLimitUs) {
                faultMsg = "cycle time exceeded: the cycle was stopped after " +
                           std::to_string(charged / 1000) + " ms (limit " +
                           std::to_string(cpu.cfg_.cycleLimitUs / 1000) + " ms; endless loop?)";
                cause = StopCause::CycleTime;
                goto fault;
            }
        }
    dispatch:
        const Code& k = *kp;
        switch (k.op) {
#include "cpu/exec/addressing.inc"
#include "cpu/exec/arithmetic.inc"
#include "cpu/exec/bitlogic.inc"
#include "cpu/exec/blocks.inc"
#include "cpu/exec/conversion.inc"
#include "cpu/exec/datablocks.inc"
#include "cpu/exec/jumps.inc"
#include "cpu/exec/loadtransfer.inc"
#include "cpu/exec/real.inc"
#include "cpu/exec/selfcheck.inc"
#include "cpu/exec/timerscounters.inc"
#include "cpu/exec/wordlogic.inc"
        }
    }

fault : {
    executed = n;
    cpu.reg_ = Registers{s, a1, a2};
    if (watch)
        Monitor::record(*watched, watchBase, cpu.reg_);
    const Instruction* in = source[static_cast<size_t>(pc)];
    const auto [file, line] = prog.sourceLine(static_cast<int>(in->line));
    cpu.addDiagnostic({cpu.clock_.nowUs(), cause, file, line, in->text, faultMsg});
    cpu.changeMode(Mode::Stop, cause);
}
}

} // namespace softplc
