// Symbol table files: the format of a file, reading its text, loading the
// files a program names and the one beside it (symbols.h).

#include "source/symbols/symfile.h"

#include "text/sourcetext.h"

#include "source/programfile.h"

#include <cctype>
#include <filesystem>
#include <sys/stat.h>

namespace softplc {

namespace {

// UTF-8 stays; anything else is taken as Latin-1 (the tool's exports are).
std::string decode(std::string_view raw) {
    std::string text = validUtf8(raw) ? std::string(raw) : latin1ToUtf8(raw);
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    return text;
}

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
            if (i < text.size() || start < i)
                lines.push_back(text.substr(start, i - start));
            if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    return lines;
}

std::string extensionOf(std::string_view fileName) {
    const size_t slash = fileName.find_last_of('/');
    const std::string_view base =
        slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const size_t dot = base.find_last_of('.');
    return dot == std::string_view::npos ? std::string() : upper(base.substr(dot + 1));
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

SymbolFormat symbolFormatOf(std::string_view fileName, std::string_view text) {
    const std::string ext = extensionOf(fileName);
    if (ext == "ASC")
        return SymbolFormat::Asc;
    if (ext == "SDF")
        return SymbolFormat::Sdf;
    if (ext == "CSV")
        return SymbolFormat::Csv;
    if (ext == "IO")
        return SymbolFormat::IoList;
    if (ext == "SEQ")
        return SymbolFormat::Seq;
    // By content: the first line that is not blank, or an I/O list header.
    const std::string decoded = decode(text.substr(0, 64 * 1024));
    const auto lines = splitLines(decoded);
    for (std::string_view l : lines)
        if (symfile::isIoHeader(l))
            return SymbolFormat::IoList;
    for (std::string_view l : lines) {
        const std::string_view t = trimSpace(l);
        if (t.empty())
            continue;
        size_t n = 0;
        while (n < t.size() && std::isdigit(static_cast<unsigned char>(t[n])))
            ++n;
        if (n > 0 && n < t.size() && t[n] == ',')
            return SymbolFormat::Asc;
        if (t.front() == '"')
            return SymbolFormat::Sdf;
        break;
    }
    return SymbolFormat::Csv;
}

std::optional<SymbolError> readSymbols(std::string_view raw, std::string_view fileName,
                                       SymbolTable& table, SymbolFormat format) {
    if (looksLikeUtf16(raw))
        return SymbolError{std::string(fileName), 1,
                           "the file looks like UTF-16 text; save it as UTF-8 or Latin-1"};
    if (format == SymbolFormat::Auto)
        format = symbolFormatOf(fileName, raw);
    const std::string text = decode(raw);
    const auto lines = splitLines(text);
    symfile::Reader r(fileName, table);
    try {
        switch (format) {
        case SymbolFormat::Asc:
            symfile::readAsc(lines, r);
            break;
        case SymbolFormat::Sdf:
            symfile::readSdf(lines, r);
            break;
        case SymbolFormat::IoList:
            symfile::readIoList(lines, r);
            break;
        case SymbolFormat::Seq:
            symfile::readSeq(lines, r);
            break;
        case SymbolFormat::Auto:
        case SymbolFormat::Csv:
            symfile::readCsv(lines, r);
            break;
        }
    } catch (const symfile::Failed& f) {
        return SymbolError{std::string(fileName), f.line, f.message};
    }
    for (Symbol& s : r.rows())
        table.add(std::move(s));
    return std::nullopt;
}

std::optional<SymbolError> loadSymbolFiles(const std::vector<std::string>& paths,
                                           SymbolTable& table) {
    SymbolTable fresh;
    for (const std::string& path : paths) {
        std::string text, why;
        if (!readTextFile(path, MaxProgramFileBytes, "symbol file", text, why))
            return SymbolError{path, 0, path + ": " + why, true};
        if (auto e = readSymbols(text, path, fresh))
            return e;
    }
    table = std::move(fresh);
    return std::nullopt;
}

std::string findSymbolFileBeside(const std::string& programPath) {
    const std::filesystem::path p(programPath);
    if (p.filename().empty())
        return {};
    for (const char* ext : {".asc", ".sdf", ".seq", ".csv", ".io"}) {
        std::filesystem::path c = p;
        c.replace_extension(ext);
        if (c != p && isRegularFile(c.string()))
            return c.string();
    }
    return {};
}

std::vector<std::string> findSymbolFilesBeside(const std::vector<std::string>& sources) {
    std::vector<std::string> out;
    for (const std::string& s : sources)
        if (std::string b = findSymbolFileBeside(s);
            !b.empty() && std::find(out.begin(), out.end(), b) == out.end())
            out.push_back(std::move(b));
    if (!out.empty() || sources.empty())
        return out;
    std::vector<std::filesystem::path> folders;
    for (const std::string& s : sources)
        if (auto f = std::filesystem::path(s).parent_path();
            std::find(folders.begin(), folders.end(), f) == folders.end())
            folders.push_back(f);
    std::vector<std::string> tables;
    for (const auto& folder : folders) {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(
                 folder.empty() ? std::filesystem::path(".") : folder, ec)) {
            const std::string ext = extensionOf(e.path().filename().string());
            if ((ext == "ASC" || ext == "SDF" || ext == "SEQ" || ext == "CSV") &&
                isRegularFile(e.path().string()))
                tables.push_back((folder / e.path().filename()).string());
        }
    }
    if (tables.size() == 1)
        out = tables;
    return out;
}

namespace {

// The given files plus those found beside the program, each once.
std::optional<SymbolError> loadWithBeside(const std::vector<std::string>& beside,
                                          const std::vector<std::string>& files,
                                          SymbolTable& table) {
    std::vector<std::string> all = files;
    for (const std::string& b : beside) {
        std::error_code ec;
        const auto key = std::filesystem::weakly_canonical(b, ec);
        const bool given = std::any_of(files.begin(), files.end(), [&](const std::string& f) {
            std::error_code ec2;
            return !ec && std::filesystem::weakly_canonical(f, ec2) == key && !ec2;
        });
        if (!given)
            all.push_back(b);
    }
    return loadSymbolFiles(all, table);
}

} // namespace

std::optional<SymbolError> loadProgramSymbols(const std::string& programPath,
                                              const std::vector<std::string>& files,
                                              SymbolTable& table) {
    const std::string beside = findSymbolFileBeside(programPath);
    return loadWithBeside(beside.empty() ? std::vector<std::string>{}
                                         : std::vector<std::string>{beside},
                          files, table);
}

std::optional<SymbolError> loadProgramSymbols(const std::vector<std::string>& sources,
                                              const std::vector<std::string>& files,
                                              SymbolTable& table) {
    if (sources.size() == 1)
        return loadProgramSymbols(sources.front(), files, table);
    return loadWithBeside(findSymbolFilesBeside(sources), files, table);
}

} // namespace softplc
