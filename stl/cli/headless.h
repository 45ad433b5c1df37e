#pragma once
// Running a program without a window: command-line options and the run
// itself, kept apart from main() so tests call it directly. The same options
// serve the windowed program, which adds --run, --runp and --min-cycle.
//
//   trenvik_softplc --headless [options] <program.awl>
//   trenvik_softplc [--run|--runp] [--min-cycle=MS] [options] [<program.awl>]
//
// Exit statuses (HeadlessExit): 0 the program ran its cycles or stopped by
// CALL SFC 46; 1 usage error or unreadable file; 2 parse error; 3 failed
// assertion; 4 runtime error (including cycle time exceeded); 5 cycle limit
// reached while a self-checking program was still running.

#include "cpu/force.h"
#include "program/program.h"
#include "source/sources.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace softplc {

enum HeadlessExit : int {
    ExitOk = 0,
    ExitUsage = 1,
    ExitParse = 2,
    ExitAssertion = 3,
    ExitRuntime = 4,
    ExitCycleLimit = 5,
};

// One byte, word or double word to preset or print: "EB0", "AW 8", "MD10",
// or one of a data block (print only): "DB10.DBW4", "DB10.DBX4.0".
struct MemoryRef {
    char area = 'E'; // 'E' input, 'A' output, 'M' marker, 'D' data block
    int width = 1;   // 1, 2, 4 (a DBX bit: 1)
    int offset = 0;
    int block = 0;    // 'D': the data block's number
    int bit = -1;     // 'D': the bit of a DBX, -1 for a byte, word or double word
    std::string text; // as written, upper case, without blanks
};

struct HeadlessOptions {
    std::string file;               // the first source given (file or folder)
    std::vector<std::string> files; // every source given: files and folders
    bool verbose = false;           // --verbose: the sources and the block numbers given
    bool headless = false;
    bool help = false;
    bool extended = false; // --selfcheck
    bool realTime = false; // --realtime
    Mnemonics mnemonics = Mnemonics::Auto;
    std::int64_t cycleLimitMs = 150;
    std::int64_t periodMs = 10; // time between cycle starts
    std::uint64_t cycles = 1000;
    std::vector<std::pair<MemoryRef, std::uint32_t>> presets;
    std::vector<MemoryRef> prints;
    std::vector<std::string> symbolFiles; // --symbols, in order
    bool quiet = false;
    int clockMemoryByte = -1;  // --clock-memory=N: marker byte N; -1 none
    int cpuFamily = 300;       // --cpu=300|400
    Forces forces;             // --force=E0.3=1 (repeatable), both front ends
    std::string varTable;      // --vartable=FILE: the panel opens this variable table
    bool monitor = false;      // --monitor: print the program status of the last cycle
    std::uint32_t trigger = 0; // --trigger=N: ... of the last cycle line N ran with RLO 1
    // Windowed program only: the mode to start in (STOP unless --run or
    // --runp), the minimum time between cycle starts.
    enum class Start { Stop, Run, RunP } start = Start::Stop;
    std::int64_t minCycleMs = 10;
    // --edit [FILES]: the panel opens the program editor with these files
    // (the first is also loaded as the program).
    bool edit = false;
    std::vector<std::string> editFiles;
};

// Parses argv[1..]. On a usage error returns nullopt and sets `error`.
std::optional<HeadlessOptions> parseCommandLine(const std::vector<std::string>& args,
                                                std::string& error);

std::string usageText();

// Parses "EB0", "EW 2", "AB8", "MD10" (German or English letters), and
// "DB10.DBB4", "DB10.DBW 4", "DB10.DBD4", "DB10.DBX4.0". Whether a data
// block exists and is long enough is only known once the program is
// parsed (dataBlockRefError).
std::optional<MemoryRef> parseMemoryRef(std::string_view text);

// Why a data block reference cannot be printed from this program (the
// block is missing, or the access goes past its end); empty when it can.
std::string dataBlockRefError(const MemoryRef& ref, const Program& program);

// Reads the file, runs it, prints the chosen bytes to `out` and the
// diagnostics to `err`, and returns the exit status.
int runHeadless(const HeadlessOptions& options, std::ostream& out, std::ostream& err);

// As runHeadless, with the program text given directly.
int runHeadlessText(const HeadlessOptions& options, std::string_view text, std::ostream& out,
                    std::ostream& err);

// As runHeadless, with the sources read; `symbolsBeside` adds the symbol
// tables beside them (findSymbolFilesBeside) to the --symbols files.
int runHeadlessSources(const HeadlessOptions& options, const std::vector<SourceFile>& sources,
                       bool symbolsBeside, std::ostream& out, std::ostream& err);

} // namespace softplc
