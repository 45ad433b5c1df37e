#include "text/sourcetext.h"

#include <algorithm>
#include <cctype>

namespace softplc {

namespace {

// `s` without the characters at either end for which `blank` holds; the
// view stays inside `s` (an all-blank `s` gives the empty view at its end),
// so callers may take columns from where it starts.
template <class Blank> std::string_view trimWhere(std::string_view s, Blank blank) {
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

} // namespace

bool validUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n;
        if (c < 0x80)
            n = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            n = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            n = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            n = 3;
        else
            return false;
        if (i + n >= s.size() && n > 0)
            return false;
        for (size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n + 1;
    }
    return true;
}

std::string latin1ToUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size() + s.size() / 8);
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool looksLikeUtf16(std::string_view s) {
    if (s.size() >= 2 && ((s[0] == '\xFF' && s[1] == '\xFE') || (s[0] == '\xFE' && s[1] == '\xFF')))
        return true;
    // The first 512 byte pairs are enough to tell.
    const size_t pairs = std::min<size_t>(s.size() / 2, 512);
    if (pairs < 2)
        return false;
    size_t even = 0, odd = 0;
    for (size_t i = 0; i < pairs; ++i) {
        even += s[2 * i] == '\0';
        odd += s[2 * i + 1] == '\0';
    }
    const size_t most = std::max(even, odd), least = std::min(even, odd);
    return most * 4 >= pairs * 3 && least * 4 <= pairs;
}

std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return r;
}

bool isIdentStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isIdentChar(char c) {
    return isIdentStart(c) || (c >= '0' && c <= '9');
}

std::string_view stripComment(std::string_view s) {
    bool quote = false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\'')
            quote = !quote;
        else if (!quote && s[i] == '/' && i + 1 < s.size() && s[i + 1] == '/')
            return s.substr(0, i);
    }
    return s;
}

std::string_view trimBlanks(std::string_view s) {
    return trimWhere(s, [](char c) { return c == ' ' || c == '\t'; });
}

std::string_view trimSpace(std::string_view s) {
    return trimWhere(s, [](char c) { return isSpace(c); });
}

std::string_view trimWhiteSpace(std::string_view s) {
    return trimWhere(s, [](char c) { return isWhiteSpace(c); });
}

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

bool parseDecimal(std::string_view s, std::uint64_t max, std::uint64_t& out) {
    if (s.empty() || s.size() > 20)
        return false;
    std::uint64_t v = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        if (v > max)
            return false;
    }
    out = v;
    return true;
}

std::string leadingWord(std::string_view s) {
    s = trimWhiteSpace(s);
    size_t n = 0;
    while (n < s.size() && isIdentChar(s[n]))
        ++n;
    return upper(s.substr(0, n));
}

std::string excerpt(std::string_view s, std::size_t maxChars) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    std::size_t chars = 0, i = 0;
    while (i < s.size()) {
        if (chars == maxChars) {
            out += "...";
            break;
        }
        const auto c = static_cast<unsigned char>(s[i]);
        // The length of a well-formed UTF-8 sequence starting here, else 0.
        std::size_t len = c < 0x80                ? 1
                          : c >= 0xC2 && c < 0xE0 ? 2
                          : c >= 0xE0 && c < 0xF0 ? 3
                          : c >= 0xF0 && c < 0xF5 ? 4
                                                  : 0;
        for (std::size_t k = 1; k < len; ++k)
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                len = 0;
        if (len == 0 || c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
            i += 1;
        } else {
            out.append(s.substr(i, len));
            i += len;
        }
        ++chars;
    }
    return out;
}

} // namespace softplc
