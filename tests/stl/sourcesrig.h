#pragma once
// A program of three sources in a folder, for the tests that load it
// headless and in the panel: OB 1 calls a library FC and an FB whose
// instance data holds a user-defined type; every block is named by a
// symbol, the FC's number and MW 10 come from the assignment list beside
// the sources, the other blocks get free numbers.
//
// After a cycle: MW 10 = 5 + 7, MW 12 = 3 per cycle, MW 14 = 42 (the type's
// initial value).

#include <QDir>
#include <QFile>
#include <QString>

namespace sourcesrig {

inline const char* const Main = "ORGANIZATION_BLOCK \"Cycle\"\n"
                                "BEGIN\n"
                                "      CALL \"Add\" (a := 5, b := 7, r := \"Sum\");\n"
                                "      CALL \"Count\" , \"Count_DB\" (inc := 3);\n"
                                "      L \"Count_DB\".n\n"
                                "      T MW 12\n"
                                "      L \"Count_DB\".rec.Amount\n"
                                "      T MW 14\n"
                                "END_ORGANIZATION_BLOCK\n"
                                "DATA_BLOCK \"Count_DB\"\n"
                                "\"Count\"\n"
                                "BEGIN\n"
                                "END_DATA_BLOCK\n";
inline const char* const Library = "FUNCTION \"Add\" : VOID\n"
                                   "VAR_INPUT\n  a : INT;\n  b : INT;\nEND_VAR\n"
                                   "VAR_OUTPUT\n  r : INT;\nEND_VAR\n"
                                   "BEGIN\n"
                                   "      L #a\n      L #b\n      +I\n      T #r\n"
                                   "END_FUNCTION\n"
                                   "FUNCTION_BLOCK \"Count\"\n"
                                   "VAR_INPUT\n  inc : INT;\nEND_VAR\n"
                                   "VAR\n  n : INT;\n  rec : \"Recipe\";\nEND_VAR\n"
                                   "BEGIN\n"
                                   "      L #n\n      L #inc\n      +I\n      T #n\n"
                                   "END_FUNCTION_BLOCK\n";
// Latin-1, as older editors save it.
inline const char* const Types = "TYPE \"Recipe\"\n"
                                 "  STRUCT // Men\xE9 \n"
                                 "    Amount : INT := 42;\n"
                                 "  END_STRUCT;\n"
                                 "END_TYPE\n";
inline const char* const Symbols = "=\tFC 17\tAdd\tadds two numbers\n"
                                   "=\tMW 10\tSum\n";

// Writes the folder `dir`/prog with main.awl, lib.awl, types.udt and
// symbols.seq; returns its path.
inline QString writeProgram(const QString& dir) {
    const QString folder = dir + "/prog";
    QDir().mkpath(folder);
    const std::pair<const char*, const char*> files[] = {
        {"main.awl", Main}, {"lib.awl", Library}, {"types.udt", Types}, {"symbols.seq", Symbols}};
    for (const auto& [name, text] : files) {
        QFile f(folder + "/" + name);
        if (f.open(QIODevice::WriteOnly))
            f.write(text);
    }
    return folder;
}

} // namespace sourcesrig
