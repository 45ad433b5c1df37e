// Second pass: one statement into one Instruction. Parser::decode picks the
// instruction family by the mnemonic's Form (parserimpl.h) and the family's
// function checks the operand and chooses the exact op (memory bit, timer,
// counter, constant, ...), so the CPU needs no further decoding. Calls are
// in calls.cpp, operands in operands.cpp.

#include "source/parser/parserimpl.h"

#include "program/pointers.h"
#include "source/dboperand.h"
#include "source/pointers.h"
#include "text/sourcetext.h"

#include <algorithm>

namespace softplc::parse {

namespace {

// Fails unless the statement has no operand.
void noOperand(const Stmt& s) {
    if (!s.operand.empty())
        fail(s.line, s.operandColumn, "'" + s.mnemonic + "' takes no operand");
}

// Index of the comma between the two operands of __ASSERT (outside
// character constants and B#(..) lists); npos when there is none.
size_t assertComma(std::string_view o) {
    bool quote = false;
    for (size_t i = 0; i < o.size(); ++i) {
        if (o[i] == '\'')
            quote = !quote;
        else if (o[i] == ',' && !quote && o.compare(0, 2, "B#") != 0) {
            return i;
        } else if (o[i] == ',' && !quote) {
            // B#(1,2): skip the parenthesised list.
            size_t close = o.find(')');
            if (close == std::string::npos || close < i)
                return i;
            i = close;
        }
    }
    return std::string::npos;
}

} // namespace

Instruction Parser::decodeChecked(const Stmt& written, const Mn& m) {
    // CALL "Mode", "Mode_DB", UC "Motor", AUF "Positions": blocks named by
    // symbols are decoded as their kind and number.
    const Stmt* named = &written;
    Stmt renamed;
    if ((m.form == Form::Call || m.form == Form::CallFc || m.form == Form::OpenDb) &&
        written.operand.find('"') != std::string_view::npos) {
        const std::string_view o = written.operand;
        for (size_t open = o.find('"'); open != std::string_view::npos;) {
            const size_t close = o.find('"', open + 1);
            if (close == std::string_view::npos)
                break;
            if (!names_.find(o.substr(open + 1, close - open - 1)))
                fail(written.line, written.operandColumn + static_cast<int>(open),
                     "unknown block " + std::string(o.substr(open, close + 1 - open)) +
                         ": no block of the sources has that name and the symbol table defines "
                         "no block of that name");
            open = o.find('"', close + 1);
        }
        names_.substitute(o, rewritten_.emplace_back());
        renamed = written;
        renamed.operand = rewritten_.back();
        named = &renamed;
    }
    const Stmt& s = *named;
    try {
        return decode(s, m);
    } catch (const Failure&) {
        if (s.call >= 0)
            throw;
        if (auto col = trailingTextColumn(s, m))
            fail(s.line, *col, "unexpected text after the operand");
        throw;
    }
}

Instruction Parser::decode(const Stmt& s, const Mn& m) {
    Instruction in;
    in.op = m.op;
    in.aux = m.aux;
    in.line = static_cast<std::uint32_t>(s.line);
    in.column = static_cast<std::uint32_t>(s.column);
    in.text = s.text;
    if (m.extended && !opts_.extended)
        fail(s.line, s.column,
             "'" + s.mnemonic +
                 "' is an extended (self-checking) instruction; enable them to use it");

    if ((m.op == Op::Ent || m.op == Op::Leave) && !opts_.fourAccumulators)
        fail(s.line, s.column,
             "'" + s.mnemonic +
                 "' exists only on CPUs with four accumulators (S7-400); this simulated "
                 "CPU has two (ACCU 1 and ACCU 2): choose the S7-400 family (--cpu=400)");
    switch (m.form) {
    case Form::None:
    case Form::Open:
    case Form::Close:
        noOperand(s);
        break;
    case Form::BitLogic:
        decodeBitLogic(s, m, in);
        break;
    case Form::BitWrite:
        in.opd = parseOperand(s, s.operand, s.operandColumn, false);
        needBit(s, in.opd);
        break;
    case Form::SetReset:
        decodeSetReset(s, m, in);
        break;
    case Form::TimerStart:
    case Form::Enable:
    case Form::Counting:
    case Form::LoadBcd:
        decodeTimerCounter(s, m, in);
        break;
    case Form::Load:
        decodeLoad(s, in);
        break;
    case Form::Transfer:
        decodeTransfer(s, in);
        break;
    case Form::Byte:
    case Form::AddConst:
    case Form::WordLogic:
    case Form::DwordLogic:
    case Form::Shift16:
    case Form::Shift32:
    case Form::NopArg:
        decodeAccumulator(s, m, in);
        break;
    case Form::Jump:
    case Form::JumpList:
        decodeJump(s, in);
        break;
    case Form::Call:
    case Form::CallFc:
        return decodeCall(s, m, std::move(in));
    case Form::Assert:
    case Form::Sleep:
        decodeSelfCheck(s, m, in);
        break;
    case Form::OpenDb:
        decodeOpenDb(s, in);
        break;
    case Form::ArReg:
        decodeAddressRegister(s, m, in);
        break;
    }
    if (in.opd.ind || in.rhs.ind)
        finishIndirect(s, in);
    return in;
}

// An operand followed by a stray word ("U E 0.0 blah", a comment without
// its //) is reported at the word: the statement is decoded again with the
// operand cut at each of its first few gaps (outside character constants),
// and the first cut that decodes names the column of what follows it. A gap
// before '(' or ',' is part of the operand (block parameters, B#( 1, 2)).
// Only failing statements come here, and at most MaxGaps cuts are tried.
std::optional<int> Parser::trailingTextColumn(const Stmt& s, const Mn& m) {
    constexpr int MaxGaps = 8;
    const std::string_view o = s.operand; // trimmed
    Stmt cut;
    cut.line = s.line;
    cut.column = s.column;
    cut.operandColumn = s.operandColumn;
    cut.mnemonic = s.mnemonic;
    int gaps = 0;
    bool quote = false;
    for (size_t i = 0; i < o.size() && gaps < MaxGaps; ++i) {
        if (o[i] == '\'') {
            quote = !quote;
            continue;
        }
        if (quote || !isSpace(o[i]))
            continue;
        size_t next = i;
        while (next < o.size() && isSpace(o[next]))
            ++next;
        ++gaps;
        if (next < o.size() && o[next] != '(' && o[next] != ',') {
            cut.operand = o.substr(0, i);
            try {
                decode(cut, m);
                // Operand text is ASCII (checked while reading), so bytes are columns.
                return s.operandColumn + static_cast<int>(next);
            } catch (const Failure&) {
            }
        }
        i = next - 1;
    }
    return std::nullopt;
}

void Parser::needBit(const Stmt& s, const Operand& o) const {
    if (o.kind != OperandKind::Bit)
        fail(s.line, s.operandColumn,
             "'" + s.mnemonic + "' needs a bit address such as " +
                 std::string(set_ == Set::English ? "I 0.0" : "E 0.0"));
}

// U, UN, O, ON, X, XN: a memory bit, a timer, a counter or a status-word
// condition; O alone.
void Parser::decodeBitLogic(const Stmt& s, const Mn& m, Instruction& in) {
    if (s.operand.empty()) {
        if (m.op != Op::O)
            fail(s.line, s.operandColumn, "'" + s.mnemonic + "' needs an operand");
        in.op = Op::OrAlone;
        return;
    }
    if (auto c = stwCondition(s.operand, set_)) {
        in.op = Op::LogicStw;
        in.opd.kind = OperandKind::Stw;
        in.opd.value = static_cast<std::int32_t>(*c);
        in.opd.text = s.operand;
        return;
    }
    in.opd = parseOperand(s, s.operand, s.operandColumn, false);
    if (in.opd.kind == OperandKind::Timer)
        in.op = Op::LogicTimer;
    else if (in.opd.kind == OperandKind::Counter)
        in.op = Op::LogicCounter;
    else
        needBit(s, in.opd);
}

// S and R: a memory bit or a counter; R also a timer.
void Parser::decodeSetReset(const Stmt& s, const Mn& m, Instruction& in) {
    in.opd = parseOperand(s, s.operand, s.operandColumn, false);
    if (in.opd.kind == OperandKind::Counter)
        in.op = m.op == Op::SetBit ? Op::CounterSet : Op::CounterReset;
    else if (in.opd.kind == OperandKind::Timer && m.op == Op::ResetBit)
        in.op = Op::TimerReset;
    else if (in.opd.kind == OperandKind::Timer)
        fail(s.line, s.column,
             "a timer is started with SI, SV, SE, SS or SA (SP, SE, SD, SS, SF), not with S");
    else
        needBit(s, in.opd);
}

// Timer starts, FR, counting up and down, LC.
void Parser::decodeTimerCounter(const Stmt& s, const Mn& m, Instruction& in) {
    const int oc = s.operandColumn;
    in.opd = parseOperand(s, s.operand, oc, false);
    const OperandKind k = in.opd.kind;
    switch (m.form) {
    case Form::TimerStart:
        if (k != OperandKind::Timer)
            fail(s.line, oc, "'" + s.mnemonic + "' needs a timer such as T 1");
        break;
    case Form::Enable:
        if (k == OperandKind::Counter)
            in.op = Op::CounterEnable;
        else if (k != OperandKind::Timer)
            fail(s.line, oc, "'FR' needs a timer or a counter");
        break;
    case Form::Counting:
        if (k != OperandKind::Counter)
            fail(s.line, oc,
                 "'" + s.mnemonic + "' needs a counter such as " +
                     std::string(set_ == Set::English ? "C 1" : "Z 1"));
        break;
    default: // LoadBcd
        if (k == OperandKind::Timer)
            in.op = Op::LoadTimerBcd;
        else if (k == OperandKind::Counter)
            in.op = Op::LoadCounterBcd;
        else
            fail(s.line, oc, "'LC' needs a timer or a counter");
        break;
    }
}

// L: a constant, a byte, word or double word, a timer or counter value,
// STW or a data block register.
void Parser::decodeLoad(const Stmt& s, Instruction& in) {
    if (upper(s.operand) == "STW") {
        in.op = Op::LoadStw;
        in.opd.text = s.operand;
        return;
    }
    in.opd = parseOperand(s, s.operand, s.operandColumn, true);
    if (in.opd.area == Area::PeriphOut)
        fail(s.line, s.operandColumn,
             "'" + in.opd.text + "' is a peripheral output: it can only be written with 'T'");
    switch (in.opd.kind) {
    case OperandKind::Const:
        // A 16-bit constant (an INT such as -1, W#16#.., C#.., S5T#..)
        // goes into ACCU 1-L; ACCU 1-H is 0 as after every load.
        if (in.opd.width <= 2)
            in.opd.value &= 0xFFFF;
        in.op = Op::LoadConst;
        break;
    case OperandKind::RealConst:
        in.op = Op::LoadConst;
        break;
    case OperandKind::Byte:
        in.op = Op::LoadByte;
        break;
    case OperandKind::Word:
        in.op = Op::LoadWord;
        break;
    case OperandKind::Dword:
        in.op = Op::LoadDword;
        break;
    case OperandKind::Timer:
        in.op = Op::LoadTimer;
        break;
    case OperandKind::Counter:
        in.op = Op::LoadCounter;
        break;
    case OperandKind::DbRegister:
        in.op = Op::LoadDbReg;
        in.aux = static_cast<std::uint8_t>(in.opd.value);
        break;
    default:
        fail(s.line, s.operandColumn,
             in.opd.kind == OperandKind::Bit
                 ? "'L' loads a byte, word, double word, timer, counter or constant, not a bit"
                 : "'L' loads a byte, word, double word, timer, counter or constant");
    }
}

// T: to a byte, word or double word, or to STW.
void Parser::decodeTransfer(const Stmt& s, Instruction& in) {
    if (upper(s.operand) == "STW") {
        in.op = Op::TransferStw;
        in.opd.text = s.operand;
        return;
    }
    in.opd = parseOperand(s, s.operand, s.operandColumn, false);
    if (in.opd.area == Area::PeriphIn)
        fail(s.line, s.operandColumn,
             "'" + in.opd.text + "' is a peripheral input: it can only be read with 'L'");
    if (in.opd.kind == OperandKind::Byte)
        in.op = Op::TransferByte;
    else if (in.opd.kind == OperandKind::Word)
        in.op = Op::TransferWord;
    else if (in.opd.kind == OperandKind::Dword)
        in.op = Op::TransferDword;
    else
        fail(s.line, s.operandColumn, "'T' transfers to a byte, word or double word");
}

// Accumulator instructions with a constant or a count: INC, DEC, +, word
// logic, shifts and rotates, NOP, BLD.
void Parser::decodeAccumulator(const Stmt& s, const Mn& m, Instruction& in) {
    const int oc = s.operandColumn;
    switch (m.form) {
    case Form::Byte:
        in.opd.kind = OperandKind::Const;
        in.opd.value = static_cast<std::int32_t>(parseCountInt(s, s.operand, 255));
        break;
    case Form::AddConst: {
        in.opd = parseOperand(s, s.operand, oc, true);
        if (in.opd.kind != OperandKind::Const)
            fail(s.line, oc, "'+' needs a whole-number constant");
        std::string u = upper(s.operand);
        in.op = (u.rfind("L#", 0) == 0 || in.opd.width == 4) ? Op::AddConstD : Op::AddConstI;
        break;
    }
    case Form::WordLogic:
    case Form::DwordLogic:
        if (!s.operand.empty()) {
            in.opd = parseOperand(s, s.operand, oc, true);
            if (in.opd.kind != OperandKind::Const)
                fail(s.line, oc, "'" + s.mnemonic + "' takes a constant or no operand");
            if (m.form == Form::WordLogic && (static_cast<std::uint32_t>(in.opd.value) > 0xFFFF))
                fail(s.line, oc, "'" + s.mnemonic + "' takes a 16-bit constant such as W#16#00FF");
            in.aux = 1;
        }
        break;
    case Form::Shift16:
    case Form::Shift32:
        if (s.operand.empty())
            in.opd.value = -1;
        else
            in.opd.value = static_cast<std::int32_t>(
                parseCountInt(s, s.operand, m.form == Form::Shift16 ? 15 : 32));
        break;
    default: // NopArg
        if (s.mnemonic == "NOP")
            parseCountInt(s, s.operand, 1);
        else
            parseCountInt(s, s.operand, 255);
        break;
    }
}

// Jumps and SPL/JL: a label.
void Parser::decodeJump(const Stmt& s, Instruction& in) {
    std::string_view lab = trimSpace(s.operand);
    if (lab.empty() || !isIdentStart(lab.front()) ||
        !std::all_of(lab.begin(), lab.end(), [](char c) { return isIdentChar(c); }))
        fail(s.line, s.operandColumn, "'" + s.mnemonic + "' needs a jump label");
    in.label = upper(lab);
}

// The self-checking instructions: __ASSERT.. a, b and __SLEEP ms.
void Parser::decodeSelfCheck(const Stmt& s, const Mn& m, Instruction& in) {
    const int oc = s.operandColumn;
    if (m.form == Form::Sleep) {
        Operand o = parseOperand(s, s.operand, oc, true);
        if (o.kind != OperandKind::Const || o.value < 0)
            fail(s.line, oc, "'__SLEEP' needs a time in milliseconds, such as 100 or T#1S");
        in.opd = o;
        return;
    }
    const size_t comma = assertComma(s.operand);
    if (comma == std::string::npos)
        fail(s.line, oc, "'" + s.mnemonic + "' needs two operands separated by a comma");
    in.opd = parseOperand(s, std::string_view(s.operand).substr(0, comma), oc, true);
    std::string_view r = std::string_view(s.operand).substr(comma + 1);
    size_t lead = 0;
    while (lead < r.size() && isSpace(r[lead]))
        ++lead;
    in.rhs = parseOperand(s, r, oc + static_cast<int>(comma + 1 + lead), true);
}

// AUF/OPN DB n or DI n.
void Parser::decodeOpenDb(const Stmt& s, Instruction& in) {
    std::string error;
    if (const std::string_view t = trimSpace(s.operand); !t.empty() && t.front() == '#') {
        // AUF #db: the data block a BLOCK_DB parameter names.
        Operand v = blockVariable(s, t, s.operandColumn);
        const BlockVar* var = cur_->iface.find(trimSpace(t.substr(1)));
        if (!var || var->type != DbType::BlockDb)
            fail(s.line, s.operandColumn,
                 "'" + std::string(t) + "' is no BLOCK_DB parameter; open a data block with " +
                     s.mnemonic + " DB n or " + s.mnemonic + " #param (BLOCK_DB)");
        auto ref = std::make_shared<IndirectRef>();
        ref->kind = OperandKind::Block;
        ref->area = Area::DbReg;
        ref->pointer = std::move(v);
        in.opd.kind = OperandKind::Block;
        in.opd.area = Area::DbReg;
        in.opd.text = std::string(t);
        in.opd.ind = std::move(ref);
        in.op = Op::OpenDb;
        return;
    }
    if (!parseDbOpenOperand(s.operand, in.opd, error))
        fail(s.line, s.operandColumn,
             "'" + s.mnemonic + "' needs a data block such as DB 1 or DI 1");
    if (!error.empty())
        fail(s.line, s.operandColumn, error);
    in.op = in.opd.area == Area::DiReg ? Op::OpenDi : Op::OpenDb;
}

// LAR1/LAR2 [operand], TAR1/TAR2 [operand], +AR1/+AR2 [P#offset].
void Parser::decodeAddressRegister(const Stmt& s, const Mn& m, Instruction& in) {
    const int oc = s.operandColumn;
    const std::string u = upper(trimSpace(s.operand));
    if (u.empty())
        return; // ACCU 1 (ACCU 1-L for +AR1/+AR2)
    in.opd.text = std::string(trimSpace(s.operand));
    if (m.op == Op::ArAdd) {
        std::uint32_t p = 0;
        std::string error;
        if (u.rfind("P#", 0) != 0 || !ptr::parsePointer(u.substr(2), false, p, error) ||
            (p & ptr::CrossArea) != 0 || p > 4095 * 8 + 7)
            fail(s.line, oc,
                 "'" + s.mnemonic +
                     "' takes no operand (it adds ACCU 1-L) or an offset from "
                     "P#0.0 to P#4095.7");
        in.opd.kind = OperandKind::Const;
        in.opd.value = static_cast<std::int32_t>(p);
        return;
    }
    if (u == "AR1" || u == "AR2") {
        if (m.aux != 1 || u != "AR2")
            fail(s.line, oc,
                 m.op == Op::ArLoad ? "the register form is LAR1 AR2 (AR1 := AR2)"
                                    : "the register form is TAR1 AR2 (AR2 := AR1)");
        in.opd.kind = OperandKind::Accu;
        in.opd.offset = 2;
        return;
    }
    if (u.rfind("P#", 0) == 0) {
        if (m.op != Op::ArLoad)
            fail(s.line, oc, "'" + s.mnemonic + "' transfers to a double word, not a constant");
        in.opd = parseOperand(s, s.operand, oc, true);
        return;
    }
    in.opd = parseOperand(s, s.operand, oc, false);
    const Area a = in.opd.area;
    if (in.opd.ind || in.opd.kind != OperandKind::Dword ||
        !(a == Area::Marker || a == Area::DataBlock || a == Area::DbReg || a == Area::DiReg ||
          a == Area::Local || a == Area::Param || a == Area::Instance))
        fail(s.line, oc,
             "'" + s.mnemonic +
                 "' needs a double word holding a pointer: MD, DBD, DID, LD or a "
                 "DWORD variable" +
                 (m.op == Op::ArLoad ? ", a P# pointer or AR2" : ""));
}

// Indirect operands keep the instruction's own op; the CPU picks the
// indirect execution when it loads the program. __ASSERT reads fixed
// addresses only.
void Parser::finishIndirect(const Stmt& s, Instruction& in) {
    if (in.op == Op::Assert)
        fail(s.line, s.operandColumn,
             "__ASSERT takes no indirect addresses; load the value and assert __ACCU 1");
}

} // namespace softplc::parse
