#pragma once
// What trenvik_check prints and writes: a verdict line per program and
// scenario, JUnit XML (one test suite per program, one test case per
// scenario) and a class table in CSV (one row per program).

#include "verdict.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

namespace exercises {

// "PASS  prog.awl  start and stop" or "FAIL  prog.awl  overload: at 3.250 s: ..."
QString verdictLine(const Verdict& v);
void writeJUnit(QIODevice* out, const QString& exercise, const std::vector<Verdict>& verdicts);
// programs and scenarios in the order given; a cell is PASS or FAIL.
void writeCsv(QIODevice* out, const QStringList& programs, const QStringList& scenarios,
              const std::vector<Verdict>& verdicts);

} // namespace exercises
