// The variable table's text file: a version header, then one row per line
// with tab-separated fields; "//" comment lines. A bad line refuses the
// whole file with its line number.

#include "online/vartable.h"
#include "source/programfile.h"
#include "text/sourcetext.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace softplc {

namespace {

constexpr int Version = 1;
constexpr std::size_t MaxLineBytes = 4096;

struct Failed {
    int line;
    std::string message;
};

// "VARTABLE 1" in any case; throws for anything else.
void readHeader(std::string_view l, int no) {
    std::string u;
    for (char c : l)
        u += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    std::istringstream in(u);
    std::string word, extra;
    long version = 0;
    if (!(in >> word) || word != "VARTABLE" || !(in >> version) || (in >> extra))
        throw Failed{no, "expected the header line 'VARTABLE " + std::to_string(Version) + "'"};
    if (version > Version)
        throw Failed{no, "version " + std::to_string(version) +
                             " is newer than this program reads (" + std::to_string(Version) + ")"};
    if (version < 1)
        throw Failed{no, "version " + std::to_string(version) + " does not exist"};
}

VarRow readRow(std::string_view l, int no) {
    std::vector<std::string_view> f;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = l.find('\t', start);
        f.push_back(l.substr(start, tab == std::string_view::npos ? l.npos : tab - start));
        if (tab == std::string_view::npos)
            break;
        start = tab + 1;
    }
    while (f.size() > 1 && trimBlanks(f.back()).empty())
        f.pop_back();
    if (f.size() > 4)
        throw Failed{no, "expected at most 4 fields separated by tabs (address, format, modify "
                         "value, comment), found " +
                             std::to_string(f.size())};
    for (std::string_view s : f)
        for (char c : s)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                throw Failed{no, "a control character in a field"};
    f.resize(4);
    VarRow r;
    r.address = std::string(trimBlanks(f[0]));
    if (r.address.empty())
        throw Failed{no, "no address"};
    if (!trimBlanks(f[1]).empty()) {
        const auto fmt = varFormatFromName(f[1]);
        if (!fmt)
            throw Failed{no, "unknown format '" + std::string(trimBlanks(f[1])) +
                                 "' (BOOL, BIN, HEX, DEC, CHAR, REAL, S5TIME, TIME, COUNTER)"};
        r.format = *fmt;
    }
    r.modify = std::string(trimBlanks(f[2]));
    r.comment = std::string(trimBlanks(f[3]));
    // What can be checked without the program is checked now: the address
    // (unless it needs a symbol or a data block), its format and the value.
    const VarTarget t = resolveRow(r, VarContext{});
    if (!t.ok() && !t.needsProgram)
        throw Failed{no, "'" + r.address + "': " + t.error};
    if (t.ok() && !r.modify.empty() && t.where.kind != OperandKind::Timer &&
        t.where.kind != OperandKind::Counter) {
        std::string why;
        if (!parseModifyValue(r.modify, t.where.kind, t.format, why))
            throw Failed{no, "modify value " + why};
    }
    return r;
}

std::string clean(const std::string& s) {
    std::string out(s);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return std::string(trimBlanks(out));
}

} // namespace

std::string VarTableError::toString() const {
    return line > 0 ? file + ":" + std::to_string(line) + ": " + message : file + ": " + message;
}

std::optional<VarTableError> readVarTable(std::string_view text, std::string_view fileName,
                                          std::vector<VarRow>& rows) {
    const std::string file(fileName);
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::vector<VarRow> read;
    bool header = false;
    int no = 0;
    try {
        std::size_t pos = 0;
        while (pos < text.size()) {
            std::size_t end = text.find('\n', pos);
            if (end == std::string_view::npos)
                end = text.size();
            std::string_view l = text.substr(pos, end - pos);
            pos = end + 1;
            ++no;
            if (!l.empty() && l.back() == '\r')
                l.remove_suffix(1);
            if (l.size() > MaxLineBytes)
                throw Failed{no,
                             "the line is longer than " + std::to_string(MaxLineBytes) + " bytes"};
            const std::string_view t = trimBlanks(l);
            if (t.empty() || t.substr(0, 2) == "//")
                continue;
            if (!header) {
                readHeader(t, no);
                header = true;
                continue;
            }
            if (read.size() >= MaxVarTableRows)
                throw Failed{no, "more than " + std::to_string(MaxVarTableRows) + " rows"};
            read.push_back(readRow(l, no));
        }
    } catch (const Failed& f) {
        return VarTableError{file, f.line, f.message};
    }
    if (!header)
        return VarTableError{file, 0,
                             "no header line 'VARTABLE " + std::to_string(Version) +
                                 "': not a variable table"};
    rows = std::move(read);
    return std::nullopt;
}

std::string writeVarTable(const std::vector<VarRow>& rows) {
    std::string out = "// Trenvik variable table: address, format, modify value, comment; "
                      "separated by tabs\nVARTABLE " +
                      std::to_string(Version) + "\n";
    for (const VarRow& r : rows) {
        std::string f[4] = {clean(r.address), varFormatName(r.format), clean(r.modify),
                            clean(r.comment)};
        int n = 4;
        while (n > 1 && f[n - 1].empty())
            --n;
        for (int i = 0; i < n; ++i)
            out += (i ? "\t" : "") + f[i];
        out += '\n';
    }
    return out;
}

std::optional<VarTableError> loadVarTableFile(const std::string& path, std::vector<VarRow>& rows) {
    // Only a regular file, opened without blocking: a pipe or a device
    // would hang the loading for good.
    std::string text, why;
    if (!readTextFile(path, MaxVarTableFileBytes, "variable table", text, why))
        return VarTableError{path, 0, why};
    return readVarTable(text, path, rows);
}

std::optional<VarTableError> saveVarTableFile(const std::string& path,
                                              const std::vector<VarRow>& rows) {
    // Written beside and renamed, so a failed save leaves the old file.
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        const std::string text = writeVarTable(rows);
        if (!out || !out.write(text.data(), static_cast<std::streamsize>(text.size())) ||
            !out.flush()) {
            const std::string why = std::strerror(errno);
            std::remove(tmp.c_str());
            return VarTableError{path, 0, "cannot be written: " + why};
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        std::remove(tmp.c_str());
        return VarTableError{path, 0, "cannot be written: " + why};
    }
    return std::nullopt;
}

} // namespace softplc
