// The check of a symbol table's row: name, address and data type (symfile.h).

#include "source/symbols/symfile.h"

#include "text/sourcetext.h"

namespace softplc::symfile {

namespace {

// The data types that fit an address, the first being the one taken when
// a table gives none.
std::vector<std::string_view> typesFor(const Symbol& s) {
    switch (s.address.kind) {
    case OperandKind::Bit:
        return {"BOOL"};
    case OperandKind::Byte:
        return {"BYTE", "CHAR"};
    case OperandKind::Word:
        return {"WORD", "INT", "S5TIME", "DATE"};
    case OperandKind::Dword:
        return {"DWORD", "DINT", "REAL", "TIME", "TIME_OF_DAY", "TOD"};
    case OperandKind::Timer:
        return {"TIMER"};
    case OperandKind::Counter:
        return {"COUNTER"};
    default:
        return {};
    }
}

} // namespace

void Reader::add(int line, std::string_view name, std::string_view address, std::string_view type,
                 std::string_view comment) {
    Symbol s;
    s.name = std::string(trimSpace(name));
    s.file = file_;
    s.line = line;
    s.comment = std::string(trimSpace(comment));
    if (s.name.empty())
        throw Failed{line, "no symbol name"};
    if (s.name.find('"') != std::string::npos ||
        std::any_of(s.name.begin(), s.name.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        throw Failed{line, "symbol \"" + excerpt(s.name) +
                               "\": a name cannot hold '\"' or control "
                               "characters"};
    if (charCount(s.name) > 24)
        throw Failed{line, "symbol \"" + excerpt(s.name) + "\" is longer than 24 characters"};
    const std::string_view addr = trimSpace(address);
    if (addr.empty())
        throw Failed{line, "symbol \"" + excerpt(s.name) + "\" has no address"};
    if (!parseSymbolAddress(addr, s))
        throw Failed{line, "symbol \"" + excerpt(s.name) + "\": '" + excerpt(addr) +
                               "' is not an address (such as E 0.0, I 0.0, MW 10, T 1, "
                               "Z 1)"};
    s.type = upper(trimSpace(type));
    if (s.address.kind != OperandKind::None) {
        const auto fits = typesFor(s);
        if (s.type.empty())
            s.type = std::string(fits.front());
        else if (std::find(fits.begin(), fits.end(), s.type) == fits.end())
            throw Failed{line, "symbol \"" + excerpt(s.name) + "\": data type " + excerpt(s.type) +
                                   " does not fit the address " + s.addressText(Mnemonics::German)};
    }
    const std::string key = fold(s.name);
    if (const Symbol* other = existing_.find(s.name))
        throw Failed{line, "symbol \"" + excerpt(s.name) + "\" is defined twice (first at " +
                               other->file + ":" + std::to_string(other->line) + ")"};
    auto [it, fresh] = seen_.emplace(key, line);
    if (!fresh)
        throw Failed{line, "symbol \"" + excerpt(s.name) + "\" is defined twice (first at line " +
                               std::to_string(it->second) + ")"};
    rows_.push_back(std::move(s));
}

} // namespace softplc::symfile
