#pragma once
// Symbol tables: names for absolute addresses, so that a program can say
// U "START_OPERATION" instead of U E 1.2.
//
//   softplc::SymbolTable table;
//   if (auto err = softplc::loadSymbolFiles({"plants/basic/trenvik_app1.io"}, table))
//       std::cerr << err->toString() << '\n';     // file:line: message
//   softplc::ParseOptions po;
//   po.symbols = &table;
//   auto result = softplc::parseProgram(text, "prog.awl", po);
//
// Five file formats, chosen by the file's extension, else by its content
// (each read in symbols/):
//  .asc  the engineering tool's fixed-width export: "126," and a record of
//        symbol (24 characters), address (12), data type (10), comment (80)
//  .sdf  the tool's comma-separated export: "symbol","address","type","comment"
//  .csv  symbol,address[,type[,comment]] separated by ',' or ';', optional
//        header line, '#' comment lines
//  .seq  the assignment list: [=<TAB>]address<TAB>symbol[<TAB>comment]
//  .io   the trainers' I/O lists: the rows under an "Addr  Symbol" header
// An address is written in either mnemonic set (E/A/M/T/Z, PEW.. or
// I/Q/M/T/C, PIW..) and serves a program in either set. Names are matched
// without regard to the case of ASCII letters, as the engineering tool does:
// "Motor1" and "MOTOR1" are one symbol, and a table that holds both is
// refused.

#include "program/program.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace softplc {

enum class SymbolFormat : std::uint8_t { Auto, Asc, Sdf, Csv, IoList, Seq };

struct Symbol {
    std::string name;    // as written in the table
    std::string type;    // upper case: BOOL, BYTE, WORD, INT, TIMER, ...
    std::string comment; // may be empty
    // Kind, area, offset and bit as the parser decodes an absolute address;
    // OperandKind::None for a block (blockKind says which).
    Operand address;
    bool peripheral = false; // PEB/PEW/PED, PAB/PAW/PAD
    std::string blockKind;   // "OB", "FB", "FC", "SFB", "SFC", "DB", "UDT", "VAT"
    std::string file;        // where it was defined
    int line = 0;

    // The address in one mnemonic set: "E 0.0" or "I 0.0", "MW 10", "FC 1".
    std::string addressText(Mnemonics set) const;
};

struct SymbolError {
    std::string file;
    int line = 0; // 0: the file as a whole
    std::string message;
    bool unreadable = false; // the file could not be read at all
    // "file:line: message" (or "file: message")
    std::string toString() const;
};

class SymbolTable {
public:
    // The symbol of that name, ASCII letters in any case; nullptr if none.
    const Symbol* find(std::string_view name) const;
    // Adds the symbol; when its name is taken, adds nothing and returns the
    // symbol that holds it.
    const Symbol* add(Symbol s);
    const std::vector<Symbol>& symbols() const { return symbols_; }
    std::size_t size() const { return symbols_.size(); }
    bool empty() const { return symbols_.empty(); }

private:
    std::vector<Symbol> symbols_;
    std::unordered_map<std::string, std::size_t> index_; // folded name -> position
};

// The format of a table file: by extension, else by the first lines.
SymbolFormat symbolFormatOf(std::string_view fileName, std::string_view text);

// Adds the symbols of one file's text to `table`. On any error nothing is
// added and the error names the file, the line and the symbol. Accepts
// UTF-8 or Latin-1, LF, CR LF or CR.
std::optional<SymbolError> readSymbols(std::string_view text, std::string_view fileName,
                                       SymbolTable& table,
                                       SymbolFormat format = SymbolFormat::Auto);

// Reads the files in order into one table and replaces `table` with it only
// when every file loaded; a name defined in two files is an error naming
// both places.
std::optional<SymbolError> loadSymbolFiles(const std::vector<std::string>& paths,
                                           SymbolTable& table);

// The symbol file beside a program: same folder and base name, extension
// .asc, .sdf, .seq, .csv or .io, the first of them that exists (prog.awl ->
// prog.asc); empty when there is none.
std::string findSymbolFileBeside(const std::string& programPath);

// The symbol files beside a program of several sources: the file beside
// each source (findSymbolFileBeside); when there is none, the one symbol
// table (.asc, .sdf, .seq, .csv) of the sources' folder, if it holds exactly
// one.
std::vector<std::string> findSymbolFilesBeside(const std::vector<std::string>& sources);

// The panel's rule: the given files plus the file beside the program (unless
// it is one of them), loaded as by loadSymbolFiles.
std::optional<SymbolError> loadProgramSymbols(const std::string& programPath,
                                              const std::vector<std::string>& files,
                                              SymbolTable& table);
// The same for a program of several sources (findSymbolFilesBeside).
std::optional<SymbolError> loadProgramSymbols(const std::vector<std::string>& sources,
                                              const std::vector<std::string>& files,
                                              SymbolTable& table);

// Decodes a table's address in either mnemonic set ("E 0.0", "I0.0",
// "MW 10", "PIW 256", "T 5", "Z 1", "C 1", "FC 2"; program/address.h);
// false if it is none.
bool parseSymbolAddress(std::string_view text, Symbol& out);

// For the parser: the operand kinds an instruction takes, as a set of bits.
enum SymbolAccess : unsigned {
    AccessBit = 1u << 0,
    AccessByte = 1u << 1,
    AccessWord = 1u << 2,
    AccessDword = 1u << 3,
    AccessTimer = 1u << 4,
    AccessCounter = 1u << 5,
};

// Resolves a quoted operand ("name" as written) for the instruction
// `mnemonic` that takes the kinds in `accepted`. On failure returns nullopt
// and a message naming the symbol (and its data type when it does not fit).
std::optional<Operand> resolveSymbol(const SymbolTable* table, std::string_view quoted,
                                     std::string_view mnemonic, unsigned accepted, Mnemonics set,
                                     std::string& error);

} // namespace softplc
