#pragma once
// Splits one line of STL source into the tokens the editor colours: the
// instruction, its operand (an address, a "symbol", a #local, a constant of
// any form), labels, block keywords, data types and comments. No Qt, no
// state between lines: a line is coloured the same wherever it stands.
//
//   for (const editor::Token& t : editor::tokenizeLine("U E 0.0 // start", set))
//       ...  // {0,1,Instruction} {2,1,Address} {4,3,Address} {8,8,Comment}
//
// Offsets count bytes of the line as given (UTF-8 in the editor).

#include "program/program.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace editor {

enum class TokenStyle : std::uint8_t {
    Default,
    Comment,
    Instruction,
    Address,
    Symbol,
    Local,
    Constant,
    Keyword,
    Label,
    DataType,
    String,
    Count
};

struct Token {
    int start = 0;
    int length = 0;
    TokenStyle style = TokenStyle::Default;
    bool operator==(const Token&) const = default;
};

// The tokens of one line in the mnemonic set given (German or English;
// Auto accepts the instructions of both). Blanks and punctuation are not
// tokens.
std::vector<Token> tokenizeLine(std::string_view line, softplc::Mnemonics set);

// Whether `word` (any case) is an instruction of the set.
bool isInstruction(std::string_view word, softplc::Mnemonics set);

} // namespace editor
