#include "stltokens.h"

#include "source/mnemoniclist.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <unordered_set>

namespace editor {

using softplc::Mnemonics;

namespace {

using WordSet = std::unordered_set<std::string>;

std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

const WordSet& instructions(Mnemonics set) {
    static const std::array<WordSet, 3> sets = [] {
        std::array<WordSet, 3> out;
        for (Mnemonics m : {Mnemonics::Auto, Mnemonics::German, Mnemonics::English})
            for (const std::string& s : softplc::instructionMnemonics(m, true))
                out[std::size_t(m)].insert(s);
        return out;
    }();
    return sets[std::size_t(set)];
}

const WordSet keywords = {
    "ORGANIZATION_BLOCK",
    "END_ORGANIZATION_BLOCK",
    "FUNCTION",
    "END_FUNCTION",
    "FUNCTION_BLOCK",
    "END_FUNCTION_BLOCK",
    "DATA_BLOCK",
    "END_DATA_BLOCK",
    "TYPE",
    "END_TYPE",
    "VAR_INPUT",
    "VAR_OUTPUT",
    "VAR_IN_OUT",
    "VAR",
    "VAR_TEMP",
    "END_VAR",
    "BEGIN",
    "NETWORK",
    "TITLE",
    "VERSION",
    "AUTHOR",
    "FAMILY",
    "NAME",
    "KNOW_HOW_PROTECT",
    "STRUCT",
    "END_STRUCT",
    "ARRAY",
    "OF",
    "CODE_VERSION1",
    "NON_RETAIN",
    "READ_ONLY",
    "UNLINKED",
    "STANDARD",
};

const WordSet dataTypes = {
    "BOOL",          "BYTE",     "WORD",      "DWORD",       "INT",     "DINT", "REAL",
    "S5TIME",        "TIME",     "DATE",      "TIME_OF_DAY", "TOD",     "CHAR", "STRING",
    "DATE_AND_TIME", "DT",       "TIMER",     "COUNTER",     "POINTER", "ANY",  "BLOCK_DB",
    "BLOCK_FB",      "BLOCK_FC", "BLOCK_SDB", "VOID",
};

const WordSet constantPrefixes = {
    "16",   "2", "8", "B", "W",    "DW",  "L",           "S5T", "S5TIME",        "T",
    "TIME", "C", "P", "D", "DATE", "TOD", "TIME_OF_DAY", "DT",  "DATE_AND_TIME",
};

const WordSet commonAddresses = {
    "M",   "MB", "MW", "MD", "T",  "DB", "DI", "DBX", "DBB", "DBW", "DBD", "DIX", "DIB", "DIW",
    "DID", "L",  "LB", "LW", "LD", "FC", "FB", "SFC", "SFB", "OB",  "UDT", "AR1", "AR2", "STW"};
const WordSet germanAddresses = {"E", "EB",  "EW",  "ED",  "A",   "AB",  "AW",  "AD",
                                 "Z", "PEB", "PEW", "PED", "PAB", "PAW", "PAD", "BIE"};
const WordSet englishAddresses = {"I", "IB",  "IW",  "ID",  "Q",   "QB",  "QW",  "QD",
                                  "C", "PIB", "PIW", "PID", "PQB", "PQW", "PQD", "BR"};
// Status bits as operands: U OV, O ==0, ...
const WordSet statusBits = {"OV", "OS", "UO", "==0", "<>0", ">0", "<0", ">=0", "<=0"};

// Jump instructions: their operand is a label.
const WordSet jumps = {"SPA", "SPB", "SPBN", "SPBB", "SPBNB", "SPBI", "SPBIN", "SPO", "SPS",
                       "SPZ", "SPN", "SPP",  "SPM",  "SPPZ",  "SPMZ", "SPU",   "SPL", "LOOP",
                       "JU",  "JC",  "JCN",  "JCB",  "JNB",   "JBI",  "JNBI",  "JO",  "JOS",
                       "JZ",  "JN",  "JP",   "JM",   "JPZ",   "JMZ",  "JUO",   "JL"};

bool isIdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool isIdentifier(std::string_view w) {
    return !w.empty() && (std::isalpha(static_cast<unsigned char>(w[0])) || w[0] == '_') &&
           std::all_of(w.begin(), w.end(), isIdentChar);
}

bool isAddress(const std::string& u, Mnemonics set) {
    if (statusBits.count(u))
        return true;
    std::size_t n = 0;
    while (n < u.size() && std::isalpha(static_cast<unsigned char>(u[n])))
        ++n;
    if (n == 0 || (n < u.size() && !std::isdigit(static_cast<unsigned char>(u[n]))))
        return false;
    const std::string p = u.substr(0, n);
    if (commonAddresses.count(p))
        return true;
    if (set != Mnemonics::English && germanAddresses.count(p))
        return true;
    return set != Mnemonics::German && englishAddresses.count(p);
}

bool isNumber(std::string_view w) {
    std::size_t i = (!w.empty() && (w[0] == '+' || w[0] == '-')) ? 1 : 0;
    if (i >= w.size() || !std::isdigit(static_cast<unsigned char>(w[i])))
        return false;
    for (; i < w.size(); ++i) {
        const char c = w[i];
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == 'e' ||
              c == 'E' || ((c == '+' || c == '-') && (w[i - 1] == 'e' || w[i - 1] == 'E'))))
            return false;
    }
    return true;
}

bool isConstant(const std::string& u) {
    const std::size_t hash = u.find('#');
    if (hash == std::string::npos || hash == 0)
        return false;
    std::string prefix = u.substr(0, hash);
    if (!prefix.empty() && (prefix[0] == '+' || prefix[0] == '-'))
        prefix.erase(0, 1);
    return constantPrefixes.count(prefix) > 0;
}

bool wordEnd(std::string_view line, std::size_t i) {
    const char c = line[i];
    return c == ' ' || c == '\t' || c == ';' || c == ',' || c == '"' || c == '\'' || c == '\r' ||
           c == '\n' || (c == '/' && i + 1 < line.size() && line[i + 1] == '/');
}

} // namespace

bool isInstruction(std::string_view word, Mnemonics set) {
    return instructions(set).count(upper(word)) > 0;
}

std::vector<Token> tokenizeLine(std::string_view line, Mnemonics set) {
    std::vector<Token> out;
    const auto add = [&](std::size_t start, std::size_t len, TokenStyle s) {
        out.push_back({int(start), int(len), s});
    };
    int words = 0; // words of the statement so far (a label is none)
    TokenStyle previous = TokenStyle::Default;
    std::string previousWord;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == ';' || c == ',' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
            add(i, line.size() - i, TokenStyle::Comment);
            break;
        }
        if (c == '"' || c == '\'') {
            const std::size_t close = line.find(c, i + 1);
            const std::size_t end = close == std::string_view::npos ? line.size() : close + 1;
            add(i, end - i, c == '"' ? TokenStyle::Symbol : TokenStyle::String);
            previous = c == '"' ? TokenStyle::Symbol : TokenStyle::String;
            ++words;
            i = end;
            continue;
        }
        if (c == '#' && i + 1 < line.size() && (isIdentChar(line[i + 1]))) {
            std::size_t end = i + 1;
            while (end < line.size() && (isIdentChar(line[end]) || line[end] == '.'))
                ++end;
            add(i, end - i, TokenStyle::Local);
            previous = TokenStyle::Local;
            ++words;
            i = end;
            continue;
        }
        std::size_t end = i;
        while (end < line.size() && !wordEnd(line, end))
            ++end;
        std::string_view w = line.substr(i, end - i);
        const std::string u = upper(w);
        // A jump label: up to four characters and a colon, before the statement.
        if (words == 0 && w.size() >= 2 && w.back() == ':' && w.size() <= 5 &&
            isIdentifier(w.substr(0, w.size() - 1))) {
            add(i, w.size() - 1, TokenStyle::Label);
            i = end;
            continue;
        }
        TokenStyle s = TokenStyle::Default;
        if (u == "TITLE" || u.rfind("TITLE=", 0) == 0) {
            // The rest of the line is the title's text.
            add(i, 5, TokenStyle::Keyword);
            std::size_t t = i + 5;
            while (t < line.size() && (line[t] == ' ' || line[t] == '\t' || line[t] == '='))
                ++t;
            if (t < line.size())
                add(t, line.size() - t, TokenStyle::Comment);
            break;
        }
        if (keywords.count(u))
            s = TokenStyle::Keyword;
        else if (dataTypes.count(u))
            s = TokenStyle::DataType;
        else if (isConstant(u))
            s = TokenStyle::Constant;
        else if (isNumber(w))
            s = previous == TokenStyle::Address &&
                        u.find_first_not_of("0123456789.") == std::string::npos
                    ? TokenStyle::Address
                    : TokenStyle::Constant;
        else if (words == 0 && instructions(set).count(u))
            s = TokenStyle::Instruction;
        else if (words == 1 && previous == TokenStyle::Instruction && jumps.count(previousWord) &&
                 isIdentifier(w) && w.size() <= 4)
            s = TokenStyle::Label;
        else if (words > 0 && isAddress(u, set))
            s = TokenStyle::Address;
        if (s != TokenStyle::Default)
            add(i, w.size(), s);
        previous = s;
        previousWord = u;
        ++words;
        i = end;
    }
    return out;
}

} // namespace editor
