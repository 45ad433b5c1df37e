// Programs of several sources: the files of folders, reading, the joined
// text, and the parse with errors by source (sources.h).

#include "source/sources.h"

#include "source/parser/parserimpl.h"
#include "source/programfile.h"
#include "text/sourcetext.h"

#include <algorithm>
#include <filesystem>

namespace softplc {

bool isSourceFileName(const std::string& path) {
    const std::string ext = upper(std::filesystem::path(path).extension().string());
    return ext == ".AWL" || ext == ".DB" || ext == ".UDT" || ext == ".SRC" || ext == ".TXT";
}

bool programSourceFiles(const std::vector<std::string>& paths, std::vector<std::string>& files,
                        std::string& error) {
    files.clear();
    for (const std::string& path : paths) {
        std::error_code ec;
        if (!std::filesystem::is_directory(path, ec)) {
            files.push_back(path);
            continue;
        }
        std::vector<std::string> found;
        for (const auto& e : std::filesystem::directory_iterator(path, ec))
            if (std::error_code fe; e.is_regular_file(fe) && isSourceFileName(e.path().string()))
                found.push_back(e.path().string());
        if (ec) {
            error = "cannot read the folder " + path + ": " + ec.message();
            return false;
        }
        if (found.empty()) {
            error = "the folder " + path + " holds no source files (.awl, .db, .udt, .src or .txt)";
            return false;
        }
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    if (files.size() > MaxSourceFiles) {
        error = "too many source files (" + std::to_string(files.size()) + "; at most " +
                std::to_string(MaxSourceFiles) + ")";
        return false;
    }
    return true;
}

bool readSourceFiles(const std::vector<std::string>& files, std::int64_t maxBytes,
                     std::vector<SourceFile>& sources, std::string& error) {
    sources.clear();
    for (const std::string& f : files) {
        SourceFile s;
        s.name = f;
        if (!readProgramFile(f, maxBytes, s.text, error))
            return false;
        sources.push_back(std::move(s));
    }
    return true;
}

std::string joinSources(const std::vector<SourceFile>& sources, std::vector<ProgramSource>* parts) {
    if (parts)
        parts->clear();
    auto utf8 = [](std::string_view raw) {
        std::string t = validUtf8(raw) ? std::string(raw) : latin1ToUtf8(raw);
        if (t.rfind("\xEF\xBB\xBF", 0) == 0)
            t.erase(0, 3);
        return t;
    };
    if (sources.size() == 1)
        return utf8(sources.front().text);
    std::string out;
    int line = 1;
    for (const SourceFile& s : sources) {
        out += "// ---- " + std::filesystem::path(s.name).filename().string() + " ----\n";
        ++line;
        const std::string t = utf8(s.text);
        ProgramSource part{s.name, line, 0};
        for (size_t i = 0; i < t.size(); ++i) {
            if (t[i] == '\r') {
                if (i + 1 < t.size() && t[i + 1] == '\n')
                    ++i;
                out += '\n';
                ++part.lines;
            } else {
                out += t[i];
                if (t[i] == '\n')
                    ++part.lines;
            }
        }
        if (!t.empty() && t.back() != '\n' && t.back() != '\r') {
            out += '\n';
            ++part.lines;
        }
        line += part.lines;
        if (parts)
            parts->push_back(std::move(part));
    }
    return out;
}

ParseResult parseSources(const std::vector<SourceFile>& sources, const ParseOptions& options) {
    if (sources.empty())
        return ParseError{"<program>", 1, 1, "no source files"};
    if (sources.size() == 1)
        return parseProgram(sources.front().text, sources.front().name, options);
    for (const SourceFile& s : sources)
        if (looksLikeUtf16(s.text))
            return ParseError{s.name, 1, 1,
                              "the file looks like UTF-16 text; save it as UTF-8 or Latin-1"};
    std::vector<ProgramSource> parts;
    const std::string text = joinSources(sources, &parts);
    parse::Parser p(sources.front().name, options);
    p.setParts(std::move(parts));
    return p.run(text);
}

} // namespace softplc
