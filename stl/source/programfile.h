#pragma once
// Reading a program file, for the panel and the headless runner alike: only
// a regular file is read (a folder, a pipe or a device is refused at once;
// it is opened without blocking, so a pipe with no writer cannot hang the
// program), and never more than the size limit.

#include "program/program.h"

#include <cstdint>
#include <string>

namespace softplc {

// The largest program file either front end reads.
inline constexpr std::int64_t MaxProgramFileBytes = 4 << 20;

// Fills text with the file's bytes; false with a message naming the file
// ("cannot read ...", "... is not a regular file ...", "... is too large
// ...") otherwise.
bool readProgramFile(const std::string& path, std::int64_t maxBytes, std::string& text,
                     std::string& error);

// The same rules for any text file the programs read; `kind` names what the
// file is meant to be ("symbol file", "variable table") and the message
// leaves the file's name to the caller: "cannot be read: <reason>", "not a
// regular file (a folder, a pipe or a device cannot be a <kind>)", "too
// large for a <kind> (more than N bytes)".
bool readTextFile(const std::string& path, std::int64_t maxBytes, const std::string& kind,
                  std::string& text, std::string& error);

// True when some block holds an instruction of its own (more than the
// block end the parser adds).
bool hasInstructions(const Program& program);

} // namespace softplc
