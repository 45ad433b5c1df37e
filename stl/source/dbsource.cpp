// DATA_BLOCK sources: the declaration, its layout, the initial values of
// the declaration and the actual values after BEGIN (dbsource.h).

#include "source/dbsource.h"

#include "source/dbvalues.h"
#include "source/decltext.h"
#include "source/typereader.h"
#include "text/sourcetext.h"

#include "program/layout.h"
#include "program/program.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

namespace softplc {

namespace {

constexpr std::uint64_t MaxBlockBits = 65535ull * 8;

class SourceReader {
public:
    SourceReader(const std::vector<std::string_view>& lines, const DbSourceHooks& hooks)
        : lines_(lines), hooks_(hooks) {}

    DataBlock read(size_t first, size_t& next);

private:
    const std::vector<std::string_view>& lines_;
    const DbSourceHooks& hooks_;
    DataBlock db_;
    std::optional<DeclText> text_; // STRUCT .. the line before END_DATA_BLOCK
    int endLine_ = 0;

    [[noreturn]] static void failLine(int line, int column, std::string msg) {
        throw DbSourceError{line, column, std::move(msg)};
    }

    TypeContext types() const;
    void readHeader(size_t first, size_t& structLine);
    bool userType(std::string_view l, size_t i, int lc);
    void actualValues(ValueWriter& values);
};

void SourceReader::readHeader(size_t first, size_t& structLine) {
    const std::string_view head = lines_[first];
    const int line = static_cast<int>(first) + 1;
    std::string_view t = trimWhiteSpace(stripComment(head));
    const int col = static_cast<int>(t.data() - head.data()) + 1;
    std::string_view rest = trimWhiteSpace(t.substr(std::strlen("DATA_BLOCK")));
    const int restCol = static_cast<int>(rest.data() - head.data()) + 1;
    std::string named; // DB n for DATA_BLOCK "Name"
    if (!rest.empty() && rest.front() == '"') {
        const size_t close = rest.find('"', 1);
        const auto ref = close == std::string_view::npos || !hooks_.names
                             ? std::nullopt
                             : hooks_.names->find(rest.substr(1, close - 1));
        if (!ref || ref->kind != "DB")
            failLine(line, restCol, "expected DB <number> or the data block's \"name\"");
        named = ref->text() + std::string(rest.substr(close + 1));
        rest = named;
    }
    if (upper(rest.substr(0, 2)) != "DB")
        failLine(line, restCol, "expected DB <number> after DATA_BLOCK");
    rest = trimWhiteSpace(rest.substr(2));
    size_t n = 0;
    long num = 0;
    while (n < rest.size() && std::isdigit(static_cast<unsigned char>(rest[n])) && num < 100000)
        num = num * 10 + (rest[n++] - '0');
    if (n == 0 || num < 1 || num > 65535)
        failLine(line, restCol, "expected a data block number from 1 to 65535 after DB");
    db_.number = static_cast<int>(num);
    db_.line = line;
    if (!trimWhiteSpace(rest.substr(n)).empty())
        failLine(line, restCol,
                 "unexpected text after DB " + std::to_string(db_.number) +
                     "; its declaration (STRUCT, UDT n, FB n or SFB n) follows on the next line");
    (void)col;

    // Block properties and attributes up to STRUCT.
    for (size_t i = first + 1; i < lines_.size(); ++i) {
        std::string_view l = trimWhiteSpace(stripComment(lines_[i]));
        if (l.empty())
            continue;
        const int lc = static_cast<int>(l.data() - lines_[i].data()) + 1;
        std::string w = leadingWord(l);
        if (w == "STRUCT") {
            structLine = i;
            return;
        }
        if (l.front() == '{') {
            // Attributes, possibly over several lines.
            size_t k = i;
            while (k < lines_.size() && stripComment(lines_[k]).find('}') == std::string::npos)
                ++k;
            if (k >= lines_.size())
                failLine(static_cast<int>(i) + 1, lc, "missing '}' after the attributes");
            i = k;
            continue;
        }
        if (w == "TITLE" || w == "VERSION" || w == "AUTHOR" || w == "FAMILY" || w == "NAME" ||
            w == "KNOW_HOW_PROTECT" || w == "NON_RETAIN" || w == "UNLINKED" || w == "READ_ONLY" ||
            w == "STANDARD" || w == "CODE_VERSION1")
            continue;
        std::string instanceOf; // "FB n" for the line "FB name"
        if (l.front() == '"' && hooks_.names) {
            const size_t close = l.find('"', 1);
            const auto ref = close == std::string_view::npos
                                 ? std::nullopt
                                 : hooks_.names->find(l.substr(1, close - 1));
            if (ref && (ref->kind == "FB" || ref->kind == "SFB")) {
                instanceOf = ref->text() + std::string(l.substr(close + 1));
                l = instanceOf;
            }
        }
        w = leadingWord(l);
        if (userType(l, i, lc)) {
            structLine = i + 1; // the values start after the line with the type
            return;
        }
        if ((w == "FB" || w == "SFB" ||
             (w.size() > 2 && (w.rfind("FB", 0) == 0 || w.rfind("SFB", 0) == 0))) &&
            hooks_.instance) {
            // An instance data block: "FB 1" or "SFB 4".
            const bool sfb = w.rfind("SFB", 0) == 0;
            std::string_view num = trimWhiteSpace(l.substr(sfb ? 3 : 2));
            std::uint64_t n = 0;
            if (!parseDecimal(num, 65535, n))
                failLine(static_cast<int>(i) + 1, lc,
                         std::string("expected a block number after ") + (sfb ? "SFB" : "FB"));
            auto layout = hooks_.instance(sfb, static_cast<int>(n));
            if (!layout)
                failLine(static_cast<int>(i) + 1, lc,
                         std::string(sfb ? "SFB " : "FB ") + std::to_string(n) +
                             (sfb ? " is not a system block of this CPU"
                                  : " must be declared before its instance data block DB " +
                                        std::to_string(db_.number)));
            db_.root = std::move(*layout);
            db_.instance = true;
            db_.instanceOf = static_cast<int>(n);
            db_.instanceSfb = sfb;
            structLine = i + 1; // the values start after the line with FB n
            return;
        }
        if (w == "BEGIN" || w == "END_DATA_BLOCK")
            failLine(static_cast<int>(i) + 1, lc,
                     "expected STRUCT with the declaration before " + w);
        failLine(static_cast<int>(i) + 1, lc,
                 "expected STRUCT, UDT n or a block property, found '" +
                     std::string(l.substr(0, 20)) + "'");
    }
    failLine(static_cast<int>(lines_.size()), 1,
             "expected STRUCT and END_DATA_BLOCK before the end of the file");
}

TypeContext SourceReader::types() const {
    TypeContext ctx;
    ctx.owner = "DB " + std::to_string(db_.number);
    ctx.udt = hooks_.udt;
    return ctx;
}

// "UDT n" (or the quoted symbol of a user-defined type) in place of the
// STRUCT: a data block of that type.
bool SourceReader::userType(std::string_view l, size_t i, int lc) {
    const std::string w = leadingWord(l);
    if (w != "UDT" && l.front() != '"')
        return false;
    const std::string_view line = stripComment(lines_[i]);
    DeclText t(lines_, i, i + 1, static_cast<size_t>(l.data() - line.data()),
               "the end of the line");
    (void)lc;
    db_.root = readType(t, types());
    if (!t.atEnd() && !t.accept(";"))
        t.failAt(t.pos(), "unexpected text after " + typeText(db_.root));
    if (!t.atEnd())
        t.failAt(t.pos(), "unexpected text after " + typeText(db_.root));
    return true;
}

void SourceReader::actualValues(ValueWriter& values) {
    DeclText& t = *text_;
    while (!t.atEnd()) {
        size_t start;
        std::string stmt = t.rawUntilSemicolon(start);
        size_t assign = std::string::npos;
        bool quote = false;
        for (size_t i = 0; i + 1 < stmt.size(); ++i) {
            if (stmt[i] == '\'')
                quote = !quote;
            else if (!quote && stmt[i] == ':' && stmt[i + 1] == '=') {
                assign = i;
                break;
            }
        }
        if (assign == std::string::npos)
            t.failAt(start, "expected <name> := <value>; after BEGIN");
        std::string error;
        const std::string_view path = trimWhiteSpace(std::string_view(stmt).substr(0, assign));
        auto m = findMember(db_.root, path, "DB " + std::to_string(db_.number), error);
        if (m && (m->var->type == DbType::Array || m->var->type == DbType::Struct))
            error = "'" + m->path + "' is " +
                    (m->var->type == DbType::Array ? "an ARRAY" : "a STRUCT") +
                    "; name one of its elements";
        if (!error.empty())
            t.failAt(start, error);
        std::string_view value = std::string_view(stmt).substr(assign + 2);
        size_t lead = 0;
        while (lead < value.size() && isWhiteSpace(value[lead]))
            ++lead;
        value = trimWhiteSpace(value);
        if (value.empty())
            t.failAt(start + assign + 2, "expected a value after ':='");
        int line, column;
        t.where(start + assign + 2 + lead, line, column);
        values.value(m->bit, *m->var, value, line, column);
    }
}

DataBlock SourceReader::read(size_t first, size_t& next) {
    size_t structLine = 0;
    readHeader(first, structLine);
    const bool typed = db_.root.type == DbType::Struct; // an instance or a UDT
    size_t end = structLine;
    while (end < lines_.size() && leadingWord(stripComment(lines_[end])) != "END_DATA_BLOCK")
        ++end;
    if (end >= lines_.size())
        failLine(static_cast<int>(lines_.size()), 1,
                 "expected END_DATA_BLOCK before the end of the file");
    endLine_ = static_cast<int>(end) + 1;
    {
        std::string_view e = trimWhiteSpace(stripComment(lines_[end]));
        if (!trimWhiteSpace(e.substr(std::strlen("END_DATA_BLOCK"))).empty())
            failLine(endLine_, static_cast<int>(e.data() - lines_[end].data()) + 15,
                     "unexpected text after END_DATA_BLOCK");
    }
    // The declaration and values as one text, from the word STRUCT on.
    const std::string_view sl = lines_[structLine];
    const size_t structCol = std::min(sl.find_first_not_of(" \t"), sl.size());
    text_.emplace(lines_, structLine, end, structCol, "END_DATA_BLOCK");
    DeclText& t = *text_;
    if (!typed) {
        t.accept("STRUCT");
        db_.root.type = DbType::Struct;
        readStructBody(t, db_.root, types());
        t.accept(";");
    }
    if (db_.root.sizeBits > MaxBlockBits)
        failLine(db_.line, 1, "DB " + std::to_string(db_.number) + " is larger than 65535 bytes");
    db_.initial.assign(db_.root.sizeBits / 8, 0);
    ValueWriter values(db_.initial, hooks_.constant);
    values.declared(db_.root, 0);
    if (t.atEnd())
        failLine(endLine_, 1, "expected BEGIN before END_DATA_BLOCK");
    const size_t beginAt = t.pos();
    if (t.peekWord() != "BEGIN")
        t.failAt(beginAt, "expected BEGIN after the declaration, found " + t.found());
    t.accept("BEGIN");
    actualValues(values);
    next = end + 1;
    return std::move(db_);
}

} // namespace

DataBlock readDataBlock(const std::vector<std::string_view>& lines, std::size_t first,
                        std::size_t& next, const DbSourceHooks& hooks) {
    SourceReader r(lines, hooks);
    return r.read(first, next);
}

} // namespace softplc
