// Parser fuzzer: any bytes give either a program or an error with a place.
// With bit 3 of the first byte set, the text is cut in two sources at its
// middle, and an error names one of them.

#include "source/parser.h"
#include "source/sources.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    softplc::ParseOptions o;
    o.extended = data[0] & 1;
    o.mnemonics = static_cast<softplc::Mnemonics>((data[0] >> 1) % 3);
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const bool two = data[0] & 8;
    auto r = two ? softplc::parseSources({{"a.awl", std::string(text.substr(0, text.size() / 2))},
                                          {"b.awl", std::string(text.substr(text.size() / 2))}},
                                         o)
                 : softplc::parseProgram(text, "fuzz.awl", o);
    if (auto* e = std::get_if<softplc::ParseError>(&r)) {
        if (e->line < 1 || e->column < 1 || e->message.empty())
            std::abort();
        if (two && e->file != "a.awl" && e->file != "b.awl")
            std::abort();
    } else {
        const auto& p = std::get<softplc::Program>(r);
        // OB 1 comes first whatever the order of the blocks (OB 100, FCs) in the text.
        if (p.blocks.empty() || p.blocks.front().kind != softplc::BlockKind::OB ||
            p.blocks.front().number != 1)
            std::abort();
        for (const auto& b : p.blocks)
            if (b.code.empty() || b.code.back().op != softplc::Op::BlockEnd)
                std::abort();
    }
    return 0;
}
