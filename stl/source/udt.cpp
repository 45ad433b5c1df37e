// User-defined types: finding their sources, reading them on first use
// (udt.h).

#include "source/udt.h"

#include "source/decltext.h"
#include "source/typereader.h"
#include "text/sourcetext.h"

#include <cctype>

namespace softplc {

std::optional<int> UdtTable::number(std::string_view name, std::string& error) const {
    name = trimWhiteSpace(name);
    if (!name.empty() && name.front() == '"') {
        const std::string_view bare =
            name.size() >= 2 && name.back() == '"' ? name.substr(1, name.size() - 2) : name;
        const auto ref = names ? names->find(bare) : std::nullopt;
        if (ref && ref->kind == "UDT")
            return ref->number;
        error =
            ref ? "\"" + std::string(bare) + "\" is " + ref->text() + ", not a user-defined type"
                : "unknown data type " + std::string(name) +
                      ": no TYPE of that name in the sources and no UDT of that name in "
                      "the symbol table";
        return std::nullopt;
    }
    std::uint64_t n = 0;
    if (upper(name.substr(0, 3)) != "UDT" ||
        !parseDecimal(trimWhiteSpace(name.substr(3)), 65535, n)) {
        error = "expected UDT <number> (0 to 65535)";
        return std::nullopt;
    }
    return static_cast<int>(n);
}

void UdtTable::collect(const std::vector<std::string_view>& lines) {
    lines_ = &lines;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view code = stripComment(lines[i]);
        const std::string_view t = trimWhiteSpace(code);
        if (leadingWord(t) != "TYPE" || t.size() == 4 || !isWhiteSpace(t[4]))
            continue;
        // TYPE UDT n or TYPE "Name"; a variable named TYPE is no type.
        const std::string_view name = trimWhiteSpace(t.substr(4));
        if (upper(name.substr(0, 3)) != "UDT" && name.front() != '"')
            continue;
        std::string error;
        const auto n = number(name, error);
        if (!n)
            DeclText::failLine(static_cast<int>(i) + 1, byteColumn(lines[i], name), error);
        size_t end = i + 1;
        while (end < lines.size() && leadingWord(stripComment(lines[end])) != "END_TYPE")
            ++end;
        if (end >= lines.size())
            DeclText::failLine(static_cast<int>(lines.size()), 1,
                               "expected END_TYPE before the end of the file");
        const std::string_view e = trimWhiteSpace(stripComment(lines[end]));
        if (!trimWhiteSpace(e.substr(8)).empty())
            DeclText::failLine(static_cast<int>(end) + 1, byteColumn(lines[end], e) + 8,
                               "unexpected text after END_TYPE");
        auto [it, fresh] = types_.emplace(*n, Source{i, end, Source::State::Unread, {}});
        if (!fresh)
            DeclText::failLine(static_cast<int>(i) + 1, byteColumn(lines[i], t),
                               "UDT " + std::to_string(*n) + " is defined twice (first at " +
                                   (place ? place(static_cast<int>(it->second.first) + 1)
                                          : "line " + std::to_string(it->second.first + 1)) +
                                   ")");
        byLine_[i] = *n;
        i = end;
    }
}

std::optional<std::size_t> UdtTable::typeSource(std::size_t index) {
    auto it = byLine_.find(index);
    if (it == byLine_.end())
        return std::nullopt;
    Source& s = types_.at(it->second);
    read(it->second, s, static_cast<int>(index) + 1, 1);
    return s.end;
}

DbVar UdtTable::layout(std::string_view name, int line, int column) {
    std::string error;
    const auto n = number(name, error);
    if (!n)
        DeclText::failLine(line, column, error);
    auto it = types_.find(*n);
    if (it == types_.end())
        DeclText::failLine(line, column,
                           "UDT " + std::to_string(*n) +
                               " is not in this program; declare it with TYPE UDT " +
                               std::to_string(*n) + " ... END_TYPE");
    return read(*n, it->second, line, column);
}

// TYPE UDT n, block properties, STRUCT ... END_STRUCT, END_TYPE.
const DbVar& UdtTable::read(int number, Source& s, int line, int column) {
    if (s.state == Source::State::Read)
        return s.layout;
    if (s.state == Source::State::Reading)
        DeclText::failLine(line, column, "UDT " + std::to_string(number) + " contains itself");
    s.state = Source::State::Reading;
    const std::vector<std::string_view>& lines = *lines_;
    size_t structLine = s.first + 1;
    for (; structLine < s.end; ++structLine) {
        const std::string w = leadingWord(stripComment(lines[structLine]));
        const std::string_view t = trimWhiteSpace(stripComment(lines[structLine]));
        if (w == "STRUCT")
            break;
        if (t.empty() || t.front() == '{' || w == "TITLE" || w == "VERSION" || w == "AUTHOR" ||
            w == "FAMILY" || w == "NAME")
            continue;
        DeclText::failLine(static_cast<int>(structLine) + 1, byteColumn(lines[structLine], t),
                           "expected STRUCT or a block property, found '" +
                               std::string(t.substr(0, 20)) + "'");
    }
    if (structLine >= s.end)
        DeclText::failLine(static_cast<int>(s.end) + 1, 1, "expected STRUCT before END_TYPE");
    const std::string_view sl = stripComment(lines[structLine]);
    DeclText t(lines, structLine, s.end, sl.find_first_not_of(" \t"), "END_TYPE");
    t.expect("STRUCT", "STRUCT");
    TypeContext ctx;
    ctx.owner = "UDT " + std::to_string(number);
    ctx.udt = [this](std::string_view name, int l, int c) { return layout(name, l, c); };
    DbVar v;
    v.type = DbType::Struct;
    readStructBody(t, v, ctx);
    t.accept(";");
    if (!t.atEnd())
        t.failAt(t.pos(), "expected END_TYPE after END_STRUCT, found " + t.found());
    v.udt = number;
    // The initial values are checked here, once, for every variable of the type.
    std::vector<std::uint8_t> scratch(v.sizeBits / 8 + 8);
    ValueWriter(scratch, constant_).declared(v, 0);
    s.layout = std::move(v);
    s.state = Source::State::Read;
    return s.layout;
}

} // namespace softplc
