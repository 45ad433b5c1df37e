// Symbol table fuzzer: the same bytes go through each reader. A reader
// either adds every row or nothing, and its error names a place.

#include "source/symbols.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(std::string_view text, softplc::SymbolFormat format, const char* file) {
    softplc::SymbolTable t;
    if (readSymbols("Kept,M 0.0,BOOL", "kept.csv", t))
        std::abort();
    auto e = softplc::readSymbols(text, file, t, format);
    if (e) {
        if (e->message.empty() || e->line < 0 || e->file != file || t.size() != 1)
            std::abort();
        return;
    }
    for (const softplc::Symbol& s : t.symbols()) {
        if (s.name.empty() || t.find(s.name) != &s)
            std::abort();
        // Every address a table holds reads back the same in both sets.
        softplc::Symbol again;
        for (auto set : {softplc::Mnemonics::German, softplc::Mnemonics::English})
            if (!softplc::parseSymbolAddress(s.addressText(set), again) ||
                again.address.kind != s.address.kind || again.address.offset != s.address.offset)
                std::abort();
        // A quoted use resolves or says why.
        std::string why;
        const std::string quoted = "\"" + s.name + "\"";
        if (!softplc::resolveSymbol(&t, quoted, "L", ~0u, softplc::Mnemonics::German, why) &&
            why.empty())
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check(text, softplc::SymbolFormat::Asc, "fuzz.asc");
    check(text, softplc::SymbolFormat::Sdf, "fuzz.sdf");
    check(text, softplc::SymbolFormat::Csv, "fuzz.csv");
    check(text, softplc::SymbolFormat::IoList, "fuzz.io");
    check(text, softplc::SymbolFormat::Seq, "fuzz.seq");
    check(text, softplc::SymbolFormat::Auto, "fuzz.txt");
    return 0;
}
