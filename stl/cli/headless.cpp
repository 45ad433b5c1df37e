#include "cli/headless.h"

#include "online/monitortext.h"
#include "source/parser.h"
#include "source/programfile.h"
#include "source/symbols.h"
#include "text/sourcetext.h"

#include "cpu/cpu.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <memory>
#include <ostream>
#include <sstream>

namespace softplc {

namespace {

// Decimal, 16#hex, 2#binary; negative decimals as two's complement.
bool parseValue(std::string_view s, std::uint32_t& out) {
    std::string u;
    for (char c : s)
        if (c != '_')
            u += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    int radix = 10;
    for (const char* p : {"DW#16#", "W#16#", "B#16#", "16#", "0X"})
        if (u.rfind(p, 0) == 0) {
            radix = 16;
            u.erase(0, std::string_view(p).size());
            break;
        }
    if (u.rfind("2#", 0) == 0) {
        radix = 2;
        u.erase(0, 2);
    }
    bool neg = radix == 10 && !u.empty() && u.front() == '-';
    if (neg)
        u.erase(0, 1);
    if (u.empty() || u.size() > 32)
        return false;
    std::uint64_t v = 0;
    for (char c : u) {
        int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                            : 99;
        if (d >= radix)
            return false;
        v = v * static_cast<unsigned>(radix) + static_cast<unsigned>(d);
        if (v > 0xFFFFFFFFull)
            return false;
    }
    out = static_cast<std::uint32_t>(neg ? (0 - v) : v);
    return true;
}

std::string hex(std::uint32_t v, int width) {
    std::ostringstream o;
    o << std::uppercase << std::hex << std::setw(width * 2) << std::setfill('0') << v;
    return o.str();
}

} // namespace

namespace {

// "DB10.DBW4" (blanks already removed, upper case): block, width, offset,
// and for DBX the bit.
// Bytes of a B, W or D access; 0 for any other letter.
int widthOfLetter(char c) {
    return c == 'B' ? 1 : c == 'W' ? 2 : c == 'D' ? 4 : 0;
}

std::optional<MemoryRef> parseDataBlockRef(const std::string& u) {
    const size_t dot = u.find('.');
    std::uint64_t block = 0, offset = 0, bit = 0;
    if (dot == std::string::npos ||
        !parseDecimal(std::string_view(u).substr(2, dot - 2), 65535, block) || block == 0)
        return std::nullopt;
    const std::string_view rest = std::string_view(u).substr(dot + 1);
    if (rest.size() < 4 || rest.substr(0, 2) != "DB")
        return std::nullopt;
    MemoryRef r;
    r.area = 'D';
    r.block = static_cast<int>(block);
    std::string_view number = rest.substr(3);
    if (rest[2] == 'X') {
        const size_t bitDot = number.find('.');
        if (bitDot == std::string_view::npos || !parseDecimal(number.substr(bitDot + 1), 7, bit))
            return std::nullopt;
        number = number.substr(0, bitDot);
        r.bit = static_cast<int>(bit);
        r.width = 1;
    } else if ((r.width = widthOfLetter(rest[2])) == 0) {
        return std::nullopt;
    }
    if (!parseDecimal(number, 65535, offset))
        return std::nullopt;
    r.offset = static_cast<int>(offset);
    r.text = u;
    return r;
}

std::string dataBlockRefText(const MemoryRef& r) {
    std::string t = "DB" + std::to_string(r.block) + ".DB";
    t += r.bit >= 0 ? 'X' : r.width == 1 ? 'B' : r.width == 2 ? 'W' : 'D';
    t += std::to_string(r.offset);
    if (r.bit >= 0)
        t += "." + std::to_string(r.bit);
    return t;
}

} // namespace

std::string dataBlockRefError(const MemoryRef& ref, const Program& program) {
    if (ref.area != 'D')
        return {};
    const DataBlock* db = program.findDataBlock(ref.block);
    if (!db)
        return ref.text + ": DB " + std::to_string(ref.block) + " is not in this program";
    const std::size_t length = db->initial.size();
    if (static_cast<std::size_t>(ref.offset + ref.width) > length)
        return ref.text + ": DB " + std::to_string(ref.block) + " is " + std::to_string(length) +
               " bytes long (bytes 0 to " + std::to_string(length == 0 ? 0 : length - 1) +
               "); this needs " +
               (ref.width == 1 ? "byte " + std::to_string(ref.offset)
                               : "bytes " + std::to_string(ref.offset) + " to " +
                                     std::to_string(ref.offset + ref.width - 1));
    return {};
}

std::optional<MemoryRef> parseMemoryRef(std::string_view text) {
    std::string u;
    for (char c : text)
        if (c != ' ')
            u += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (u.size() < 3)
        return std::nullopt;
    if (u.rfind("DB", 0) == 0 && std::isdigit(static_cast<unsigned char>(u[2])))
        return parseDataBlockRef(u);
    MemoryRef r;
    switch (u[0]) {
    case 'E':
    case 'I':
        r.area = 'E';
        break;
    case 'A':
    case 'Q':
        r.area = 'A';
        break;
    case 'M':
        r.area = 'M';
        break;
    default:
        return std::nullopt;
    }
    if ((r.width = widthOfLetter(u[1])) == 0)
        return std::nullopt;
    std::uint64_t n;
    const int size = r.area == 'M' ? Cpu::MarkerBytes : Cpu::ImageBytes;
    if (!parseDecimal(std::string_view(u).substr(2), static_cast<std::uint64_t>(size - r.width), n))
        return std::nullopt;
    r.offset = static_cast<int>(n);
    r.text = u;
    return r;
}

std::string usageText() {
    return "usage: trenvik_softplc [--run|--runp] [--min-cycle=MS] [options] [<source>...]\n"
           "       trenvik_softplc --headless [options] <source>...\n"
           "  <source>            an STL source (.awl); several sources or a folder of them\n"
           "                      (.awl .db .udt .src .txt) make one program, with the\n"
           "                      symbol table beside them (.asc .sdf .seq .csv)\n"
           "  --run               start the panel in RUN (default STOP)\n"
           "  --runp              start the panel in RUN-P\n"
           "  --min-cycle=MS      panel: minimum time between cycle starts (default 10)\n"
           "  --cycles=N          run at most N cycles (default 1000)\n"
           "  --period=MS         simulated time between cycle starts (default 10)\n"
           "  --cycle-time=MS     cycle monitoring time (default 150)\n"
           "  --input=EB0=5       preset input bytes/words (EB, EW, ED; repeatable)\n"
           "  --print=AB8,MW10    print these bytes, words or double words at the end\n"
           "                      (AB8..AB15 a range; DB10.DBW4, DB10.DBX4.0 of data blocks)\n"
           "  --force=E0.3=1      force an input or output bit, byte, word or double word\n"
           "                      (AB4=16#FF; repeatable; the panel lights FRCE)\n"
           "  --selfcheck         enable __ASSERT.., __STWRST, __SLEEP\n"
           "  --mnemonics=de|en   mnemonic set (default: detected)\n"
           "  --symbols=FILE      symbol table for \"quoted\" operands: .asc, .sdf, .seq,\n"
           "                      .csv or an I/O list .io (repeatable; the panel also takes\n"
           "                      the file beside the program: prog.awl -> prog.asc/.sdf/\n"
           "                      .seq/.csv/.io)\n"
           "  --clock-memory=N    clock memory in marker byte MB N (0 to 2047)\n"
           "  --cpu=300|400       CPU family: 400 has four accumulators (default 300)\n"
           "  --vartable=FILE     panel: open this variable table (.vat) at the start\n"
           "  --edit [FILES]      panel: open the program editor with these files (the\n"
           "                      first is loaded as the program)\n"
           "  --monitor           print the program status of the last cycle: each\n"
           "                      statement's line, RLO, STA, ACCU 1 and 2 (hex), '-' when\n"
           "                      it did not run\n"
           "  --trigger=LINE      with --monitor: of the last cycle in which the statement\n"
           "                      on LINE ran with RLO 1\n"
           "  --realtime          run on the real clock instead of the simulated one\n"
           "  --quiet             print only the requested values and errors\n"
           "  --verbose           also print the sources loaded and the numbers given to\n"
           "                      blocks named by symbols the symbol table does not define\n"
           "exit status: 0 ok or STOP by SFC 46, 1 usage (also a --print of a data block\n"
           "             the program lacks), 2 parse error, 3 assertion failed,\n"
           "             4 runtime error, 5 cycle limit reached while a self-check was running\n";
}

std::optional<HeadlessOptions> parseCommandLine(const std::vector<std::string>& args,
                                                std::string& error) {
    HeadlessOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        std::string value;
        auto takeValue = [&](const std::string& name) -> bool {
            if (a.rfind(name + "=", 0) == 0) {
                value = a.substr(name.size() + 1);
                return true;
            }
            if (a == name) {
                if (i + 1 >= args.size()) {
                    error = name + " needs a value";
                    return false;
                }
                value = args[++i];
                return true;
            }
            return false;
        };
        std::uint64_t n;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--selfcheck" || a == "--extended") {
            o.extended = true;
        } else if (a == "--realtime") {
            o.realTime = true;
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--monitor") {
            o.monitor = true;
        } else if (takeValue("--trigger")) {
            if (!parseDecimal(value, 1000000000ULL, n) || n == 0) {
                error = "--trigger needs a line number, not '" + value + "'";
                return std::nullopt;
            }
            o.trigger = static_cast<std::uint32_t>(n);
            o.monitor = true;
        } else if (a == "--run") {
            o.start = HeadlessOptions::Start::Run;
        } else if (a == "--runp") {
            o.start = HeadlessOptions::Start::RunP;
        } else if (takeValue("--min-cycle")) {
            if (!parseDecimal(value, 10000, n) || n == 0) {
                error = "--min-cycle needs milliseconds from 1 to 10000";
                return std::nullopt;
            }
            o.minCycleMs = static_cast<std::int64_t>(n);
        } else if (takeValue("--clock-memory")) {
            if (!parseDecimal(value, Cpu::MarkerBytes - 1, n)) {
                error = "--clock-memory needs a marker byte number from 0 to " +
                        std::to_string(Cpu::MarkerBytes - 1) + ", not '" + value + "'";
                return std::nullopt;
            }
            o.clockMemoryByte = static_cast<int>(n);
        } else if (takeValue("--cpu")) {
            if (value != "300" && value != "400") {
                error = "--cpu takes 300 or 400, not '" + value + "'";
                return std::nullopt;
            }
            o.cpuFamily = value == "400" ? 400 : 300;
        } else if (takeValue("--cycles")) {
            if (!parseDecimal(value, 1000000000ULL, n) || n == 0) {
                error = "--cycles needs a number from 1 to 1000000000";
                return std::nullopt;
            }
            o.cycles = n;
        } else if (takeValue("--period")) {
            if (!parseDecimal(value, 3600000, n)) {
                error = "--period needs milliseconds from 0 to 3600000";
                return std::nullopt;
            }
            o.periodMs = static_cast<std::int64_t>(n);
        } else if (takeValue("--cycle-time")) {
            if (!parseDecimal(value, 60000, n) || n == 0) {
                error = "--cycle-time needs milliseconds from 1 to 60000";
                return std::nullopt;
            }
            o.cycleLimitMs = static_cast<std::int64_t>(n);
        } else if (takeValue("--input")) {
            size_t eq = value.find('=');
            auto ref = parseMemoryRef(value.substr(0, eq));
            std::uint32_t v = 0;
            if (eq == std::string::npos || !ref || ref->area != 'E' ||
                !parseValue(value.substr(eq + 1), v)) {
                error = "--input expects EB<n>=<value>, EW<n>=<value> or ED<n>=<value>, not '" +
                        value + "'";
                return std::nullopt;
            }
            if (ref->width < 4 && v >= (1u << (8 * ref->width)) && v < 0xFFFF0000u) {
                error = "value " + value.substr(eq + 1) + " does not fit into " + ref->text;
                return std::nullopt;
            }
            o.presets.emplace_back(*ref, v);
        } else if (takeValue("--force")) {
            std::string why;
            if (!parseForceJob(value, o.forces, &why)) {
                error = "--force: " + why;
                return std::nullopt;
            }
        } else if (takeValue("--print")) {
            std::stringstream ss(value);
            std::string item;
            while (std::getline(ss, item, ',')) {
                // AB8..AB15 prints a range of bytes.
                size_t dots = item.find("..");
                if (dots != std::string::npos) {
                    auto from = parseMemoryRef(item.substr(0, dots));
                    auto to = parseMemoryRef(item.substr(dots + 2));
                    if (!from || !to || from->area != to->area || from->width != to->width ||
                        from->block != to->block || from->bit >= 0 || to->bit >= 0 ||
                        to->offset < from->offset) {
                        error = "--print: bad range '" + item + "'";
                        return std::nullopt;
                    }
                    for (int off = from->offset; off <= to->offset; off += from->width) {
                        MemoryRef r = *from;
                        r.offset = off;
                        if (r.area == 'D') {
                            r.text = dataBlockRefText(r);
                            o.prints.push_back(r);
                            continue;
                        }
                        r.text = std::string(1, r.area) +
                                 (r.width == 1   ? "B"
                                  : r.width == 2 ? "W"
                                                 : "D") +
                                 std::to_string(off);
                        o.prints.push_back(r);
                    }
                    continue;
                }
                auto ref = parseMemoryRef(item);
                if (!ref) {
                    error = "--print: '" + item +
                            "' is not a byte, word or double word such as AB8, MW10 or DB10.DBW4, "
                            "nor a data block bit such as DB10.DBX4.0";
                    return std::nullopt;
                }
                o.prints.push_back(*ref);
            }
        } else if (takeValue("--vartable")) {
            if (value.empty()) {
                error = "--vartable needs a file name";
                return std::nullopt;
            }
            o.varTable = value;
        } else if (takeValue("--symbols")) {
            if (value.empty()) {
                error = "--symbols needs a file name";
                return std::nullopt;
            }
            o.symbolFiles.push_back(value);
        } else if (takeValue("--mnemonics")) {
            std::string v;
            for (char c : value)
                v += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (v == "de" || v == "german")
                o.mnemonics = Mnemonics::German;
            else if (v == "en" || v == "english")
                o.mnemonics = Mnemonics::English;
            else if (v == "auto")
                o.mnemonics = Mnemonics::Auto;
            else {
                error = "--mnemonics expects de, en or auto";
                return std::nullopt;
            }
        } else if (a == "--edit") {
            o.edit = true;
        } else if (!a.empty() && a[0] == '-') {
            if (!error.empty())
                return std::nullopt;
            error = "unknown option " + a;
            return std::nullopt;
        } else if (o.edit) {
            o.editFiles.push_back(a);
            if (o.file.empty())
                o.file = a;
        } else {
            if (o.file.empty())
                o.file = a;
            o.files.push_back(a);
        }
        if (!error.empty())
            return std::nullopt;
    }
    if (!error.empty())
        return std::nullopt;
    if (o.headless && o.edit) {
        error = "--edit opens the panel's editor; it cannot be used with --headless";
        return std::nullopt;
    }
    if (o.headless && !o.help && o.file.empty()) {
        error = "no program file given";
        return std::nullopt;
    }
    return o;
}

int runHeadless(const HeadlessOptions& options, std::ostream& out, std::ostream& err) {
    std::vector<std::string> files;
    std::vector<SourceFile> sources;
    std::string why;
    const std::vector<std::string> given =
        options.files.empty() ? std::vector<std::string>{options.file} : options.files;
    if (!programSourceFiles(given, files, why) ||
        !readSourceFiles(files, MaxProgramFileBytes, sources, why)) {
        err << "trenvik_softplc: " << why << "\n";
        return ExitUsage;
    }
    // One file given as a file: its symbols come from --symbols alone.
    const bool set = files.size() > 1 || files.front() != given.front();
    return runHeadlessSources(options, sources, set, out, err);
}

int runHeadlessText(const HeadlessOptions& options, std::string_view text, std::ostream& out,
                    std::ostream& err) {
    return runHeadlessSources(
        options, {SourceFile{options.file.empty() ? "<program>" : options.file, std::string(text)}},
        false, out, err);
}

int runHeadlessSources(const HeadlessOptions& options, const std::vector<SourceFile>& sources,
                       bool symbolsBeside, std::ostream& out, std::ostream& err) {
    ParseOptions po;
    po.extended = options.extended;
    po.fourAccumulators = options.cpuFamily == 400;
    po.mnemonics = options.mnemonics;
    SymbolTable symbols;
    std::vector<std::string> names;
    for (const SourceFile& s : sources)
        names.push_back(s.name);
    if (auto e = symbolsBeside ? loadProgramSymbols(names, options.symbolFiles, symbols)
                               : loadSymbolFiles(options.symbolFiles, symbols)) {
        err << "trenvik_softplc: " << e->toString() << "\n";
        return e->unreadable ? ExitUsage : ExitParse;
    }
    po.symbols = &symbols;
    ParseResult parsed = parseSources(sources, po);
    if (auto* e = std::get_if<ParseError>(&parsed)) {
        // Every error, in source order.
        for (const ParseError& one : e->list()) {
            err << one.toString();
            // Only the self-checking instructions; "extended pulse timer" is not one.
            if (!options.extended &&
                one.message.find("extended (self-checking)") != std::string::npos)
                err << " (option --selfcheck)";
            err << "\n";
        }
        return ExitParse;
    }
    if (!hasInstructions(std::get<Program>(parsed))) {
        err << (options.file.empty() ? "<program>" : options.file) << ": no instructions\n";
        return ExitParse;
    }
    if (options.verbose) {
        if (sources.size() > 1) {
            out << sources.size() << " sources:";
            for (const SourceFile& s : sources)
                out << " " << s.name;
            out << "\n";
        }
        if (symbolsBeside)
            for (const std::string& f : findSymbolFilesBeside(names))
                out << "symbol table " << f << "\n";
        for (const std::string& g : std::get<Program>(parsed).givenNumbers)
            out << "number given: " << g << "\n";
    }
    // A data block to print must be in the program: refused before the run.
    for (const MemoryRef& r : options.prints)
        if (const std::string why = dataBlockRefError(r, std::get<Program>(parsed)); !why.empty()) {
            err << "trenvik_softplc: --print=" << why << "\n";
            return ExitUsage;
        }

    SimulatedClock simClock;
    SteadyClock realClock;
    Clock& clock =
        options.realTime ? static_cast<Clock&>(realClock) : static_cast<Clock&>(simClock);
    Cpu::Config cfg;
    cfg.cycleLimitUs = options.cycleLimitMs * 1000;
    cfg.family = options.cpuFamily;
    Cpu cpu(clock, cfg);
    cpu.setClockMemoryByte(options.clockMemoryByte);
    cpu.setForces(options.forces);
    cpu.load(std::get<Program>(std::move(parsed)));
    for (const auto& [ref, v] : options.presets)
        for (int i = 0; i < ref.width; ++i)
            cpu.inputs()[static_cast<size_t>(ref.offset + i)] =
                static_cast<std::uint8_t>(v >> (8 * (ref.width - 1 - i)));
    cpu.monitor().setEnabled(options.monitor);
    cpu.monitor().setTrigger(options.trigger);
    cpu.setMode(Mode::Run);

    std::uint64_t ran = 0;
    while (ran < options.cycles && cpu.mode() != Mode::Stop) {
        if (ran > 0) {
            if (options.realTime)
                realClock.sleepUs(options.periodMs * 1000);
            else
                simClock.advance(options.periodMs * 1000);
        }
        cpu.runCycle();
        ++ran;
    }

    for (const MemoryRef& r : options.prints) {
        const std::uint8_t* base = r.area == 'E'   ? cpu.processInputs()
                                   : r.area == 'A' ? cpu.processOutputs()
                                   : r.area == 'D' ? cpu.dataBlock(r.block)
                                                   : cpu.markers();
        if (!base)
            continue; // the program was not loaded: the diagnostics say why
        if (r.bit >= 0) {
            out << r.text << "=" << ((base[r.offset] >> r.bit) & 1) << "\n";
            continue;
        }
        std::uint32_t v = 0;
        for (int i = 0; i < r.width; ++i)
            v = v << 8 | base[r.offset + i];
        out << r.text << "=16#" << hex(v, r.width) << "\n";
    }
    if (options.monitor) {
        if (auto snap = cpu.monitor().latest())
            out << monitorListing(*snap);
        else
            out << (options.trigger
                        ? "no cycle ran line " + std::to_string(options.trigger) + " with RLO 1\n"
                        : std::string("no cycle ran\n"));
    }

    int status = ExitOk;
    switch (cpu.stopCause()) {
    case StopCause::Assertion:
        status = ExitAssertion;
        break;
    case StopCause::RuntimeError:
    case StopCause::CycleTime:
        status = ExitRuntime;
        break;
    default:
        break;
    }
    if (cpu.mode() != Mode::Stop && options.extended)
        status = ExitCycleLimit;
    for (const Diagnostic& d : cpu.diagnostics()) {
        if (d.cause == StopCause::Assertion || d.cause == StopCause::RuntimeError ||
            d.cause == StopCause::CycleTime)
            err << d.toString() << "\n";
        else if (d.cause == StopCause::Sfc46 && !options.quiet)
            out << d.toString() << "\n";
    }
    if (!options.quiet) {
        if (status == ExitCycleLimit)
            err << "cycle limit reached after " << ran
                << " cycles; the self-checking program did not reach CALL SFC 46\n";
        else
            out << ran << " cycles, " << modeName(cpu.mode()) << "\n";
    }
    return status;
}

} // namespace softplc
