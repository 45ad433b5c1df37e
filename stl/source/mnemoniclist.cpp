#include "source/mnemoniclist.h"

#include "source/parser/parserimpl.h"

#include <algorithm>

namespace softplc {

std::vector<std::string> instructionMnemonics(Mnemonics set, bool extended) {
    std::vector<std::string> out;
    const auto take = [&](const std::unordered_map<std::string, const parse::Mn*>& t) {
        for (const auto& [name, mn] : t)
            if (extended || !mn->extended)
                out.push_back(name);
    };
    if (set != Mnemonics::English)
        take(parse::tables().de);
    if (set != Mnemonics::German)
        take(parse::tables().en);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

} // namespace softplc
