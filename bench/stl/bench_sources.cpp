// Loading a program of 20 sources with a table of 2,000 symbols, as the
// panel and the headless runner do: the folder's files found and read, the
// assignment list beside them read, the sources parsed as one program. 18
// library sources of 10 functions each (named by symbols, half of them
// numbered by the table), a source of 40 data blocks and OB 1, which calls
// every function and uses every symbol. The goal is at most 100 ms for the
// whole load (the time column, in milliseconds).

#include "source/programfile.h"
#include "source/sources.h"
#include "source/symbols.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace softplc;

namespace {

constexpr int Libraries = 18, FunctionsEach = 10, DataBlocks = 40;

std::string fcName(int lib, int k) {
    return "Lib" + std::to_string(lib) + "_Fn" + std::to_string(k);
}

// Writes the folder and returns its path.
std::filesystem::path writeProgram() {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("trenvik_bench_sources_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string seq, main = "ORGANIZATION_BLOCK \"Cycle\"\nBEGIN\n";
    seq += "=\tOB 1\tCycle\n";
    int symbols = 1;
    for (int lib = 0; lib < Libraries; ++lib) {
        std::string src;
        for (int k = 0; k < FunctionsEach; ++k) {
            const std::string name = fcName(lib, k);
            if (k % 2 == 0) {
                seq += "=\tFC " + std::to_string(lib * FunctionsEach + k + 1) + "\t" + name +
                       "\tfunction of library " + std::to_string(lib) + "\n";
                ++symbols;
            }
            src += "FUNCTION \"" + name +
                   "\" : VOID\nVAR_INPUT\n  x : INT;\nEND_VAR\nVAR_OUTPUT\n  y : INT;\nEND_VAR\n"
                   "BEGIN\n      L #x\n      + 1\n      T #y\nEND_FUNCTION\n\n";
            main += "      CALL \"" + name + "\" (x := MW 0, y := MW 2);\n";
        }
        std::ofstream(dir / ("lib" + std::to_string(lib) + ".awl")) << src;
    }
    std::string dbs;
    for (int d = 0; d < DataBlocks; ++d) {
        const std::string name = "Data_" + std::to_string(d);
        seq += "=\tDB " + std::to_string(100 + d) + "\t" + name + "\n";
        ++symbols;
        dbs += "DATA_BLOCK \"" + name +
               "\"\nSTRUCT\n  a : INT;\n  b : REAL;\nEND_STRUCT;\nBEGIN\nEND_DATA_BLOCK\n";
        main += "      L \"" + name + "\".a\n      T MW 4\n";
    }
    std::ofstream(dir / "data.db") << dbs;
    for (int i = 0; symbols < 2000; ++i, ++symbols) {
        const std::string name = "Signal_" + std::to_string(i);
        if (i < 512) {
            seq += std::string("=\t") + (i % 2 ? "A " : "E ") + std::to_string(i / 8) + "." +
                   std::to_string(i % 8) + "\t" + name + "\tsignal " + std::to_string(i) + "\n";
            main += std::string(i % 2 ? "      = \"" : "      U \"") + name + "\"\n";
        } else {
            seq += "=\tMW " + std::to_string(2 * i) + "\t" + name + "\n";
            main += std::string(i % 2 ? "      T \"" : "      L \"") + name + "\"\n";
        }
    }
    main += "END_ORGANIZATION_BLOCK\n";
    std::ofstream(dir / "main.awl") << main;
    std::ofstream(dir / "symbols.seq") << seq;
    return dir;
}

void BM_Load20SourcesWith2000Symbols(benchmark::State& state) {
    const auto dir = writeProgram();
    for (auto _ : state) {
        std::vector<std::string> files;
        std::vector<SourceFile> sources;
        std::string why;
        if (!programSourceFiles({dir.string()}, files, why) ||
            !readSourceFiles(files, MaxProgramFileBytes, sources, why)) {
            state.SkipWithError(why.c_str());
            break;
        }
        SymbolTable table;
        if (auto e = loadProgramSymbols(files, {}, table)) {
            state.SkipWithError(e->toString().c_str());
            break;
        }
        ParseOptions po;
        po.symbols = &table;
        auto r = parseSources(sources, po);
        if (auto* e = std::get_if<ParseError>(&r)) {
            state.SkipWithError(e->toString().c_str());
            break;
        }
        if (files.size() != 20 || table.size() != 2000) {
            state.SkipWithError("not 20 sources and 2,000 symbols");
            break;
        }
        benchmark::DoNotOptimize(r);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Load20SourcesWith2000Symbols)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
