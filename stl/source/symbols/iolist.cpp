// The trainers' I/O lists (.io).

#include "source/symbols/symfile.h"

#include "text/sourcetext.h"

#include <cctype>

namespace softplc::symfile {

namespace {

// An address as the I/O lists write it at the start of a row: letters
// followed by a digit ("E0.0", "A10.3", "EW2").
bool looksLikeAddress(std::string_view word) {
    size_t n = 0;
    while (n < word.size() && std::isalpha(static_cast<unsigned char>(word[n])))
        ++n;
    return n > 0 && n <= 3 && n < word.size() && std::isdigit(static_cast<unsigned char>(word[n]));
}

std::string_view firstWord(std::string_view s, size_t& end) {
    size_t a = 0;
    while (a < s.size() && isSpace(s[a]))
        ++a;
    end = a;
    while (end < s.size() && !isSpace(s[end]))
        ++end;
    return s.substr(a, end - a);
}

} // namespace

bool isIoHeader(std::string_view line) {
    size_t e1 = 0, e2 = 0;
    const std::string_view w1 = firstWord(line, e1);
    const std::string_view w2 = firstWord(line.substr(e1), e2);
    return upper(w1) == "ADDR" && upper(w2) == "SYMBOL";
}

// The trainers' I/O lists: a header line "Addr  Symbol  Meaning  ..." opens
// a table; rows start in the first column with an address; the Meaning
// column becomes the comment. Any other line closes the table.
void readIoList(const std::vector<std::string_view>& lines, Reader& r) {
    bool inTable = false;
    size_t meaningFrom = 0, meaningTo = std::string::npos; // characters
    int rows = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int no = static_cast<int>(i) + 1;
        const std::string_view l = lines[i];
        const std::string_view t = trimSpace(l);
        if (isIoHeader(l)) {
            inTable = true;
            const std::string u = upper(l);
            const size_t m = u.find("MEANING");
            meaningFrom = m == std::string::npos ? std::string::npos : charCount(l.substr(0, m));
            meaningTo = std::string::npos;
            if (m != std::string::npos) {
                size_t k = m + 7;
                while (k < u.size() && isSpace(u[k]))
                    ++k;
                if (k < u.size())
                    meaningTo = charCount(l.substr(0, k));
            }
            continue;
        }
        // Blank lines and the dashes under the header stay inside the table.
        if (!inTable || t.empty() || t.find_first_not_of("- \t") == std::string_view::npos)
            continue;
        size_t e1 = 0, e2 = 0;
        const std::string_view addr = firstWord(l, e1);
        if (isSpace(l.front()) || !looksLikeAddress(addr)) {
            inTable = false;
            continue;
        }
        const std::string_view name = firstWord(l.substr(e1), e2);
        if (name.empty())
            throw Failed{no, "the row of " + excerpt(addr) + " has no symbol"};
        std::string_view comment;
        if (meaningFrom != std::string::npos && charCount(l) > meaningFrom)
            comment = charSlice(l, meaningFrom,
                                meaningTo == std::string::npos ? std::string::npos
                                                               : meaningTo - meaningFrom);
        r.add(no, name, addr, "", comment);
        ++rows;
    }
    if (rows == 0)
        throw Failed{0, "no I/O list rows found (expected a line \"Addr  Symbol ...\" and rows "
                        "such as \"E0.0  POWER_ON ...\")"};
}

} // namespace softplc::symfile
