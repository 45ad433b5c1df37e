// The checker process of one trainer (built once per trainer with its
// plant): runs one program through every scenario of an exercise and
// prints one verdict per line as JSON; the VCD of every failed run goes to
// the traces folder. trenvik_check starts it; it is not meant to be run by
// hand, but it can be:
//   trenvik_check_basic --exercise DIR --program FILE [--traces DIR]

#include "checkpool.h"
#include "iolists.h"
#include "scenarioreader.h"
#include "scenariorun.h"
#include "vcdwriter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>

using namespace exercises;

namespace {

QString argAfter(const QStringList& args, const char* name) {
    const int i = int(args.indexOf(QLatin1String(name)));
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
}

void report(const Verdict& v) {
    const QByteArray line = QJsonDocument(v.toJson()).toJson(QJsonDocument::Compact);
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString safeName(QString s) {
    s.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]+")), QStringLiteral("_"));
    return s;
}

QString writeTrace(const ScenarioResult& r, const QString& folder, const QString& program,
                   const QString& label, const trace::IoSymbols& symbols) {
    if (folder.isEmpty() || r.samples.empty())
        return {};
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(
        safeName(QFileInfo(program).completeBaseName() + u'.' + label) + QStringLiteral(".vcd"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    trace::VcdWriter w(&f, symbols);
    for (const trace::Sample& s : r.samples)
        w.sample(s);
    w.finish(r.samples.back().timeMs + 25);
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString folder = argAfter(args, "--exercise");
    const QString program = argAfter(args, "--program");
    const QString traces = argAfter(args, "--traces");
    if (folder.isEmpty() || program.isEmpty()) {
        std::fprintf(stderr, "usage: %s --exercise DIR --program FILE [--traces DIR]\n", argv[0]);
        return 2;
    }
    const ExerciseRead ex = readExercise(folder);
    if (!ex.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(ex.errors.join(u'\n')));
        return 2;
    }
    const Exercise& e = ex.exercise;
    const Vocabulary& vocab = vocabulary(e.trainer);

    // The trainer's I/O list serves as a symbol table, so programs may use
    // its symbols as the trainer's manual shows them.
    QTemporaryDir tmp;
    const QString io =
        tmp.filePath(e.trainer == Trainer::Basic ? QStringLiteral("trenvik_app1.io")
                                                 : QStringLiteral("trenvik_app2.io"));
    {
        QFile f(io);
        if (f.open(QIODevice::WriteOnly))
            f.write(e.trainer == Trainer::Basic ? basicIoList() : sprayingIoList());
    }
    RunOptions o;
    o.program = program;
    o.clockMemoryByte = e.clockMemoryByte;
    o.cycleUs = e.cycleUs;
    o.symbolFiles = {io.toStdString()};

    QString program1 = program;
    if (QFileInfo(program).isDir()) {
        const QStringList files = QDir(program).entryList(
            {QStringLiteral("*.awl"), QStringLiteral("*.AWL")}, QDir::Files);
        program1 = files.size() == 1 ? QDir(program).filePath(files.first()) : QString();
        if (files.size() != 1) {
            for (const QString& l : scenarioLabels(e)) {
                Verdict v;
                v.program = program;
                v.scenario = l;
                v.message =
                    files.isEmpty()
                        ? QStringLiteral("the folder holds no .awl program")
                        : QStringLiteral("the folder holds %1 .awl files: give the one to check")
                              .arg(files.size());
                report(v);
            }
            return 0;
        }
    }
    o.program = program1;

    for (const Scenario& s : e.scenarios)
        for (std::uint64_t seed : s.seeds) {
            const QString label = scenarioLabel(s, seed);
            const ScenarioResult r = runScenario(s, seed, o);
            Verdict v;
            v.program = program;
            v.scenario = label;
            v.file = s.file;
            v.passed = r.passed;
            v.failMs = r.failMs;
            v.line = r.line;
            v.expectation = r.expectation;
            v.seen = r.seen;
            v.message = r.message;
            v.seconds = double(r.simulatedMs) / 1000.0;
            if (!r.passed)
                v.vcd = writeTrace(r, traces, program, label, vocab.symbols);
            report(v);
        }
    return 0;
}
