#include "program/program.h"

#include <algorithm>
#include <iterator>

namespace softplc {

const Block* Program::find(BlockKind kind, int number) const {
    for (const Block& b : blocks)
        if (b.kind == kind && b.number == number)
            return &b;
    return nullptr;
}

const DataBlock* Program::findDataBlock(int number) const {
    for (const DataBlock& d : dataBlocks)
        if (d.number == number)
            return &d;
    return nullptr;
}

int timeBaseMs(int code) {
    static const int bases[4] = {10, 100, 1000, 10000};
    return bases[code & 3];
}

bool encodeS5Time(std::int64_t ms, std::uint16_t& out) {
    if (ms < 0)
        return false;
    for (int code = 0; code < 4; ++code) {
        std::int64_t units = ms / timeBaseMs(code);
        if (units <= 999) {
            int v = static_cast<int>(units);
            out = static_cast<std::uint16_t>((code << 12) | ((v / 100) << 8) |
                                             (((v / 10) % 10) << 4) | (v % 10));
            return true;
        }
    }
    return false;
}

std::pair<std::string, int> Program::sourceLine(int line) const {
    for (auto it = sources.rbegin(); it != sources.rend(); ++it)
        if (line >= it->firstLine || std::next(it) == sources.rend())
            return {it->file, std::max(1, line - it->firstLine + 1)};
    return {fileName, line};
}

} // namespace softplc
