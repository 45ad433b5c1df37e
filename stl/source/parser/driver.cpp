// parseProgram: the text's encoding, the first pass (lines, blocks and
// statements; the mnemonic set), the second pass block by block (each
// statement decoded, jump labels resolved) and the ParseError of the errors
// noted on the way.

#include "source/parser/parserimpl.h"

#include "text/sourcetext.h"

#include <algorithm>

namespace softplc {

std::string ParseError::toString() const {
    return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message;
}

std::vector<ParseError> ParseError::list() const {
    if (!all.empty())
        return all;
    ParseError alone = *this;
    return {alone};
}

ParseResult parseProgram(std::string_view text, std::string_view fileName,
                         const ParseOptions& options) {
    parse::Parser p(fileName, options);
    return p.run(text);
}

namespace parse {

ParseResult Parser::run(std::string_view raw) {
    if (looksLikeUtf16(raw)) {
        Progress(opts_, raw.size(), 0).finish();
        return ParseError{file_, 1, 1,
                          "the file looks like UTF-16 text; save it as UTF-8 or Latin-1"};
    }
    text_ = validUtf8(raw) ? std::string(raw) : latin1ToUtf8(raw);
    // A UTF-8 byte order mark is not part of the program.
    if (text_.rfind("\xEF\xBB\xBF", 0) == 0)
        text_.erase(0, 3);
    Progress progress(opts_, raw.size(), text_.size());
    progress_ = &progress;
    try {
        progress.checkCancel();
        splitLines();
        names_.collect(lines_);
        names_.resolve(opts_.symbols);
        udts_.names = &names_;
        udts_.place = [this](int line) { return placeOf(line); };
        readStructure();
        if (!recovered([&] { chooseSet(); }))
            throw TooManyErrors{}; // statements of no known set: nothing more to decode
        Program prog;
        prog.fileName = file_;
        prog.sources = parts_;
        for (const GivenNumber& g : names_.given())
            prog.givenNumbers.push_back(g.block.text() + " \"" + g.name + "\"");
        prog.extended = opts_.extended;
        prog.mnemonics = set_ == Set::English ? Mnemonics::English : Mnemonics::German;
        // OB 1 first, then OB 100, then the functions in source order.
        auto rank = [](const RawBlock& b) {
            return b.kind != BlockKind::OB ? 2 : b.number == 1 ? 0 : 1;
        };
        std::stable_sort(raw_.begin(), raw_.end(),
                         [&](const RawBlock& a, const RawBlock& b) { return rank(a) < rank(b); });
        rawIndex_.clear();
        for (size_t k = 0; k < raw_.size(); ++k)
            rawIndex_[{static_cast<int>(raw_[k].kind), raw_[k].number}] = k;
        // A block whose header was wrong may be the OB 1.
        if (errors_.empty() && (raw_.empty() || rank(raw_.front()) != 0))
            noOb1();
        prog.blocks.reserve(raw_.size());
        std::size_t count = 0, decoded = 0;
        for (const RawBlock& rb : raw_)
            count += rb.stmts.size();
        for (const RawBlock& rb : raw_)
            prog.blocks.push_back(decodeBlock(rb, decoded, count));
        progress.finish();
        if (!errors_.empty())
            return errorResult();
        prog.dataBlocks = std::move(dataBlocks_);
        return prog;
    } catch (const TooManyErrors&) {
        progress.finish();
        return errorResult();
    } catch (const Failure& f) {
        if (f.cancelled) {
            auto [file, line] = sourceLine(f.line);
            return ParseError{file, line, f.column, f.message};
        }
        progress.finish();
        errors_.push_back(f);
        return errorResult();
    } catch (const DbSourceError& f) {
        progress.finish();
        errors_.push_back(Failure{f.line, f.column, f.message});
        return errorResult();
    }
}

void Parser::note(Failure f) {
    for (const Failure& e : errors_)
        if (e.line == f.line && e.column == f.column && e.message == f.message)
            return; // one fault seen twice (a declaration read again)
    errors_.push_back(std::move(f));
    if (errors_.size() >= ParseError::MaxErrors)
        throw TooManyErrors{};
}

// The first error found (what a single error used to be) with every error
// in source order: the joined text's lines are in the order of the files.
ParseError Parser::errorResult() const {
    auto toError = [this](const Failure& f) {
        auto [file, line] = sourceLine(f.line);
        return ParseError{file, line, f.column, f.message, {}};
    };
    ParseError first = toError(errors_.front());
    if (errors_.size() == 1)
        return first;
    std::vector<const Failure*> order;
    for (const Failure& f : errors_)
        order.push_back(&f);
    std::stable_sort(order.begin(), order.end(), [](const Failure* a, const Failure* b) {
        return std::make_pair(a->line, a->column) < std::make_pair(b->line, b->column);
    });
    for (const Failure* f : order)
        first.all.push_back(toError(*f));
    return first;
}

std::pair<std::string, int> Parser::sourceLine(int line) const {
    Program where;
    where.fileName = file_;
    where.sources = parts_;
    return where.sourceLine(line);
}

std::string Parser::placeOf(int line) const {
    if (parts_.empty())
        return "line " + std::to_string(line);
    auto [file, l] = sourceLine(line);
    return file + ":" + std::to_string(l);
}

// A program runs from OB 1: without one, the message lists what the
// sources hold.
void Parser::noOb1() const {
    std::vector<std::pair<std::pair<int, int>, std::string>> found; // (rank, number) -> name
    const char* kinds[] = {"OB", "FC", "FB"};
    for (const RawBlock& b : raw_)
        found.push_back(
            {{b.kind == BlockKind::OB   ? 0
              : b.kind == BlockKind::FB ? 1
                                        : 2,
              b.number},
             std::string(kinds[static_cast<int>(b.kind)]) + " " + std::to_string(b.number)});
    for (const DataBlock& d : dataBlocks_)
        found.push_back({{3, d.number}, "DB " + std::to_string(d.number)});
    std::sort(found.begin(), found.end());
    std::string list;
    for (const auto& f : found)
        list += (list.empty() ? "" : ", ") + f.second;
    fail(1, 1,
         list.empty() ? "no OB 1 in the loaded sources: they hold no blocks"
                      : "no OB 1 in the loaded sources: " + list);
}

Block Parser::decodeBlock(const RawBlock& rb, std::size_t& decoded, std::size_t count) {
    Block b;
    b.kind = rb.kind;
    b.number = rb.number;
    b.iface = rb.iface;
    cur_ = &rb;
    b.code.reserve(rb.stmts.size());
    const auto& table = set_ == Set::English ? tables().en : tables().de;
    std::map<std::string, std::pair<int, int>> labels; // name -> index, line
    for (const Stmt& s : rb.stmts) {
        progress_->decoding(decoded++, count);
        // A wrong statement is noted and the next one decoded.
        recovered([&] {
            if (!s.label.empty()) {
                auto [it, fresh] = labels.emplace(
                    s.label, std::make_pair(static_cast<int>(b.code.size()), s.line));
                if (!fresh)
                    fail(s.line, s.labelColumn,
                         "label " + s.label + " is defined twice (first at line " +
                             std::to_string(it->second.second) + ")");
            }
            if (s.endMarker) {
                Instruction end;
                end.op = Op::BlockEnd;
                end.line = static_cast<std::uint32_t>(s.line);
                end.column = 1;
                end.text = "BE (end of block)";
                b.code.push_back(end);
                return;
            }
            auto it = table.find(s.mnemonic);
            if (it == table.end())
                unknownMnemonic(s);
            b.code.push_back(decodeChecked(s, *it->second));
        });
    }
    // Resolve jumps; a missing label stays -1 and stops the CPU when reached.
    for (Instruction& in : b.code) {
        if (!in.label.empty()) {
            auto it = labels.find(in.label);
            in.target = it == labels.end() ? -1 : it->second.first;
        }
    }
    for (size_t i = 0; i < b.code.size(); ++i)
        if (b.code[i].op == Op::Jl)
            recovered([&] { countJumpList(b, i); });
    return b;
}

// A mnemonic of neither the program's set nor any: which it is.
void Parser::unknownMnemonic(const Stmt& s) const {
    const auto& other = set_ == Set::English ? tables().de : tables().en;
    if (other.count(s.mnemonic))
        fail(s.line, s.column,
             "'" + s.mnemonic + "' is " +
                 std::string(set_ == Set::English ? "a German" : "an English") +
                 " mnemonic, but this program uses the " +
                 std::string(set_ == Set::English ? "English" : "German") + " mnemonics");
    fail(s.line, s.column, "unknown instruction '" + s.mnemonic + "'");
}

// A jump list (b.code[i]) counts the unconditional jumps that follow it.
void Parser::countJumpList(Block& b, std::size_t i) const {
    size_t n = 0;
    while (i + 1 + n < b.code.size() && b.code[i + 1 + n].op == Op::Ju)
        ++n;
    if (n == 0)
        fail(static_cast<int>(b.code[i].line), static_cast<int>(b.code[i].column),
             "a jump list needs unconditional jumps (" +
                 std::string(set_ == Set::English ? "JU" : "SPA") + ") after it");
    if (n > 255)
        fail(static_cast<int>(b.code[i].line), static_cast<int>(b.code[i].column),
             "a jump list holds at most 255 jumps");
    b.code[i].opd.value = static_cast<std::int32_t>(n);
}

} // namespace parse

} // namespace softplc
