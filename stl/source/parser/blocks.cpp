// First pass: the blocks of the text. A flat instruction list is OB 1; a
// source file holds ORGANIZATION_BLOCK, FUNCTION, FUNCTION_BLOCK and
// DATA_BLOCK sources, each block with its header (number, return type,
// properties), its VAR sections, BEGIN, its networks of statements and its
// END_ line. Data block sources are read whole (datablock.h), block
// interfaces by InterfaceReader (blockiface.h), CALLs with a parameter list
// by scanCall.

#include "source/parser/parserimpl.h"

#include "program/systemblocks.h"
#include "source/calltext.h"
#include "source/dbsource.h"
#include "source/ifacereader.h"
#include "text/sourcetext.h"

#include <cctype>

namespace softplc::parse {

namespace {

// Column (1-based, in characters) of byte index i in a UTF-8 line.
int columnOf(std::string_view line, size_t i) {
    return ColumnCounter(line).at(i);
}

// First word (letters, digits, underscore) of a line, upper case.
std::string firstWord(std::string_view s) {
    s = trimSpace(s);
    size_t n = 0;
    while (n < s.size() && isIdentChar(s[n]))
        ++n;
    return upper(s.substr(0, n));
}

// Index of CALL in `l` when the line's statement is a CALL with a
// parameter list ('(' before any ';'), after an optional label; npos else.
size_t callWithList(std::string_view l) {
    size_t i = 0;
    while (i < l.size() && isSpace(l[i]))
        ++i;
    size_t j = i;
    while (j < l.size() && isIdentChar(l[j]))
        ++j;
    size_t k = j;
    while (k < l.size() && isSpace(l[k]))
        ++k;
    if (j > i && k < l.size() && l[k] == ':' && (k + 1 >= l.size() || l[k + 1] != '=')) {
        i = k + 1;
        while (i < l.size() && isSpace(l[i]))
            ++i;
    }
    if (upper(l.substr(i, 4)) != "CALL" || (i + 4 < l.size() && isIdentChar(l[i + 4])))
        return std::string_view::npos;
    const size_t paren = l.find('(', i);
    const size_t semi = l.find(';', i);
    return paren != std::string_view::npos && (semi == std::string_view::npos || paren < semi)
               ? i
               : std::string_view::npos;
}

// The statement that ends a block; it carries the labels written last.
Stmt blockEnd(int line, const PendingLabel& label) {
    Stmt end;
    end.endMarker = true;
    end.line = line;
    end.label = label.name;
    end.labelColumn = label.column;
    return end;
}

} // namespace

std::optional<DbVar> Parser::instanceLayout(bool sfb, int number) const {
    const BlockInterface* iface = sfb ? sfbInterface(number) : nullptr;
    if (!sfb)
        if (const RawBlock* b = findRaw(BlockKind::FB, number))
            iface = &b->iface;
    if (!iface)
        return std::nullopt;
    return iface->instanceStruct([this](bool s, int n) -> const BlockInterface* {
        if (s)
            return sfbInterface(n);
        const RawBlock* b = findRaw(BlockKind::FB, n);
        return b ? &b->iface : nullptr;
    });
}

int Parser::instanceSize(bool sfb, int number) const {
    const BlockInterface* i = sfb ? sfbInterface(number) : nullptr;
    if (!sfb)
        if (const RawBlock* b = findRaw(BlockKind::FB, number))
            i = &b->iface;
    return i ? static_cast<int>(i->instanceBytes) : -1;
}

InterfaceLookups Parser::varLookups() {
    return {[this](bool sfb, int n) { return instanceSize(sfb, n); },
            [this](std::string_view name, int ln, int cl) { return udts_.layout(name, ln, cl); },
            [this](std::string_view t, int ln, int cl, Operand& o) {
                return parseConstant(t, cl, o, ln);
            }};
}

void Parser::readStructure() {
    // Does the text use the source-file form?
    bool sourceForm = false;
    for (std::string_view l : lines_) {
        std::string_view t = trimSpace(stripComment(l));
        if (t.empty())
            continue;
        std::string w = firstWord(t);
        sourceForm = w == "ORGANIZATION_BLOCK" || w == "FUNCTION" || w == "FUNCTION_BLOCK" ||
                     w == "DATA_BLOCK" || w == "TYPE";
        break;
    }
    if (sourceForm)
        readSourceFile();
    else
        readInstructionList();
}

// A flat instruction list: OB 1, NETWORK and TITLE lines skipped. A wrong
// line is noted and the next one read.
void Parser::readInstructionList() {
    PendingLabel label;
    raw_.push_back(RawBlock{BlockKind::OB, 1, 1, {}, {}});
    for (size_t i = 0; i < lines_.size(); ++i) {
        progress_->reading(static_cast<size_t>(lines_[i].data() - text_.data()));
        std::string w = firstWord(stripComment(lines_[i]));
        if (w == "NETWORK")
            continue;
        if (w == "TITLE" && trimSpace(stripComment(lines_[i])).find('=') != std::string_view::npos)
            continue;
        recovered([&] { readCodeLine(static_cast<int>(i) + 1, raw_.back(), label); });
    }
    raw_.back().stmts.push_back(blockEnd(static_cast<int>(lines_.size()), label));
}

namespace {

bool startsBlock(const std::string& word) {
    return word == "ORGANIZATION_BLOCK" || word == "FUNCTION" || word == "FUNCTION_BLOCK" ||
           word == "DATA_BLOCK" || word == "TYPE";
}

bool endsCodeBlock(const std::string& word) {
    return word == "END_ORGANIZATION_BLOCK" || word == "END_FUNCTION" ||
           word == "END_FUNCTION_BLOCK";
}

} // namespace

// Errors are noted and the reading goes on: after a wrong statement at the
// next line, after an error in a block's header or declarations at the next
// block (its statements would only repeat the error).
void Parser::readSourceFile() {
    SourceState st;
    udts_.collect(lines_);
    bool skipping = false; // up to the next block's first line
    auto leaveBlock = [&] {
        st.in = SourceState::In::Top;
        st.vars.reset();
        st.label = PendingLabel{};
    };
    auto unfinished = [&](int line) {
        if (st.in == SourceState::In::Header || st.in == SourceState::In::Vars)
            recovered([&] { fail(line, 1, "expected BEGIN before the end of the file"); });
        if (st.in == SourceState::In::Code)
            recovered(
                [&] { fail(line, 1, "expected " + st.endWord + " before the end of the file"); });
        if (st.in != SourceState::In::Top)
            leaveBlock();
        skipping = false;
    };
    size_t nextPart = 1; // parts_[nextPart] is the source that starts next
    for (size_t i = 0; i < lines_.size(); ++i) {
        progress_->reading(static_cast<size_t>(lines_[i].data() - text_.data()));
        if (nextPart < parts_.size() && static_cast<int>(i) + 2 >= parts_[nextPart].firstLine) {
            // Each source holds whole blocks: one ends before the next source.
            ++nextPart;
            unfinished(static_cast<int>(i));
        }
        SourceLine line;
        line.index = i;
        line.number = static_cast<int>(i) + 1;
        line.code = stripComment(lines_[i]);
        line.text = trimSpace(line.code);
        if (line.text.empty())
            continue;
        line.column = columnOf(lines_[i], static_cast<size_t>(line.text.data() - lines_[i].data()));
        line.word = firstWord(line.text);
        if (skipping) {
            if (!startsBlock(line.word))
                continue;
            skipping = false;
        }
        const SourceState::In in = st.in;
        const bool read = recovered([&] {
            switch (st.in) {
            case SourceState::In::Top:
                i = readTopLine(st, line);
                break;
            case SourceState::In::Header:
                readHeaderLine(st, line);
                break;
            case SourceState::In::Vars:
                readVarsLine(st, line);
                break;
            case SourceState::In::Code:
                i = readBodyLine(st, line);
                break;
            }
        });
        if (read)
            continue;
        i = line.index;
        if (in != SourceState::In::Code) {
            leaveBlock();
            skipping = true;
        } else if (endsCodeBlock(line.word)) {
            // The END_ of another kind of block: this block ends here.
            raw_.back().stmts.push_back(blockEnd(line.number, st.label));
            leaveBlock();
        }
    }
    unfinished(static_cast<int>(lines_.size()));
    for (const SourceLine& db : st.dataBlocks)
        recovered([&] { readDataBlockSource(db); });
    if (raw_.empty() && errors_.empty())
        noOb1();
}

// Between blocks: a block's first line.
std::size_t Parser::readTopLine(SourceState& st, const SourceLine& line) {
    const std::string& w = line.word;
    if (w == "DATA_BLOCK") {
        // Read once every block is known, so that an instance data block
        // may come before its function block in the sources.
        size_t end = line.index + 1;
        while (end < lines_.size() && firstWord(stripComment(lines_[end])) != "END_DATA_BLOCK")
            ++end;
        if (end >= lines_.size())
            return readDataBlockSource(line); // reports the missing END_DATA_BLOCK
        st.dataBlocks.push_back(line);
        return end;
    }
    if (w == "TYPE") {
        if (auto end = udts_.typeSource(line.index))
            return *end;
        fail(line.number, line.column, "expected UDT <number> after TYPE");
    }
    if (w != "ORGANIZATION_BLOCK" && w != "FUNCTION" && w != "FUNCTION_BLOCK")
        fail(line.number, line.column,
             "expected ORGANIZATION_BLOCK, FUNCTION, FUNCTION_BLOCK, DATA_BLOCK or TYPE, found '" +
                 std::string(line.text.substr(0, 20)) + "'");
    readBlockHeader(st, line);
    return line.index;
}

// The whole block up to END_DATA_BLOCK (datablock.cpp).
std::size_t Parser::readDataBlockSource(const SourceLine& line) {
    size_t next = line.index + 1;
    DataBlock db = readDataBlock(
        lines_, line.index, next,
        {[this](std::string_view t, int ln, int cl, Operand& o) {
             return parseConstant(t, cl, o, ln);
         },
         [this](bool sfb, int n) { return instanceLayout(sfb, n); },
         [this](std::string_view name, int ln, int cl) { return udts_.layout(name, ln, cl); },
         &names_});
    for (const DataBlock& other : dataBlocks_)
        if (other.number == db.number)
            fail(line.number, line.column,
                 "DB " + std::to_string(db.number) + " is defined twice (first at " +
                     placeOf(other.line) + ")");
    dbIndex_[db.number] = dataBlocks_.size();
    dataBlocks_.push_back(std::move(db));
    return next - 1;
}

// ORGANIZATION_BLOCK OB n, FUNCTION FC n : type, FUNCTION_BLOCK FB n.
void Parser::readBlockHeader(SourceState& st, const SourceLine& line) {
    const int lineNo = line.number;
    const std::string_view lineText = lines_[line.index];
    const std::string& w = line.word;
    std::string_view rest = trimSpace(line.text.substr(w.size()));
    RawBlock rb;
    rb.line = lineNo;
    rb.kind = w == "FUNCTION"         ? BlockKind::FC
              : w == "FUNCTION_BLOCK" ? BlockKind::FB
                                      : BlockKind::OB;
    std::string prefix = rb.kind == BlockKind::FC ? "FC" : rb.kind == BlockKind::FB ? "FB" : "OB";
    const int restCol = columnOf(lineText, static_cast<size_t>(rest.data() - lineText.data()));
    long num = 0;
    std::string_view name; // FUNCTION "Name"
    if (!rest.empty() && rest.front() == '"') {
        // FUNCTION "Name": the number the block names give it.
        const size_t close = rest.find('"', 1);
        const auto ref =
            close == std::string_view::npos ? std::nullopt : names_.find(rest.substr(1, close - 1));
        if (!ref || ref->kind != prefix)
            fail(lineNo, restCol, "expected " + prefix + " <number> or the block's \"name\"");
        num = ref->number;
        name = rest.substr(0, close + 1);
        rest = trimSpace(rest.substr(close + 1));
    } else {
        if (upper(rest.substr(0, 2)) != prefix)
            fail(lineNo, restCol, "expected " + prefix + " <number>");
        rest = trimSpace(rest.substr(2));
        size_t n = 0;
        while (n < rest.size() && std::isdigit(static_cast<unsigned char>(rest[n])) && num < 100000)
            num = num * 10 + (rest[n++] - '0');
        if (n == 0 || num > 65535)
            fail(lineNo, restCol, "expected a block number after " + prefix);
        rest = trimSpace(rest.substr(n));
    }
    rb.number = static_cast<int>(num);
    if (rb.kind == BlockKind::OB && rb.number != 1 && rb.number != 100)
        fail(lineNo, restCol, "only OB 1 and OB 100 are supported, not OB " + std::to_string(num));
    st.returnType = "VOID";
    if (rb.kind == BlockKind::FC) {
        if (rest.empty() || rest.front() != ':')
            fail(lineNo, restCol,
                 "expected ': VOID' or ': <return type>' after the function number");
        st.returnType = trimSpace(rest.substr(1));
        st.retLine = lineNo;
        st.retCol = columnOf(lineText, static_cast<size_t>(rest.data() - lineText.data()));
    } else if (!rest.empty()) {
        fail(lineNo, restCol, "unexpected text after " + prefix + " " + std::to_string(num));
    }
    auto [first, fresh] = st.blockLines.emplace(std::make_pair(rb.kind, rb.number), lineNo);
    if (!fresh)
        fail(lineNo, line.column,
             prefix + " " + std::to_string(num) +
                 (name.empty() ? std::string() : " (" + std::string(name) + ")") +
                 " is defined twice (first at " + placeOf(first->second) + ")");
    raw_.push_back(std::move(rb));
    st.endWord = raw_.back().kind == BlockKind::FC   ? "END_FUNCTION"
                 : raw_.back().kind == BlockKind::FB ? "END_FUNCTION_BLOCK"
                                                     : "END_ORGANIZATION_BLOCK";
    st.vars.emplace(raw_.back().iface, raw_.back().kind == BlockKind::FB);
    st.in = SourceState::In::Header;
}

// After the block's first line: properties, VAR sections, then BEGIN.
void Parser::readHeaderLine(SourceState& st, const SourceLine& line) {
    const std::string& w = line.word;
    const std::string_view t = line.text;
    if (w == "BEGIN") {
        if (!trimSpace(t.substr(5)).empty())
            fail(line.number, line.column + 5, "unexpected text after BEGIN");
        st.vars->finish(st.returnType, st.retLine, st.retCol);
        rawIndex_[{static_cast<int>(raw_.back().kind), raw_.back().number}] = raw_.size() - 1;
        st.in = SourceState::In::Code;
    } else if (w == "VAR_TEMP" || w == "VAR_INPUT" || w == "VAR_OUTPUT" || w == "VAR_IN_OUT" ||
               w == "VAR") {
        readVarSection(st, line);
    } else if (w == "TITLE" || w == "VERSION" || w == "AUTHOR" || w == "FAMILY" || w == "NAME" ||
               w == "KNOW_HOW_PROTECT" || w == "CODE_VERSION1" || w == "STANDARD" ||
               w == "UNLINKED" || w == "NON_RETAIN" || t.front() == '{') {
        // Block properties and attributes: nothing to load.
    } else if (w == st.endWord) {
        fail(line.number, line.column, "expected BEGIN before " + st.endWord);
    } else {
        fail(line.number, line.column,
             "expected BEGIN or a block property, found '" + std::string(t.substr(0, 20)) + "'");
    }
}

// VAR_TEMP, VAR_INPUT, VAR_OUTPUT, VAR_IN_OUT or VAR, maybe with
// declarations on the same line.
void Parser::readVarSection(SourceState& st, const SourceLine& line) {
    const std::string& w = line.word;
    const VarSection sec = w == "VAR_TEMP"     ? VarSection::Temp
                           : w == "VAR_INPUT"  ? VarSection::Input
                           : w == "VAR_OUTPUT" ? VarSection::Output
                           : w == "VAR_IN_OUT" ? VarSection::InOut
                                               : VarSection::Static;
    if (raw_.back().kind == BlockKind::OB && sec != VarSection::Temp)
        fail(line.number, line.column,
             "an organization block has only temporary variables (VAR_TEMP)");
    try {
        st.vars->section(sec);
    } catch (const IfaceError& e) {
        fail(line.number, line.column, e.message);
    }
    const size_t from = static_cast<size_t>(line.text.data() - line.code.data()) + w.size();
    const bool ended = st.vars->line(line.code, line.number, varLookups(), from);
    st.in = ended ? SourceState::In::Header : SourceState::In::Vars;
}

// Inside a VAR section: declarations up to END_VAR.
void Parser::readVarsLine(SourceState& st, const SourceLine& line) {
    const std::string_view t = line.text;
    if (line.word == "END_VAR" && !st.vars->pending()) {
        if (!trimSpace(t.substr(7)).empty() && trimSpace(t.substr(7)) != ";")
            fail(line.number, line.column + 7, "unexpected text after END_VAR");
        st.in = SourceState::In::Header;
    } else if (!st.vars->skipping()) {
        try {
            if (st.vars->line(line.code, line.number, varLookups()))
                st.in = SourceState::In::Header;
        } catch (const IfaceError&) {
            // An OB's start information may use types the blocks
            // cannot (ARRAY, STRUCT): skip the rest of it.
            if (raw_.back().kind != BlockKind::OB)
                throw;
            st.vars->skipRest();
        }
    }
}

// After BEGIN: networks of statements up to the block's END_ line.
std::size_t Parser::readBodyLine(SourceState& st, const SourceLine& line) {
    const std::string& w = line.word;
    const std::string_view t = line.text;
    if (w == st.endWord) {
        raw_.back().stmts.push_back(blockEnd(line.number, st.label));
        st.label.name.clear();
        st.label.set = false;
        st.in = SourceState::In::Top;
    } else if (w == "END_ORGANIZATION_BLOCK" || w == "END_FUNCTION" || w == "END_FUNCTION_BLOCK") {
        fail(line.number, line.column, "expected " + st.endWord + ", found " + w);
    } else if (w == "NETWORK") {
        if (!trimSpace(t.substr(7)).empty())
            fail(line.number, line.column + 7, "unexpected text after NETWORK");
    } else if (w == "TITLE" && t.find('=') != std::string_view::npos) {
        // Network title.
    } else if (size_t at = callWithList(line.code); at != std::string_view::npos) {
        return readCallWithList(st.label, line, at);
    } else {
        readCodeLine(line.number, raw_.back(), st.label);
    }
    return line.index;
}

// A CALL with a parameter list, possibly over several lines: one statement
// whose list is kept in calls_. `at` is the index of CALL in the line.
std::size_t Parser::readCallWithList(PendingLabel& label, const SourceLine& line, std::size_t at) {
    const std::string_view l = line.code;
    const std::string_view t = line.text;
    if (at > static_cast<size_t>(t.data() - l.data())) {
        // "name: CALL ...": the label belongs to the CALL.
        std::string_view lab = t.substr(0, t.find(':'));
        while (!lab.empty() && isSpace(lab.back()))
            lab.remove_suffix(1);
        if (label.set)
            fail(line.number, line.column,
                 "two labels for one instruction ('" + label.name + "' and '" + std::string(lab) +
                     "')");
        label.name = upper(lab);
        label.column = line.column;
        label.set = true;
    }
    CallText ct = scanCall(lines_, line.index, at);
    Stmt call;
    call.line = line.number;
    call.column = columnOf(lines_[line.index], at);
    call.mnemonic = "CALL";
    call.operand = ct.head;
    call.operandColumn = ct.headColumn;
    call.text = trimSpace(l);
    call.call = static_cast<int>(calls_.size());
    if (label.set) {
        call.label = label.name;
        call.labelColumn = label.column;
        label.set = false;
        label.name.clear();
    }
    const std::size_t last = ct.lastLine;
    calls_.push_back(std::move(ct));
    raw_.back().stmts.push_back(std::move(call));
    return last;
}

} // namespace softplc::parse
