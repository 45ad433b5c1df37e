// Operands: absolute addresses (E 0.0, MW 10, T 1, L 0.0, DB 1.DBW 2, ...),
// symbols ("Start", "Recipe".Amount), block variables (#name), status-word
// conditions, the self-checking operands (__ACCU, __STW) and indirect
// addresses (E [MD 10], MW [AR1, P#2.0]). Constants are in constants.cpp.
// A new address form goes into Parser::parseAddress.

#include "source/parser/parserimpl.h"

#include "program/pointers.h"
#include "source/callbind.h"
#include "source/dboperand.h"
#include "source/pointers.h"
#include "source/symbols.h"
#include "text/sourcetext.h"

#include <cctype>
#include <memory>
#include <span>

namespace softplc::parse {

namespace {

// A "quoted" operand is looked up in the symbol table (symbols.h); the
// instruction's operand kinds let a symbol of the wrong data type be named
// as such.

unsigned symbolAccess(const Stmt& s, Set set) {
    const auto& table = set == Set::English ? tables().en : tables().de;
    auto it = table.find(s.mnemonic);
    if (it == table.end())
        return 0;
    const unsigned bytes = AccessByte | AccessWord | AccessDword;
    switch (it->second->form) {
    case Form::BitLogic:
        return AccessBit | AccessTimer | AccessCounter;
    case Form::BitWrite:
        return AccessBit;
    case Form::SetReset:
        return AccessBit | AccessCounter | (it->second->op == Op::ResetBit ? AccessTimer : 0u);
    case Form::TimerStart:
        return AccessTimer;
    case Form::Enable:
    case Form::LoadBcd:
        return AccessTimer | AccessCounter;
    case Form::Counting:
        return AccessCounter;
    case Form::Load:
        return bytes | AccessTimer | AccessCounter;
    case Form::Transfer:
        return bytes;
    case Form::Assert:
        return AccessBit | bytes | AccessTimer | AccessCounter;
    default:
        return 0;
    }
}

Operand symbolOperand(const ParseOptions& opts, Set set, const Stmt& s, std::string_view t,
                      int column) {
    std::string why;
    const Mnemonics m = set == Set::English ? Mnemonics::English : Mnemonics::German;
    if (auto o = resolveSymbol(opts.symbols, t, s.mnemonic, symbolAccess(s, set), m, why))
        return *o;
    throw Failure{s.line, column, why};
}

} // namespace

Operand Parser::parseOperand(const Stmt& s, std::string_view text, int column, bool allowConst) {
    Operand o;
    std::string_view t = trimSpace(text);
    if (t.empty())
        fail(s.line, column, "'" + s.mnemonic + "' needs an operand");
    std::string u = upper(t);
    if (t.front() == '"') {
        if (auto db = symbolicDbAccess(s, t, column))
            return *db;
        return symbolOperand(opts_, set_, s, t, column);
    }
    if (t.front() == '#')
        return blockVariable(s, t, column);
    if (u.rfind("__ACCU", 0) == 0 || u.rfind("__STW", 0) == 0)
        return extendedOperand(s, t, u, column);
    // An indirect address (MW [AR1, P#2.0]); DB 1.Table[2, 3] is an element.
    if (const size_t open = t.find('['); open != std::string_view::npos && t.back() == ']' &&
                                         t.substr(0, open).find('.') == std::string_view::npos)
        return indirectOperand(s, t, open, column);
    if (allowConst && parseConstant(t, column, o, s.line))
        return o;
    if (auto v = bareBlockVariable(s, t, column))
        return *v;
    if (parseAddress(t, column, o, s.line))
        return o;
    fail(s.line, column,
         "'" + std::string(t) + "' is not a valid operand for '" + s.mnemonic + "'");
}

// #name: a variable of the block being decoded (callbind.h).
Operand Parser::blockVariable(const Stmt& s, std::string_view t, int column) {
    Operand o;
    std::string error;
    const auto fb = [this](int n) -> const BlockInterface* {
        const RawBlock* b = findRaw(BlockKind::FB, n);
        return b ? &b->iface : nullptr;
    };
    if (!cur_ || !resolveBlockVariable(cur_->iface, cur_->kind, t, o, error, fb))
        fail(s.line, column, cur_ ? error : "'" + std::string(t) + "' is not declared");
    return o;
}

// A variable of the block written without its '#' (pos_3, rec.Menge), as
// sources written by hand often have it: taken as #pos_3 when the name is
// a variable of the block and no address; a symbol of the same name makes
// it ambiguous, and the error names both.
std::optional<Operand> Parser::bareBlockVariable(const Stmt& s, std::string_view t, int column) {
    if (!cur_ || t.empty() || !isIdentStart(t.front()))
        return std::nullopt;
    size_t n = 0;
    while (n < t.size() && isIdentChar(t[n]))
        ++n;
    const std::string_view name = t.substr(0, n);
    if ((n < t.size() && t[n] != '.' && t[n] != '[') || !cur_->iface.find(name))
        return std::nullopt;
    Operand address;
    try {
        if (parseAddress(t, column, address, s.line))
            return std::nullopt; // an address such as MW10 stays one
    } catch (const Failure&) {
    }
    if (const Symbol* sym = opts_.symbols ? opts_.symbols->find(name) : nullptr)
        fail(s.line, column,
             "'" + std::string(name) + "' is both a variable of this block (#" + std::string(name) +
                 ") and the symbol \"" + sym->name + "\" (" +
                 sym->addressText(set_ == Set::English ? Mnemonics::English : Mnemonics::German) +
                 "); write #" + std::string(name) + " or \"" + sym->name + "\"");
    return blockVariable(s, "#" + std::string(t), column);
}

// __ACCU 1/2 and __STW bit, the operands of the self-checking instructions.
Operand Parser::extendedOperand(const Stmt& s, std::string_view t, const std::string& u,
                                int column) {
    Operand o;
    if (u.rfind("__ACCU", 0) == 0) {
        if (!opts_.extended)
            fail(s.line, column, "__ACCU needs the extended (self-checking) instructions");
        std::uint32_t n = parseCountInt(s, u.substr(6), 2);
        if (n < 1)
            fail(s.line, column, "expected __ACCU 1 or __ACCU 2");
        o.kind = OperandKind::Accu;
        o.offset = n;
        o.text = std::string(t);
        return o;
    }
    if (!opts_.extended)
        fail(s.line, column, "__STW needs the extended (self-checking) instructions");
    std::string b(trimSpace(std::string_view(u).substr(5)));
    static const std::pair<const char*, StwCond> names[] = {
        {"/FC", StwCond::Fc},  {"/ER", StwCond::Fc}, {"RLO", StwCond::Rlo}, {"VKE", StwCond::Rlo},
        {"STA", StwCond::Sta}, {"OR", StwCond::Or},  {"OS", StwCond::Os},   {"OV", StwCond::Ov},
        {"CC0", StwCond::Cc0}, {"A0", StwCond::Cc0}, {"CC1", StwCond::Cc1}, {"A1", StwCond::Cc1},
        {"BR", StwCond::Br},   {"BIE", StwCond::Br}};
    for (const auto& [name, cond] : names)
        if (b == name) {
            o.kind = OperandKind::Stw;
            o.value = static_cast<std::int32_t>(cond);
            o.text = std::string(t);
            return o;
        }
    fail(s.line, column,
         "expected a status bit after __STW: /FC, RLO, STA, OR, OS, OV, CC0, CC1 or BR");
}

// "Recipe".Amount: a data block named in the symbol table and a member of
// its declaration, read as DB n.Amount would be.
std::optional<Operand> Parser::symbolicDbAccess(const Stmt& s, std::string_view t, int column) {
    const size_t close = t.find('"', 1);
    if (close == std::string_view::npos || close + 1 >= t.size() || t[close + 1] != '.')
        return std::nullopt;
    const std::string_view name = t.substr(1, close - 1);
    const auto ref = names_.find(name);
    if (ref && ref->kind != "DB")
        fail(s.line, column,
             "\"" + std::string(name) + "\" is " + ref->text() +
                 ", not a data block; only a data block's symbol takes a member after the dot");
    const Symbol* sym = opts_.symbols ? opts_.symbols->find(name) : nullptr;
    if (!ref && !sym)
        fail(s.line, column,
             "unknown symbol \"" + std::string(name) + "\"" +
                 (opts_.symbols ? std::string()
                                : " (no symbol table is loaded; give one with --symbols=FILE)"));
    if (!ref)
        fail(s.line, column,
             "\"" + std::string(name) + "\" is " + sym->addressText(Mnemonics::German) +
                 ", not a data block; only a data block's symbol takes a member after the dot");
    const int number = ref->number;
    const std::string absolute = "DB" + std::to_string(number) + std::string(t.substr(close + 1));
    Operand out;
    std::string dbError;
    if (!parseDbOperand(absolute, dataBlocks_, out, dbError) || !dbError.empty())
        fail(s.line, column,
             dbError.empty() ? "expected a member of DB " + std::to_string(number) + " after \"" +
                                   std::string(name) + "\"."
                             : dbError);
    out.text = std::string(t);
    return out;
}

bool Parser::parseAddress(std::string_view t, int column, Operand& out, int line) {
    size_t n = 0;
    while (n < t.size() && std::isalpha(static_cast<unsigned char>(t[n])))
        ++n;
    if (n == 0)
        return false;
    std::string p = upper(t.substr(0, n));
    std::string_view rest = trimSpace(t.substr(n));
    out.text = std::string(t);
    if (!rest.empty() && rest.front() == '[')
        fail(line, column, "expected ']' at the end of the indirect address");
    if (std::string dbError; parseDbOperand(t, dataBlocks_, out, dbError)) {
        if (!dbError.empty())
            fail(line, column, dbError);
        return true;
    }
    if (p == "LB" || p == "LW" || p == "LD" ||
        (p == "L" && !rest.empty() && std::isdigit(static_cast<unsigned char>(rest.front())))) {
        // The L area of the running block, absolute.
        const size_t dot = rest.find('.');
        std::uint64_t num = 0, bit = 0;
        if (!parseDecimal(trimSpace(rest.substr(0, dot)), 65535, num))
            fail(line, column, "expected an address number from 0 to 65535 after '" + p + "'");
        if (p == "L" && (dot == std::string_view::npos ||
                         !parseDecimal(trimSpace(rest.substr(dot + 1)), 7, bit)))
            fail(line, column, "expected a bit address such as L 0.0 (bit 0 to 7)");
        if (p != "L" && dot != std::string_view::npos)
            fail(line, column, "'" + p + "' takes no bit number");
        out.area = Area::Local;
        out.kind = p == "L"    ? OperandKind::Bit
                   : p == "LB" ? OperandKind::Byte
                   : p == "LW" ? OperandKind::Word
                               : OperandKind::Dword;
        out.offset = static_cast<std::uint32_t>(num);
        out.bit = static_cast<std::uint8_t>(bit);
        return true;
    }
    const bool de = set_ != Set::English;
    if (parsePeripheral(p, rest, de, column, out, line))
        return true;
    struct Pre {
        const char* name;
        Area area;
        OperandKind kind;
    };
    static const Pre dePre[] = {
        {"E", Area::Input, OperandKind::Bit},    {"EB", Area::Input, OperandKind::Byte},
        {"EW", Area::Input, OperandKind::Word},  {"ED", Area::Input, OperandKind::Dword},
        {"A", Area::Output, OperandKind::Bit},   {"AB", Area::Output, OperandKind::Byte},
        {"AW", Area::Output, OperandKind::Word}, {"AD", Area::Output, OperandKind::Dword},
        {"M", Area::Marker, OperandKind::Bit},   {"MB", Area::Marker, OperandKind::Byte},
        {"MW", Area::Marker, OperandKind::Word}, {"MD", Area::Marker, OperandKind::Dword},
        {"T", Area::None, OperandKind::Timer},   {"Z", Area::None, OperandKind::Counter}};
    static const Pre enPre[] = {
        {"I", Area::Input, OperandKind::Bit},    {"IB", Area::Input, OperandKind::Byte},
        {"IW", Area::Input, OperandKind::Word},  {"ID", Area::Input, OperandKind::Dword},
        {"Q", Area::Output, OperandKind::Bit},   {"QB", Area::Output, OperandKind::Byte},
        {"QW", Area::Output, OperandKind::Word}, {"QD", Area::Output, OperandKind::Dword},
        {"M", Area::Marker, OperandKind::Bit},   {"MB", Area::Marker, OperandKind::Byte},
        {"MW", Area::Marker, OperandKind::Word}, {"MD", Area::Marker, OperandKind::Dword},
        {"T", Area::None, OperandKind::Timer},   {"C", Area::None, OperandKind::Counter}};
    const Pre* found = nullptr;
    for (const Pre& pr : de ? std::span<const Pre>(dePre) : std::span<const Pre>(enPre))
        if (p == pr.name)
            found = &pr;
    if (!found)
        return false;
    size_t dot = rest.find('.');
    std::uint64_t num = 0;
    if (!parseDecimal(trimSpace(rest.substr(0, dot)), 65535, num))
        fail(line, column, "expected an address number from 0 to 65535 after '" + p + "'");
    out.kind = found->kind;
    out.area = found->area;
    out.offset = static_cast<std::uint32_t>(num);
    if (found->kind == OperandKind::Bit) {
        std::uint64_t bit;
        if (dot == std::string_view::npos || !parseDecimal(trimSpace(rest.substr(dot + 1)), 7, bit))
            fail(line, column, "expected a bit address such as " + p + " 0.0 (bit 0 to 7)");
        out.bit = static_cast<std::uint8_t>(bit);
    } else if (dot != std::string_view::npos) {
        fail(line, column, "'" + p + "' takes no bit number");
    }
    return true;
}

// PEB/PEW/PED and PAB/PAW/PAD (English PIB/PIW/PID, PQB/PQW/PQD): direct
// access to the I/O, bytes, words and double words only.
bool Parser::parsePeripheral(const std::string& p, std::string_view rest, bool german, int column,
                             Operand& out, int line) {
    struct Periph {
        const char* de;
        const char* en;
        Area area;
        OperandKind kind;
    };
    static const Periph forms[] = {{"PEB", "PIB", Area::PeriphIn, OperandKind::Byte},
                                   {"PEW", "PIW", Area::PeriphIn, OperandKind::Word},
                                   {"PED", "PID", Area::PeriphIn, OperandKind::Dword},
                                   {"PAB", "PQB", Area::PeriphOut, OperandKind::Byte},
                                   {"PAW", "PQW", Area::PeriphOut, OperandKind::Word},
                                   {"PAD", "PQD", Area::PeriphOut, OperandKind::Dword}};
    for (const Periph& f : forms) {
        if (p != (german ? f.de : f.en))
            continue;
        std::uint64_t num = 0;
        if (!parseDecimal(rest, 65535, num))
            fail(line, column, "expected an address number from 0 to 65535 after '" + p + "'");
        out.area = f.area;
        out.kind = f.kind;
        out.offset = static_cast<std::uint32_t>(num);
        return true;
    }
    return false;
}

std::uint32_t Parser::parseCountInt(const Stmt& s, std::string_view text, std::uint32_t max) {
    std::uint64_t n;
    if (!parseDecimal(trimSpace(text), max, n))
        fail(s.line, s.operandColumn, "expected a number from 0 to " + std::to_string(max));
    return static_cast<std::uint32_t>(n);
}

// Status-word conditions as bit operands.
std::optional<StwCond> stwCondition(std::string_view t, Set set) {
    std::string u = upper(trimSpace(t));
    if (u == "OV")
        return StwCond::Ov;
    if (u == "OS")
        return StwCond::Os;
    if ((u == "BIE" && set != Set::English) || (u == "BR" && set != Set::German))
        return StwCond::Br;
    if (u == "==0")
        return StwCond::Zero;
    if (u == "<>0")
        return StwCond::NotZero;
    if (u == ">0")
        return StwCond::Pos;
    if (u == "<0")
        return StwCond::Neg;
    if (u == ">=0")
        return StwCond::PosZero;
    if (u == "<=0")
        return StwCond::NegZero;
    if (u == "UO")
        return StwCond::Unord;
    return std::nullopt;
}

// E [MD 10], MW [AR1, P#2.0], W [AR1, P#0.0], T [MW 2], FC [MW 4]: the
// pointer (or number) operand of the memory-indirect form is decoded like
// any operand and must be a double word (a word for T, Z and FC).
Operand Parser::indirectOperand(const Stmt& s, std::string_view t, size_t open, int column) {
    const std::string_view prefix = trimSpace(t.substr(0, open));
    const std::string_view inside = t.substr(open + 1, t.size() - open - 2);
    auto ref = std::make_shared<IndirectRef>();
    std::string pointerText, error;
    if (!ptr::parseIndirect(prefix, inside, set_ == Set::English, *ref, pointerText, error))
        fail(s.line, column,
             error.empty() ? "'" + std::string(prefix) + "' cannot be addressed indirectly"
                           : error);
    if (ref->via == IndirectRef::Via::Memory) {
        size_t lead = 0;
        while (lead < inside.size() && isSpace(inside[lead]))
            ++lead;
        const int pc = column + static_cast<int>(open + 1 + lead);
        Operand p = parseOperand(s, pointerText, pc, false);
        const bool number = ref->kind == OperandKind::Timer || ref->kind == OperandKind::Counter ||
                            ref->kind == OperandKind::Block;
        const Area a = p.area;
        if (p.ind || p.kind != (number ? OperandKind::Word : OperandKind::Dword) ||
            !(a == Area::Marker || a == Area::DbReg || a == Area::DiReg || a == Area::Local ||
              a == Area::Param || a == Area::Instance))
            fail(s.line, pc,
                 number ? "the number of an indirectly addressed timer, counter or FC is a word: "
                          "[MW 2], [DBW 0], [DIW 0], [LW 0] or a WORD variable"
                        : "the pointer of an indirect address is a double word: [MD 10], "
                          "[DBD 0], [DID 0], [LD 0] or a DWORD variable");
        ref->pointer = std::move(p);
    }
    Operand o;
    o.kind = ref->kind;
    o.area = ref->area;
    o.text = std::string(t);
    o.ind = std::move(ref);
    return o;
}

} // namespace softplc::parse
