// The editor's tokenizer must take any line: tokens inside the line, in
// order, never overlapping, in every mnemonic set.

#include "stltokens.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    for (auto set : {softplc::Mnemonics::Auto, softplc::Mnemonics::German,
                     softplc::Mnemonics::English}) {
        int end = 0;
        for (const editor::Token& t : editor::tokenizeLine(line, set)) {
            if (t.start < end || t.length <= 0 || std::size_t(t.start + t.length) > size)
                std::abort();
            end = t.start + t.length;
        }
    }
    return 0;
}
