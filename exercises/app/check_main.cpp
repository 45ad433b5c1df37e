// trenvik_check EXERCISE PROGRAM...: grades programs against an exercise's
// scenarios and prints a verdict per program and scenario.

#include "checkpool.h"
#include "reports.h"
#include "scenarioreader.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

using namespace exercises;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("trenvik_check"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TRENVIK_VERSION));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Checks STL programs against an exercise: every program runs through every scenario on "
        "the trainer's plant, and each gets a verdict."));
    p.addHelpOption();
    p.addVersionOption();
    p.addPositionalArgument(QStringLiteral("exercise"),
                            QStringLiteral("The exercise: its name or folder."));
    p.addPositionalArgument(
        QStringLiteral("programs"),
        QStringLiteral("Program files, or folders holding one program per .awl file."),
        QStringLiteral("PROGRAM..."));
    QCommandLineOption jobs({QStringLiteral("j"), QStringLiteral("jobs")},
                            QStringLiteral("Check N programs at once, each in its own process."),
                            QStringLiteral("N"), QStringLiteral("1"));
    QCommandLineOption junit(QStringLiteral("junit"), QStringLiteral("Write JUnit XML to FILE."),
                             QStringLiteral("FILE"));
    QCommandLineOption csv(QStringLiteral("csv"),
                           QStringLiteral("Write the class table (CSV) to FILE."),
                           QStringLiteral("FILE"));
    QCommandLineOption traces(
        QStringLiteral("traces"),
        QStringLiteral("Write the VCD of every failed run into DIR (default: traces)."),
        QStringLiteral("DIR"), QStringLiteral("traces"));
    QCommandLineOption list(QStringLiteral("list"), QStringLiteral("List the exercises and exit."));
    p.addOptions({jobs, junit, csv, traces, list});
    p.process(app);

    if (p.isSet(list)) {
        for (const QString& base : exerciseFolders())
            for (const QString& d :
                 QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
                const ExerciseRead r = readExercise(QDir(base).filePath(d));
                if (r.ok())
                    std::printf("%-28s %-9s %s\n", qPrintable(d),
                                qPrintable(trainerName(r.exercise.trainer)),
                                qPrintable(r.exercise.title));
            }
        return 0;
    }
    const QStringList pos = p.positionalArguments();
    if (pos.size() < 2) {
        std::fprintf(
            stderr,
            "usage: trenvik_check [--jobs N] [--junit FILE] [--csv FILE] EXERCISE PROGRAM...\n");
        return 2;
    }
    bool ok = false;
    const int n = p.value(jobs).toInt(&ok);
    if (!ok || n < 1 || n > 256) {
        std::fprintf(stderr, "trenvik_check: --jobs takes a number from 1 to 256\n");
        return 2;
    }
    const ExerciseRead ex = findExercise(pos[0]);
    if (!ex.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(ex.errors.join(u'\n')));
        return 2;
    }
    CheckPlan plan;
    plan.exerciseFolder = ex.exercise.folder;
    plan.exercise = ex.exercise;
    plan.programs = expandPrograms(pos.mid(1));
    plan.tracesFolder = QDir(p.value(traces)).absolutePath();
    plan.jobs = n;
    if (plan.programs.isEmpty()) {
        std::fprintf(stderr, "trenvik_check: no programs to check\n");
        return 2;
    }
    if (checkerPath(plan.exercise.trainer).isEmpty()) {
        std::fprintf(stderr, "trenvik_check: the checker for the %s trainer is not installed\n",
                     qPrintable(trainerName(plan.exercise.trainer)));
        return 2;
    }

    const std::vector<Verdict> verdicts = runChecks(plan);
    int failed = 0;
    for (const Verdict& v : verdicts) {
        std::printf("%s\n", qPrintable(verdictLine(v)));
        failed += v.passed ? 0 : 1;
    }
    std::printf("%d of %d passed (%d programs, %lld scenario runs each)\n",
                int(verdicts.size()) - failed, int(verdicts.size()), int(plan.programs.size()),
                static_cast<long long>(scenarioLabels(plan.exercise).size()));
    auto write = [&](const QCommandLineOption& opt, auto writer) {
        if (!p.isSet(opt))
            return true;
        QFile f(p.value(opt));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "trenvik_check: cannot write %s: %s\n", qPrintable(f.fileName()),
                         qPrintable(f.errorString()));
            return false;
        }
        writer(&f);
        return true;
    };
    const bool written =
        write(junit, [&](QIODevice* f) { writeJUnit(f, plan.exercise.name, verdicts); }) &&
        write(csv, [&](QIODevice* f) {
            writeCsv(f, plan.programs, scenarioLabels(plan.exercise), verdicts);
        });
    if (!written)
        return 2;
    return failed == 0 ? 0 : 1;
}
