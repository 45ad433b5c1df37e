#pragma once
// The texts of new programs: an empty one, and for a trainer an OB 1 that
// lists the trainer's inputs and outputs (from its I/O list) in a comment,
// with an OB 100 for the warm restart.

#include "program/program.h"

#include <QString>

namespace editor {

// The program for a trainer from its I/O list (the list's symbols in the
// mnemonic set given; German when Auto). A list that cannot be read gives
// the template without the symbols and says why in its comment.
QString trainerTemplate(const QString& title, const QString& ioList, softplc::Mnemonics set);
// The smallest program: an empty OB 1.
QString emptyTemplate();

} // namespace editor
