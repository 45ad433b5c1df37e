#pragma once
// The parser's inner parts, shared by the files of source/parser/ and by
// nothing else (the public side is source/parser.h).
//
// A parse has two passes. The first splits the text into blocks and
// statements (label, mnemonic, operand text, position) and decides the
// mnemonic set; the second decodes each statement into an Instruction. The
// first error ends the parse. What is where:
//   statements.cpp  the text's lines, and a line's statements and labels
//   blocks.cpp      the source-file form: block headers, VAR sections,
//                   networks, data blocks, CALLs with a parameter list
//   mnemonics.cpp   the mnemonic table (German and English) and the choice
//                   of the set a program uses
//   constants.cpp   constants: B#16#, W#16#, L#, C#, S5T#, T#, P#, REAL, ...
//   operands.cpp    addresses, symbols, block variables, indirect operands
//   decode.cpp      a statement into an instruction, by instruction family
//   calls.cpp       CALL, UC and CC
//   driver.cpp      parseProgram: the passes, block by block, jump labels
//
// A new instruction is a row in the mnemonic table; if none of the Forms
// fits its operand, it gets a new Form and a case in Parser::decode. A new
// constant form goes into Parser::parseConstant, a new address form into
// Parser::parseAddress, a new source-file keyword into the block reader.

#include "source/parser.h"
#include "source/sourceerror.h"

#include "program/program.h"
#include "source/blocknames.h"
#include "source/calltext.h"
#include "source/ifacereader.h"
#include "source/udt.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace softplc::parse {

// ---------------------------------------------------------------- mnemonics

// What an instruction takes as its operand; Parser::decode has a case for
// each.
enum class Form : std::uint8_t {
    None,     // no operand
    BitLogic, // memory bit, timer, counter or status condition; O also alone
    Open,
    Close,
    BitWrite, // =, FP, FN: memory bit
    SetReset, // S, R: bit, counter (S, R) or timer (R)
    TimerStart,
    Enable,
    Load,
    LoadBcd,
    Transfer,
    Counting, // ZV/CU, ZR/CD
    Byte,     // INC, DEC: 0..255
    AddConst,
    WordLogic,  // optional W# constant
    DwordLogic, // optional DW# constant
    Shift16,
    Shift32,
    Jump,
    JumpList,
    Call,
    CallFc,
    NopArg, // NOP 0/1, BLD n
    Assert,
    Sleep,
    OpenDb, // AUF/OPN: DB n or DI n
    ArReg,  // LAR1/LAR2/TAR1/TAR2/+AR1/+AR2: optional operand (pointers.h)
};

// The mnemonic set of a program; Both while nothing has told them apart.
enum class Set : std::uint8_t { Both, German, English };

// One instruction of the mnemonic table (mnemonics.cpp).
struct Mn {
    const char* de;
    const char* en;
    Op op;
    Form form;
    std::uint8_t aux = 0;
    bool extended = false;
};

// The mnemonic table by German and by English mnemonic.
struct MnTables {
    std::unordered_map<std::string, const Mn*> de, en;
    MnTables();
};

const MnTables& tables();

// ---------------------------------------------------------------- statements

struct Stmt {
    int line = 0;
    int column = 0; // of the mnemonic
    int operandColumn = 0;
    std::string label; // attached label (may be empty)
    int labelColumn = 0;
    std::string mnemonic;     // upper case
    std::string_view operand; // trimmed, as written (in Parser::text_)
    std::string_view text;    // whole statement, trimmed (in Parser::text_)
    bool endMarker = false;   // carries only labels that precede the block end
    int call = -1;            // CALL with a parameter list: index in Parser::calls_
};

struct RawBlock {
    BlockKind kind = BlockKind::OB;
    int number = 1;
    int line = 1;
    std::deque<Stmt> stmts; // grows without moving what it holds
    BlockInterface iface;
};

// A label read but not yet given to a statement: it belongs to the next one
// (or to the block's end).
struct PendingLabel {
    std::string name; // upper case
    int column = 0;
    bool set = false;
};

// One non-empty line of a source file as the block reader sees it.
struct SourceLine {
    std::size_t index = 0; // in Parser::lines_
    int number = 0;        // 1-based
    int column = 0;        // of the first character of `text`
    std::string_view code; // the line without its comment
    std::string_view text; // `code` trimmed
    std::string word;      // the first word, upper case
};

// Where the reading of a source file stands between two of its lines.
struct SourceState {
    enum class In { Top, Header, Vars, Code } in = In::Top;
    std::string endWord;                 // END_FUNCTION, ... of the block being read
    std::optional<InterfaceReader> vars; // declarations of the block being read
    std::string_view returnType;
    int retLine = 0, retCol = 0;
    std::map<std::pair<BlockKind, int>, int> blockLines; // first line of each block
    PendingLabel label;
    std::vector<SourceLine> dataBlocks; // DATA_BLOCK lines, read after the other blocks
};

// ---------------------------------------------------------------- errors

struct Failure {
    int line;
    int column;
    std::string message;
    bool cancelled = false; // ParseOptions::cancel was set
};

// Ends the statement (or the block's header) being read with an error;
// Parser::recovered notes it, Parser::run turns the notes into the
// ParseError.
[[noreturn]] inline void fail(int line, int column, std::string msg) {
    throw Failure{line, column, std::move(msg)};
}

// Thrown when ParseError::MaxErrors errors were noted: the parse ends.
struct TooManyErrors {};

// ---------------------------------------------------------------- progress

// Progress of one parse for ParseOptions::progress and ::cancel. Work is
// counted in bytes of the text twice, once while reading the statements and
// once while decoding them, and reported in bytes of the input; both the
// report and the look at the cancel flag happen once per ReportStep bytes of
// input in each pass (the text is longer than the input when it was
// converted from Latin-1).
class Progress {
public:
    static constexpr std::size_t ReportStep = 64 * 1024;

    Progress(const ParseOptions& o, std::size_t inputSize, std::size_t textSize)
        : progress_(o.progress), cancel_(o.cancel), input_(inputSize), total_(2 * textSize),
          step_(inputSize == 0 ? ReportStep : ReportStep * textSize / inputSize + 1), next_(step_) {
    }

    // Work done so far: in 0 .. 2 x text size, never going back.
    void at(std::size_t work) {
        if (work >= next_)
            report(work);
    }
    // Reading: byte position in the text.
    void reading(std::size_t pos) { at(pos); }
    // Decoding: `done` of `count` statements.
    void decoding(std::size_t done, std::size_t count) {
        at(total_ / 2 + (count == 0 ? total_ / 2 : total_ / 2 * done / count));
    }
    void checkCancel() const {
        if (cancel_ && cancel_->load(std::memory_order_relaxed))
            throw Failure{1, 1, "loading cancelled", true};
    }
    void finish() const {
        if (progress_)
            progress_(input_, input_);
    }

private:
    void report(std::size_t work) {
        next_ = work + step_;
        checkCancel();
        if (progress_ && total_ > 0 && work < total_)
            progress_(
                static_cast<std::size_t>(static_cast<double>(input_) * static_cast<double>(work) /
                                         static_cast<double>(total_)),
                input_);
    }

    const std::function<void(std::size_t, std::size_t)>& progress_;
    const std::atomic<bool>* cancel_;
    std::size_t input_;
    std::size_t total_;
    std::size_t step_;
    std::size_t next_;
};

// ---------------------------------------------------------------- parser

// Status-word conditions as bit operands (U OV, U ==0, ...) (operands.cpp).
std::optional<StwCond> stwCondition(std::string_view t, Set set);

class Parser {
public:
    Parser(std::string_view fileName, const ParseOptions& opts) : file_(fileName), opts_(opts) {}

    ParseResult run(std::string_view raw);
    // The sources of a program read from several, in the text given to run
    // (already UTF-8, lines ending in LF); errors name their file and line.
    void setParts(std::vector<ProgramSource> parts) { parts_ = std::move(parts); }

private:
    std::string file_;
    const ParseOptions& opts_;
    std::string text_;
    std::vector<std::string_view> lines_; // into text_
    std::vector<RawBlock> raw_;
    std::vector<DataBlock> dataBlocks_;
    Set set_ = Set::Both;
    Progress* progress_ = nullptr;
    std::vector<CallText> calls_;   // parameter lists of CALLs (Stmt::call)
    const RawBlock* cur_ = nullptr; // the block being decoded, for #names
    // The user-defined types of the source (TYPE ... END_TYPE).
    UdtTable udts_{[this](std::string_view t, int line, int column, Operand& o) {
        return parseConstant(t, column, o, line);
    }};

    std::vector<Failure> errors_; // noted so far, in the order found

    // Runs `step`; an error it throws is noted and false returned (a
    // cancelled parse is not an error: it goes on up).
    template <class Step> bool recovered(Step&& step) {
        try {
            step();
            return true;
        } catch (const Failure& f) {
            if (f.cancelled)
                throw;
            note(f);
        } catch (const DbSourceError& e) {
            note(Failure{e.line, e.column, e.message});
        }
        return false;
    }
    void note(Failure f);
    // The ParseError of the noted errors.
    ParseError errorResult() const;

    std::vector<ProgramSource> parts_;  // several sources: where each is in text_
    BlockNames names_;                  // blocks named by symbols
    std::deque<std::string> rewritten_; // operands with block names replaced

    // "line 12", or "lib.awl:12" in a program of several sources.
    std::string placeOf(int line) const;
    // The source and its line of a line of text_ (the whole text when there
    // is one source).
    std::pair<std::string, int> sourceLine(int line) const;
    [[noreturn]] void noOb1() const;
    std::map<std::pair<int, int>, std::size_t> rawIndex_; // (kind, number) -> raw_ index
    std::map<int, std::size_t> dbIndex_;                  // number -> dataBlocks_ index

    const RawBlock* findRaw(BlockKind kind, int number) const {
        auto it = rawIndex_.find({static_cast<int>(kind), number});
        return it == rawIndex_.end() ? nullptr : &raw_[it->second];
    }
    const DataBlock* findDb(int number) const {
        auto it = dbIndex_.find(number);
        return it == dbIndex_.end() ? nullptr : &dataBlocks_[it->second];
    }
    std::optional<DbVar> instanceLayout(bool sfb, int number) const;
    int instanceSize(bool sfb, int number) const;
    InterfaceLookups varLookups();

    // First pass: lines and statements (statements.cpp).
    void splitLines();
    void readCodeLine(int lineNo, RawBlock& block, PendingLabel& label);

    // First pass: the blocks (blocks.cpp). The readers of a source file's
    // lines return the index of the last line they read.
    void readStructure();
    void readInstructionList();
    void readSourceFile();
    std::size_t readTopLine(SourceState& st, const SourceLine& line);
    std::size_t readDataBlockSource(const SourceLine& line);
    void readBlockHeader(SourceState& st, const SourceLine& line);
    void readHeaderLine(SourceState& st, const SourceLine& line);
    void readVarSection(SourceState& st, const SourceLine& line);
    void readVarsLine(SourceState& st, const SourceLine& line);
    std::size_t readBodyLine(SourceState& st, const SourceLine& line);
    std::size_t readCallWithList(PendingLabel& label, const SourceLine& line, std::size_t at);

    // The mnemonic set (mnemonics.cpp).
    void chooseSet();
    Set operandVote(const Stmt& s) const;

    // Second pass (driver.cpp).
    Block decodeBlock(const RawBlock& rb, std::size_t& decoded, std::size_t count);
    [[noreturn]] void unknownMnemonic(const Stmt& s) const;
    void countJumpList(Block& b, std::size_t i) const;

    // Instructions (decode.cpp).
    Instruction decodeChecked(const Stmt& s, const Mn& m);
    Instruction decode(const Stmt& s, const Mn& m);
    std::optional<int> trailingTextColumn(const Stmt& s, const Mn& m);
    void needBit(const Stmt& s, const Operand& o) const;
    void decodeBitLogic(const Stmt& s, const Mn& m, Instruction& in);
    void decodeSetReset(const Stmt& s, const Mn& m, Instruction& in);
    void decodeTimerCounter(const Stmt& s, const Mn& m, Instruction& in);
    void decodeLoad(const Stmt& s, Instruction& in);
    void decodeTransfer(const Stmt& s, Instruction& in);
    void decodeAccumulator(const Stmt& s, const Mn& m, Instruction& in);
    void decodeJump(const Stmt& s, Instruction& in);
    void decodeSelfCheck(const Stmt& s, const Mn& m, Instruction& in);
    void decodeOpenDb(const Stmt& s, Instruction& in);
    void decodeAddressRegister(const Stmt& s, const Mn& m, Instruction& in);
    void finishIndirect(const Stmt& s, Instruction& in);

    // Calls (calls.cpp).
    Instruction decodeCall(const Stmt& s, const Mn& m, Instruction in);
    Instruction decodeBlockCall(const Stmt& s, Instruction in);

    // Operands (operands.cpp).
    Operand parseOperand(const Stmt& s, std::string_view text, int column, bool allowConst);
    Operand blockVariable(const Stmt& s, std::string_view t, int column);
    Operand extendedOperand(const Stmt& s, std::string_view t, const std::string& u, int column);
    Operand indirectOperand(const Stmt& s, std::string_view t, size_t open, int column);
    std::optional<Operand> symbolicDbAccess(const Stmt& s, std::string_view t, int column);
    bool parseAddress(std::string_view text, int column, Operand& out, int line);
    std::optional<Operand> bareBlockVariable(const Stmt& s, std::string_view t, int column);
    bool parsePeripheral(const std::string& p, std::string_view rest, bool german, int column,
                         Operand& out, int line);
    std::uint32_t parseCountInt(const Stmt& s, std::string_view text, std::uint32_t max);

    // Constants (constants.cpp).
    bool parseConstant(std::string_view text, int column, Operand& out, int line);
};

} // namespace softplc::parse
