// The variable table's rows: addresses and symbols resolved, values read
// from the CPU, modify jobs and force sets built from the rows.

#include "online/vartable.h"
#include "program/areatext.h"
#include "source/dboperand.h"
#include "text/sourcetext.h"

#include <algorithm>

namespace softplc {

namespace {

int widthOf(OperandKind k) {
    return k == OperandKind::Word ? 2 : k == OperandKind::Dword ? 4 : 1;
}

std::uint32_t toBcd3(int v) {
    v = std::clamp(v, 0, 999);
    return static_cast<std::uint32_t>((v / 100) << 8 | ((v / 10) % 10) << 4 | (v % 10));
}

// A data block address "DB1.DBW 2" or "DB1.Amount" (the part after "DB n."
// looked up in the program's blocks); checked against the loaded block.
void resolveDb(std::string_view text, const VarContext& ctx, VarTarget& t) {
    static const std::vector<DataBlock> none;
    const std::vector<DataBlock>& blocks = ctx.program ? ctx.program->dataBlocks : none;
    Operand o;
    std::string error;
    const std::size_t dot = text.find('.');
    const std::string member =
        upper(trimBlanks(text.substr(dot == std::string_view::npos ? 0 : dot + 1)));
    const bool symbolic = dot != std::string_view::npos &&
                          !(member.size() >= 3 && member.rfind("DB", 0) == 0 &&
                            std::string_view("XBWD").find(member[2]) != std::string_view::npos);
    if (!parseDbOperand(text, blocks, o, error) || !error.empty()) {
        t.error = error.empty() ? "'" + excerpt(text) + "' is not an address" : error;
        t.needsProgram = symbolic && !ctx.program;
        return;
    }
    if (o.area != Area::DataBlock || o.kind == OperandKind::DbRegister ||
        o.kind == OperandKind::Block) {
        t.error = "name the data block, such as DB 1.DBW 2";
        return;
    }
    if (ctx.program) {
        const DataBlock* db = ctx.program->findDataBlock(o.block);
        if (!db) {
            t.error = "DB " + std::to_string(o.block) + " is not in the loaded program";
            t.needsProgram = true;
            return;
        }
        if (o.offset + static_cast<std::uint32_t>(widthOf(o.kind)) > db->initial.size()) {
            t.error = "'" + std::string(text) + "' is outside DB " + std::to_string(o.block) +
                      " (" + std::to_string(db->initial.size()) + " bytes)";
            return;
        }
    }
    t.where = o;
}

} // namespace

const char* varFormatName(VarFormat f) {
    switch (f) {
    case VarFormat::Auto:
        return "";
    case VarFormat::Bool:
        return "BOOL";
    case VarFormat::Bin:
        return "BIN";
    case VarFormat::Hex:
        return "HEX";
    case VarFormat::Dec:
        return "DEC";
    case VarFormat::Char:
        return "CHAR";
    case VarFormat::Real:
        return "REAL";
    case VarFormat::S5Time:
        return "S5TIME";
    case VarFormat::Time:
        return "TIME";
    case VarFormat::Counter:
        return "COUNTER";
    }
    return "";
}

std::optional<VarFormat> varFormatFromName(std::string_view name) {
    const std::string u = upper(trimBlanks(name));
    for (int i = 0; i <= static_cast<int>(VarFormat::Counter); ++i)
        if (u == varFormatName(static_cast<VarFormat>(i)))
            return static_cast<VarFormat>(i);
    return std::nullopt;
}

std::vector<VarFormat> formatsFor(OperandKind kind) {
    using F = VarFormat;
    switch (kind) {
    case OperandKind::Bit:
        return {F::Bool, F::Bin};
    case OperandKind::Byte:
        return {F::Hex, F::Bin, F::Dec, F::Char};
    case OperandKind::Word:
        return {F::Hex, F::Bin, F::Dec, F::Char, F::S5Time, F::Counter};
    case OperandKind::Dword:
        return {F::Hex, F::Bin, F::Dec, F::Char, F::Real, F::Time};
    case OperandKind::Timer:
        return {F::S5Time, F::Hex, F::Bin};
    case OperandKind::Counter:
        return {F::Counter, F::Hex, F::Bin};
    default:
        return {F::Hex};
    }
}

std::string absoluteText(const Operand& o, Mnemonics set) {
    const bool en = set == Mnemonics::English;
    const std::string n = std::to_string(o.offset);
    if (o.kind == OperandKind::Timer)
        return "T " + n;
    if (o.kind == OperandKind::Counter)
        return (en ? "C " : "Z ") + n;
    const char* size = o.kind == OperandKind::Byte    ? "B"
                       : o.kind == OperandKind::Word  ? "W"
                       : o.kind == OperandKind::Dword ? "D"
                                                      : "";
    const std::string bit = o.kind == OperandKind::Bit ? "." + std::to_string(o.bit) : "";
    if (o.area == Area::DataBlock)
        return "DB" + std::to_string(o.block) + ".DB" + (*size ? size : "X") + " " + n + bit;
    const char* area = o.area == Area::Input    ? (en ? "I" : "E")
                       : o.area == Area::Output ? (en ? "Q" : "A")
                                                : "M";
    return std::string(area) + size + " " + n + bit;
}

VarTarget resolveRow(const VarRow& row, const VarContext& ctx) {
    VarTarget t;
    const std::string_view a = trimBlanks(row.address);
    if (a.empty()) {
        t.error = "no address";
        return t;
    }
    if (a.front() == '"') {
        const std::size_t close = a.find('"', 1);
        if (close == std::string_view::npos) {
            t.error = "a quote is not closed";
            return t;
        }
        const std::string_view name = a.substr(1, close - 1);
        const Symbol* sym = ctx.symbols ? ctx.symbols->find(name) : nullptr;
        if (!sym) {
            t.error = "unknown symbol \"" + excerpt(name) + "\"";
            t.needsProgram = true;
            return t;
        }
        const std::string_view rest = trimBlanks(a.substr(close + 1));
        if (!rest.empty()) {
            if (rest.front() != '.' || sym->blockKind != "DB") {
                t.error = "only a data block's symbol takes a member after a dot, such as "
                          "\"Recipe\".Amount";
                return t;
            }
            resolveDb("DB" + std::to_string(sym->address.offset) + std::string(rest), ctx, t);
            t.symbol = std::string(a);
        } else if (sym->address.kind == OperandKind::None) {
            t.error = "\"" + sym->name + "\" is " + sym->addressText(Mnemonics::German) +
                      ", not an address";
            return t;
        } else {
            t.where = sym->address;
            t.symbol = "\"" + sym->name + "\"";
            if (sym->peripheral) {
                t.error = "peripheral addresses are not shown; use the process image (E, A)";
                return t;
            }
        }
    } else if (const std::string u = upper(a);
               u.size() > 2 && (u.rfind("DB", 0) == 0 || u.rfind("DI", 0) == 0) &&
               std::string_view("XBWD").find(u[2]) != std::string_view::npos) {
        t.error = "name the data block, such as DB 1.DBW 2";
        return t;
    } else if (const std::string u = upper(a); u.size() > 2 && u.rfind("DB", 0) == 0 &&
                                               u[2] != 'X' && u[2] != 'B' && u[2] != 'W' &&
                                               u[2] != 'D') {
        resolveDb(a, ctx, t);
        if (t.ok() && u.find(".DB") == std::string::npos)
            t.symbol = std::string(a); // DB1.Amount
    } else {
        Symbol s;
        if (!parseSymbolAddress(a, s)) {
            t.error = "'" + excerpt(a) +
                      "' is not an address (such as E 0.3, MW 10, T 3, DB1.DBW 2, \"symbol\")";
            return t;
        }
        if (s.address.kind == OperandKind::None) {
            t.error = "'" + std::string(a) + "' is a block, not an address";
            return t;
        }
        if (s.peripheral) {
            t.error = "peripheral addresses are not shown; use the process image (E, A)";
            return t;
        }
        t.where = s.address;
    }
    if (!t.ok())
        return t;
    Operand& o = t.where;
    t.absolute = absoluteText(o, ctx.mnemonics);
    o.text = t.absolute;
    const int width = widthOf(o.kind);
    std::string range;
    if (o.kind == OperandKind::Timer && o.offset >= static_cast<std::uint32_t>(Cpu::Timers))
        range = "T 0 to T " + std::to_string(Cpu::Timers - 1);
    else if (o.kind == OperandKind::Counter &&
             o.offset >= static_cast<std::uint32_t>(Cpu::Counters))
        range = "counters 0 to " + std::to_string(Cpu::Counters - 1);
    else if ((o.area == Area::Input || o.area == Area::Output) &&
             o.offset + static_cast<std::uint32_t>(width) > Cpu::ImageBytes)
        range = "process image bytes 0 to " + std::to_string(Cpu::ImageBytes - 1);
    else if (o.area == Area::Marker &&
             o.offset + static_cast<std::uint32_t>(width) > Cpu::MarkerBytes)
        range = "marker bytes 0 to " + std::to_string(Cpu::MarkerBytes - 1);
    if (!range.empty()) {
        t.error = t.absolute + " does not exist (" + range + ")";
        return t;
    }
    const std::vector<VarFormat> fits = formatsFor(o.kind);
    t.format = row.format == VarFormat::Auto ? fits.front() : row.format;
    if (std::find(fits.begin(), fits.end(), t.format) == fits.end()) {
        std::string names;
        for (VarFormat f : fits)
            names += std::string(names.empty() ? "" : ", ") + varFormatName(f);
        t.error = std::string("format ") + varFormatName(t.format) + " does not fit " +
                  kindName(o.kind, "this address") + " (" + names + ")";
        return t;
    }
    // An absolute address shows its symbol, if the table has one.
    if (t.symbol.empty() && ctx.symbols && o.area != Area::DataBlock)
        for (const Symbol& s : ctx.symbols->symbols())
            if (!s.peripheral && s.address.kind == o.kind && s.address.area == o.area &&
                s.address.offset == o.offset && s.address.bit == o.bit) {
                t.symbol = "\"" + s.name + "\"";
                break;
            }
    return t;
}

bool readVar(Cpu& cpu, const Operand& o, std::uint32_t& raw, std::string* why) {
    auto fail = [&](std::string msg) {
        if (why)
            *why = std::move(msg);
        return false;
    };
    if (o.kind == OperandKind::Timer) {
        raw = static_cast<std::uint32_t>(cpu.timerBase(static_cast<int>(o.offset))) << 12 |
              toBcd3(cpu.timerValue(static_cast<int>(o.offset)));
        return true;
    }
    if (o.kind == OperandKind::Counter) {
        raw = toBcd3(cpu.counterValue(static_cast<int>(o.offset)));
        return true;
    }
    const std::uint8_t* base = nullptr;
    int size = 0;
    switch (o.area) {
    case Area::Input:
        base = cpu.processInputs();
        size = Cpu::ImageBytes;
        break;
    case Area::Output:
        base = cpu.processOutputs();
        size = Cpu::ImageBytes;
        break;
    case Area::Marker:
        base = cpu.markers();
        size = Cpu::MarkerBytes;
        break;
    case Area::DataBlock:
        base = cpu.dataBlock(o.block, &size);
        if (!base)
            return fail("DB " + std::to_string(o.block) + " is not loaded");
        break;
    default:
        return fail("'" + o.text + "' cannot be read");
    }
    const int width = widthOf(o.kind);
    if (static_cast<std::int64_t>(o.offset) + width > size)
        return fail("'" + o.text + "' is outside its area (" + std::to_string(size) + " bytes)");
    const std::uint8_t* p = base + o.offset;
    if (o.kind == OperandKind::Bit) {
        raw = (*p >> (o.bit & 7)) & 1u;
        return true;
    }
    raw = 0;
    for (int i = 0; i < width; ++i)
        raw = raw << 8 | p[i];
    return true;
}

std::vector<Cpu::ModifyJob> modifyJobs(const std::vector<VarRow>& rows, const VarContext& ctx,
                                       std::vector<std::string>& refused) {
    std::vector<Cpu::ModifyJob> jobs;
    for (const VarRow& r : rows) {
        if (trimBlanks(r.modify).empty())
            continue;
        const VarTarget t = resolveRow(r, ctx);
        const std::string name =
            t.absolute.empty() ? std::string(trimBlanks(r.address)) : t.absolute;
        if (!t.ok()) {
            refused.push_back(name + ": " + t.error);
            continue;
        }
        std::string why;
        const auto v = parseModifyValue(r.modify, t.where.kind, t.format, why);
        if (!v) {
            refused.push_back(name + ": " + why);
            continue;
        }
        jobs.push_back({t.where, *v});
    }
    return jobs;
}

std::vector<std::string> applyModify(Cpu& cpu, std::vector<Cpu::ModifyJob> jobs) {
    std::vector<std::string> refused;
    if (cpu.mode() != Mode::Stop) {
        cpu.queueModify(std::move(jobs));
        return refused;
    }
    // In STOP nothing is cycling: markers and data blocks are written at
    // once; inputs and outputs would only be overwritten at the next start.
    for (const Cpu::ModifyJob& j : jobs) {
        if (j.where.area == Area::Input || j.where.area == Area::Output) {
            refused.push_back(j.where.text + ": inputs and outputs are not modified in STOP "
                                             "(a start reads the inputs anew and clears the "
                                             "outputs)");
            continue;
        }
        if (std::string why; !cpu.writeValue(j.where, j.value, &why))
            refused.push_back(j.where.text + ": " + why);
    }
    return refused;
}

std::vector<std::string> modifyRows(Cpu& cpu, const std::vector<VarRow>& rows,
                                    const VarContext& ctx) {
    std::vector<std::string> refused;
    std::vector<Cpu::ModifyJob> jobs = modifyJobs(rows, ctx, refused);
    for (std::string& s : applyModify(cpu, std::move(jobs)))
        refused.push_back(std::move(s));
    return refused;
}

bool forcesFromRows(const std::vector<VarRow>& rows, const VarContext& ctx, Forces& out,
                    std::vector<std::string>& refused) {
    Forces f;
    bool any = false;
    const std::size_t before = refused.size();
    for (const VarRow& r : rows) {
        if (trimBlanks(r.modify).empty())
            continue;
        any = true;
        const VarTarget t = resolveRow(r, ctx);
        const std::string name =
            t.absolute.empty() ? std::string(trimBlanks(r.address)) : t.absolute;
        if (!t.ok()) {
            refused.push_back(name + ": " + t.error);
            continue;
        }
        if (t.where.area != Area::Input && t.where.area != Area::Output) {
            refused.push_back(name + ": only inputs and outputs can be forced");
            continue;
        }
        std::string why;
        const auto v = parseModifyValue(r.modify, t.where.kind, t.format, why);
        if (!v || !f.set(absoluteText(t.where, Mnemonics::German), *v, &why))
            refused.push_back(name + ": " + why);
    }
    if (!any)
        refused.push_back("no row has a value to force");
    if (refused.size() != before)
        return false;
    out = f;
    return true;
}

bool isForced(const Forces& f, const Operand& o) {
    if ((o.area != Area::Input && o.area != Area::Output) || o.kind == OperandKind::Timer ||
        o.kind == OperandKind::Counter)
        return false;
    const ForceImage& img = o.area == Area::Input ? f.inputs : f.outputs;
    if (o.kind == OperandKind::Bit)
        return o.offset < img.mask.size() && (img.mask[o.offset] >> (o.bit & 7) & 1);
    for (int i = 0; i < widthOf(o.kind); ++i)
        if (o.offset + static_cast<std::uint32_t>(i) < img.mask.size() && img.mask[o.offset + i])
            return true;
    return false;
}

} // namespace softplc
