#pragma once
// Blocks named by symbols: a header (FUNCTION "Motor" : VOID, DATA_BLOCK
// "Recipe_DB", TYPE "Recipe"), a call (CALL "Mode", "Mode_DB", UC "Motor"),
// a data block access ("Recipe_DB".Amount, AUF "Positions") or a data type
// ("Recipe") may name a block by its symbol.
//
//   BlockNames names;
//   names.collect(lines);        // every block header of every source
//   names.resolve(symbolTable);  // numbers for the names
//   names.find("Motor");         // FC 65535
//
// A name the symbol table defines as a block has the table's number. A
// header name the table does not define gets a free number of its kind,
// counted down from the top of the range, so that it never takes the
// number of a numbered block of the sources or of a block in the table.
// An organization block named by a symbol the table does not define is
// OB 1 when it is the program's only organization block. Names are matched
// without regard to the case of ASCII letters, as in the symbol table.

#include "source/sourceerror.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace softplc {

class SymbolTable; // symbols.h

struct BlockRef {
    std::string kind; // "OB", "FC", "FB", "DB", "UDT", "SFC", "SFB"
    int number = 0;
    std::string text() const { return kind + " " + std::to_string(number); }
};

// A number given to a header name the symbol table does not define.
struct GivenNumber {
    std::string name; // as written, without quotes
    BlockRef block;
    int line = 0; // of the header
};

class BlockNames {
public:
    // Finds the block headers of `lines`: the numbers taken by numbered
    // blocks and the names of the others.
    void collect(const std::vector<std::string_view>& lines);
    // Numbers for the names collected; throws DbSourceError at the header
    // when a name cannot name its block (the table gives it to a block of
    // another kind or to an address, two kinds of block share it, an
    // organization block cannot be numbered).
    void resolve(const SymbolTable* table);

    // The block `name` (without quotes) stands for, from the headers or the
    // symbol table; nullopt when none.
    std::optional<BlockRef> find(std::string_view name) const;
    // `text` with every "quoted" name of a block written as its kind and
    // number ("Mode", "Mode_DB" -> FB 65535, DB 65535); a quoted name that
    // is no block is left as written. False when text holds no quote.
    bool substitute(std::string_view text, std::string& out) const;

    const std::vector<GivenNumber>& given() const { return given_; }

    // The range of numbers of a kind of block.
    static int lowest(std::string_view kind) { return kind == "DB" ? 1 : 0; }
    static int highest(std::string_view kind) { return kind == "OB" ? 100 : 65535; }

private:
    struct Header {
        std::string kind;
        std::string name;
        int line = 0, column = 0;
    };
    std::vector<Header> named_;
    std::map<std::string, std::set<int>> taken_; // kind -> numbers of numbered blocks
    std::map<std::string, BlockRef> byName_;     // folded name -> block
    std::vector<GivenNumber> given_;
    const SymbolTable* table_ = nullptr;
};

} // namespace softplc
