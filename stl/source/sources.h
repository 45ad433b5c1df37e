#pragma once
// Programs of several sources: a library of functions in one file, the data
// blocks in another, OB 1 in a third.
//
//   std::vector<std::string> files;
//   if (!programSourceFiles({"lib.awl", "main.awl"}, files, error)) ...
//   std::vector<SourceFile> sources;
//   if (!readSourceFiles(files, MaxProgramFileBytes, sources, error)) ...
//   auto result = parseSources(sources, options);
//
// The sources are parsed as one text, each after a comment line with its
// name (joinSources), so blocks may be in any order across the files; each
// source holds whole blocks, and errors name the source and its line.

#include "program/program.h"
#include "source/parser.h"

#include <cstdint>
#include <string>
#include <vector>

namespace softplc {

struct SourceFile {
    std::string name; // as errors name it: the path, or the file's name
    std::string text; // the file's bytes: UTF-8 or Latin-1, LF, CR LF or CR
};

// The most files a program of several sources is read from.
inline constexpr std::size_t MaxSourceFiles = 256;

// True for the extensions of source files: .awl, .db, .udt, .src, .txt
// (any case).
bool isSourceFileName(const std::string& path);

// The files of a program given as files and folders: a file as it is, a
// folder as its source files (isSourceFileName) sorted by name. False with
// a message naming the path when one is missing, a folder holds no source,
// or there are more than MaxSourceFiles.
bool programSourceFiles(const std::vector<std::string>& paths, std::vector<std::string>& files,
                        std::string& error);

// Reads each file (readProgramFile, at most maxBytes each); the sources are
// named by their paths.
bool readSourceFiles(const std::vector<std::string>& files, std::int64_t maxBytes,
                     std::vector<SourceFile>& sources, std::string& error);

// The program's text: the only source's text, or every source after a line
// "// ---- name ----", in UTF-8 with LF line ends. `parts` (if given) gets
// where each source is when there are several.
std::string joinSources(const std::vector<SourceFile>& sources,
                        std::vector<ProgramSource>* parts = nullptr);

// Parses a program of one or several sources. One source is parsed as
// parseProgram(text, name) parses it; with several, Program::sources tells
// where each is in the program's text (joinSources) and Program::fileName
// is the first source's name.
ParseResult parseSources(const std::vector<SourceFile>& sources, const ParseOptions& options = {});

} // namespace softplc
