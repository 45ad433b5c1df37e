// A class graded with one command: 30 programs (copies of the sample and
// broken copies of it) through every scenario of the whole-line exercise,
// by trenvik_check with two jobs. The goal: under 30 s on 2 cores.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void BM_GradeClass(benchmark::State& state) {
    QTemporaryDir dir;
    QFile f(QStringLiteral(TRENVIK_EXAMPLES_DIR "/spraying_line.awl"));
    if (!f.open(QIODevice::ReadOnly)) {
        state.SkipWithError("sample");
        return;
    }
    const QByteArray sample = f.readAll();
    QByteArray broken = sample;
    broken.replace("S5T#10S", "S5T#6S");
    const QString folder = dir.filePath(QStringLiteral("class"));
    QDir().mkpath(folder);
    for (int i = 0; i < 30; ++i) {
        QFile p(
            QDir(folder).filePath(QStringLiteral("trainee%1.awl").arg(i, 2, 10, QLatin1Char('0'))));
        if (!p.open(QIODevice::WriteOnly)) {
            state.SkipWithError("write");
            return;
        }
        p.write(i % 3 == 2 ? broken : sample);
    }
    const int jobs = int(state.range(0));
    for (auto _ : state) {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral(TRENVIK_BIN_DIR "/trenvik_check"),
                {QStringLiteral("--jobs"), QString::number(jobs), QStringLiteral("spray-line"),
                 folder});
        if (!p.waitForFinished(600'000) || p.exitCode() != 1) {
            state.SkipWithError("trenvik_check did not grade the class as expected");
            return;
        }
    }
    state.counters["programs"] = 30;
}
BENCHMARK(BM_GradeClass)->Arg(2)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
