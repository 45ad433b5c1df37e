// Blocks named by symbols: the headers of all sources, numbers for their
// names, and the names in calls and accesses (blocknames.h).

#include "source/blocknames.h"

#include "source/symbols.h"
#include "text/sourcetext.h"

#include <cctype>

namespace softplc {

namespace {

// The kind of block a header word starts; empty when it starts none.
std::string headerKind(std::string_view word) {
    if (word == "ORGANIZATION_BLOCK")
        return "OB";
    if (word == "FUNCTION")
        return "FC";
    if (word == "FUNCTION_BLOCK")
        return "FB";
    if (word == "DATA_BLOCK")
        return "DB";
    if (word == "TYPE")
        return "UDT";
    return {};
}

bool isBlockKind(std::string_view k) {
    return k == "OB" || k == "FC" || k == "FB" || k == "DB" || k == "UDT" || k == "SFC" ||
           k == "SFB";
}

[[noreturn]] void failAt(int line, int column, std::string message) {
    throw DbSourceError{line, column, std::move(message)};
}

std::string quoted(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}

} // namespace

void BlockNames::collect(const std::vector<std::string_view>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view t = trimWhiteSpace(stripComment(lines[i]));
        if (t.empty() || !std::isalpha(static_cast<unsigned char>(t.front())))
            continue;
        const std::string word = leadingWord(t);
        const std::string kind = headerKind(word);
        if (kind.empty() || t.size() == word.size() || !isWhiteSpace(t[word.size()]))
            continue;
        const std::string_view rest = trimWhiteSpace(t.substr(word.size()));
        if (!rest.empty() && rest.front() == '"') {
            const size_t close = rest.find('"', 1);
            if (close == std::string_view::npos || close == 1)
                continue; // the block reader reports it
            named_.push_back({kind, std::string(rest.substr(1, close - 1)), static_cast<int>(i) + 1,
                              byteColumn(lines[i], rest)});
            continue;
        }
        if (upper(rest.substr(0, kind.size())) != kind)
            continue;
        std::uint64_t n = 0;
        std::string_view digits = trimWhiteSpace(rest.substr(kind.size()));
        size_t end = 0;
        while (end < digits.size() && std::isdigit(static_cast<unsigned char>(digits[end])))
            ++end;
        if (parseDecimal(digits.substr(0, end), 65535, n))
            taken_[kind].insert(static_cast<int>(n));
    }
}

void BlockNames::resolve(const SymbolTable* table) {
    table_ = table;
    // Organization blocks of the sources, numbered or named.
    int obs = static_cast<int>(taken_["OB"].size());
    std::set<std::string> obNames;
    for (const Header& h : named_)
        if (h.kind == "OB")
            obNames.insert(upper(h.name));
    obs += static_cast<int>(obNames.size());
    // The table's blocks keep their numbers: a free number is none of them.
    if (table)
        for (const Symbol& s : table->symbols())
            if (s.address.kind == OperandKind::None && isBlockKind(s.blockKind)) {
                taken_[s.blockKind].insert(static_cast<int>(s.address.offset));
                byName_.emplace(upper(s.name),
                                BlockRef{s.blockKind, static_cast<int>(s.address.offset)});
            }

    std::map<std::string, const Header*> first; // folded name -> first header
    for (const Header& h : named_) {
        const std::string key = upper(h.name);
        const Symbol* sym = table ? table->find(h.name) : nullptr;
        if (sym) {
            if (sym->address.kind != OperandKind::None || sym->blockKind != h.kind)
                failAt(h.line, h.column,
                       quoted(h.name) + " is " + sym->addressText(Mnemonics::German) +
                           " in the symbol table (" + sym->file + ":" + std::to_string(sym->line) +
                           "), not a" +
                           (h.kind == "OB" || h.kind == "FC" || h.kind == "FB" || h.kind == "UDT"
                                ? "n "
                                : " ") +
                           h.kind);
            if (h.kind == "OB" && sym->address.offset != 1 && sym->address.offset != 100)
                failAt(h.line, h.column,
                       "only OB 1 and OB 100 are supported, not OB " +
                           std::to_string(sym->address.offset) + " (" + quoted(h.name) + ")");
            continue;
        }
        auto [it, fresh] = first.emplace(key, &h);
        if (!fresh) {
            if (it->second->kind != h.kind)
                failAt(h.line, h.column,
                       quoted(h.name) + " names both " + it->second->kind + " (line " +
                           std::to_string(it->second->line) + ") and " + h.kind +
                           "; give each block its own name");
            continue; // the same block twice: the block reader names both places
        }
        BlockRef ref{h.kind, 0};
        if (h.kind == "OB") {
            if (obs != 1)
                failAt(h.line, h.column,
                       "ORGANIZATION_BLOCK " + quoted(h.name) +
                           " needs its number: the program has more than one organization "
                           "block, so write OB 1 or OB 100, or define " +
                           quoted(h.name) + " in the symbol table");
            ref.number = 1;
        } else {
            std::set<int>& taken = taken_[h.kind];
            int n = highest(h.kind);
            while (n >= lowest(h.kind) && taken.count(n))
                --n;
            if (n < lowest(h.kind))
                failAt(h.line, h.column,
                       "no free number left for " + h.kind + " " + quoted(h.name));
            taken.insert(n);
            ref.number = n;
        }
        given_.push_back({h.name, ref, h.line});
        byName_.emplace(key, ref);
    }
}

std::optional<BlockRef> BlockNames::find(std::string_view name) const {
    auto it = byName_.find(upper(name));
    if (it == byName_.end())
        return std::nullopt;
    return it->second;
}

bool BlockNames::substitute(std::string_view text, std::string& out) const {
    if (text.find('"') == std::string_view::npos)
        return false;
    out.clear();
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find('"', i);
        const size_t close = open == std::string_view::npos ? open : text.find('"', open + 1);
        if (close == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, open - i));
        if (auto ref = find(text.substr(open + 1, close - open - 1)))
            out += ref->text();
        else
            out.append(text.substr(open, close + 1 - open));
        i = close + 1;
    }
    return true;
}

} // namespace softplc
