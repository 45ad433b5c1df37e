#pragma once
// Text functions every stage of the STL engine shares: encodings of a
// program file, letters and names, blanks and white space, columns of byte
// positions.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace softplc {

// True when s follows the UTF-8 byte patterns: lead bytes C2..F4, each
// followed by its continuation bytes.
bool validUtf8(std::string_view s);

// Latin-1 bytes as UTF-8.
std::string latin1ToUtf8(std::string_view s);

// ASCII letters in upper case; other bytes as they are.
std::string upper(std::string_view s);
// Letters, digits and '_' as in names and labels.
bool isIdentStart(char c);
bool isIdentChar(char c);
// The line up to a // comment (outside '...' character constants).
std::string_view stripComment(std::string_view line);

// Column (1-based, in bytes) where `part`, a view into `line`, starts.
inline int byteColumn(std::string_view line, std::string_view part) {
    return static_cast<int>(part.data() - line.data()) + 1;
}

// `s` without the spaces and tabs at either end.
std::string_view trimBlanks(std::string_view s);

// Space, tab, form feed and vertical tab: the white space inside a line of a
// program (its statements and operands).
inline bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}
// `s` without the isSpace characters at either end.
std::string_view trimSpace(std::string_view s);

// Unsigned decimal digits only, at most max; false on anything else.
bool parseDecimal(std::string_view digits, std::uint64_t max, std::uint64_t& out);

// Spaces, tabs, carriage returns and line feeds: the white space of
// declarations that may run over several lines (a data block's STRUCT, a
// block's VAR sections, a CALL's parameter list) and of operands.
inline bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
// `s` without that white space at either end.
std::string_view trimWhiteSpace(std::string_view s);

// The first word (letters, digits, '_') of `s` after white space, upper
// case: the keyword that starts a line of a declaration.
std::string leadingWord(std::string_view s);

// True when `a` and `b` are one name: the same length and the same letters
// whatever their case (std::toupper).
bool sameName(std::string_view a, std::string_view b);

// True when the bytes look like UTF-16 rather than an 8-bit text: a UTF-16
// byte order mark (FF FE or FE FF), or NUL bytes in most of the even or
// most of the odd positions near the start, as ASCII text saved as UTF-16
// has them.
bool looksLikeUtf16(std::string_view s);

// A value from the input as a message may echo it: at most `maxChars`
// characters (then "..."), control characters, DEL and bytes that are not
// UTF-8 written as \xNN, so a huge or binary value stays one short line.
std::string excerpt(std::string_view s, std::size_t maxChars = 80);

// Columns (1-based, in characters) of byte positions in one UTF-8 line.
// Positions asked for left to right continue from the previous answer, so
// a line with many statements costs one pass however long it is.
class ColumnCounter {
public:
    explicit ColumnCounter(std::string_view line) : line_(line) {}

    int at(std::size_t i) {
        if (i < pos_) {
            pos_ = 0;
            col_ = 1;
        }
        for (; pos_ < i && pos_ < line_.size(); ++pos_)
            if ((static_cast<unsigned char>(line_[pos_]) & 0xC0) != 0x80)
                ++col_;
        return col_;
    }

private:
    std::string_view line_;
    std::size_t pos_ = 0;
    int col_ = 1;
};

} // namespace softplc
