#pragma once
// The trainers' command line as a whole: --help prints every option, one
// line each, and an option no part of the trainer reads is refused before
// any window opens (exit status 2), so a typing error is not silently
// ignored. The options themselves are read by their own parts (PlcLauncher,
// the --link choice, the trace tools).

#include <QString>
#include <QStringList>
#include <optional>

class QTextStream;

namespace trenvik {

// Exit status of a refused command line.
constexpr int ExitUsage = 2;

// The help text of trainer `program` ("trenvik_app1").
QString trainerHelp(const QString& program);

// Checks `arguments` (the program name first, as QCoreApplication gives
// them after Qt has taken its own options). Returns the exit status when
// the program is to end here: 0 after printing the help to `out`,
// ExitUsage after printing the reason to `err`; nullopt to go on.
std::optional<int> checkTrainerArguments(const QStringList& arguments, const QString& program,
                                         QTextStream& out, QTextStream& err);

// True when the raw arguments ask for the help, so it can be printed before
// the application (and a display) is needed.
bool helpAsked(int argc, char** argv);

} // namespace trenvik
