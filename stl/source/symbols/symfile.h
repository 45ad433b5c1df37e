#pragma once
// What the symbol table files share inside source/symbols/: the row check
// every format's reader feeds, the columns and fields of a line, and the
// readers of the four formats. Not for use outside this folder.

#include "source/symbols.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace softplc::symfile {

// A file that cannot be read as a symbol table: the line (0 for the file as
// a whole) and the reason.
struct Failed {
    int line;
    std::string message;
};

// The key a name is found by: ASCII letters folded to upper case.
std::string fold(std::string_view name);

// The rows of one file, checked one by one before any joins the table.
class Reader {
public:
    Reader(std::string_view fileName, const SymbolTable& existing)
        : file_(fileName), existing_(existing) {}

    // Checks one row and keeps it; throws Failed.
    void add(int line, std::string_view name, std::string_view address, std::string_view type,
             std::string_view comment);

    std::vector<Symbol>& rows() { return rows_; }

private:
    std::string file_;
    const SymbolTable& existing_;
    std::unordered_map<std::string, int> seen_;
    std::vector<Symbol> rows_;
};

// Byte index of character `chars` (UTF-8) in s, or s.size().
inline std::size_t byteOfChar(std::string_view s, std::size_t chars) {
    std::size_t i = 0;
    while (i < s.size() && chars > 0) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
            ++i;
        --chars;
    }
    return i;
}

// Characters [from, from + count) of a UTF-8 line.
inline std::string_view charSlice(std::string_view s, std::size_t from, std::size_t count) {
    const std::size_t a = byteOfChar(s, from);
    const std::size_t b = a + byteOfChar(s.substr(a), count);
    return s.substr(a, b - a);
}

// Characters (UTF-8) in s.
inline std::size_t charCount(std::string_view s) {
    return static_cast<std::size_t>(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Fields of a delimited line; "..." quotes a field ("" is a quote inside).
// False when a quote is not closed.
bool splitFields(std::string_view line, char sep, std::vector<std::string>& out);

// The readers of the formats: each adds the rows of a file's lines to
// `r`, and throws Failed on a line it cannot take.
void readAsc(const std::vector<std::string_view>& lines, Reader& r);
void readSdf(const std::vector<std::string_view>& lines, Reader& r);
void readCsv(const std::vector<std::string_view>& lines, Reader& r);
void readIoList(const std::vector<std::string_view>& lines, Reader& r);
void readSeq(const std::vector<std::string_view>& lines, Reader& r);

// True for the header line "Addr  Symbol ..." of a trainer's I/O list.
bool isIoHeader(std::string_view line);

} // namespace softplc::symfile
