#pragma once
// The instruction mnemonics the parser knows, for tools that show or
// complete them (the program editor's highlighting and completion).
//
//   for (const std::string& m : softplc::instructionMnemonics(Mnemonics::English))
//       ...  // "A", "AN", "JU", "OPN", ...

#include "program/program.h"

#include <string>
#include <vector>

namespace softplc {

// The mnemonics of one set (German or English; Auto gives both sets),
// sorted, each once. Instructions of the extended set (__ASSERT.., __SLEEP)
// only when `extended`.
std::vector<std::string> instructionMnemonics(Mnemonics set, bool extended = false);

} // namespace softplc
