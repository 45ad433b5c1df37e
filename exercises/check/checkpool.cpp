#include "checkpool.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <map>
#include <memory>

namespace exercises {

QString scenarioLabel(const Scenario& s, std::uint64_t seed) {
    return s.seeds.size() > 1 ? QStringLiteral("%1 [seed %2]").arg(s.name).arg(seed) : s.name;
}

QStringList scenarioLabels(const Exercise& e) {
    QStringList out;
    for (const Scenario& s : e.scenarios)
        for (std::uint64_t seed : s.seeds)
            out << scenarioLabel(s, seed);
    return out;
}

QStringList expandPrograms(const QStringList& args) {
    QStringList out;
    for (const QString& a : args) {
        const QFileInfo fi(a);
        if (!fi.isDir()) {
            out << a;
            continue;
        }
        const QDir d(a);
        for (const QString& f : d.entryList({QStringLiteral("*.awl"), QStringLiteral("*.AWL")},
                                            QDir::Files, QDir::Name))
            out << d.filePath(f);
        for (const QString& sub : d.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            out << d.filePath(sub);
    }
    return out;
}

QString checkerPath(Trainer t) {
    const QString name = QStringLiteral("trenvik_check_") + trainerName(t);
    const QString bin = QCoreApplication::applicationDirPath();
    for (const QString& p : {QDir(bin).filePath(name),
                             QDir(bin).filePath(QStringLiteral("../libexec/trenvik/") + name)})
        if (QFileInfo(p).isExecutable())
            return QDir::cleanPath(p);
    return {};
}

std::vector<Verdict> runChecks(const CheckPlan& plan,
                               const std::function<void(const Verdict&)>& onVerdict) {
    const QStringList labels = scenarioLabels(plan.exercise);
    std::map<QString, std::map<QString, Verdict>> got; // program -> scenario -> verdict
    const QString checker = checkerPath(plan.exercise.trainer);

    auto missing = [&](const QString& program, const QString& why) {
        for (const QString& l : labels)
            if (!got[program].count(l)) {
                Verdict v;
                v.program = program;
                v.scenario = l;
                v.message = why;
                got[program][l] = v;
                if (onVerdict)
                    onVerdict(v);
            }
    };

    QEventLoop loop;
    int next = 0, running = 0;
    std::function<void()> startMore = [&] {
        while (running < std::max(plan.jobs, 1) && next < plan.programs.size()) {
            const QString program = plan.programs[next++];
            if (checker.isEmpty()) {
                missing(program, QStringLiteral("no checker program for the %1 trainer")
                                     .arg(trainerName(plan.exercise.trainer)));
                continue;
            }
            auto* p = new QProcess(&loop);
            auto buffer = std::make_shared<QByteArray>();
            auto take = [&, p, buffer, program] {
                buffer->append(p->readAllStandardOutput());
                int nl;
                while ((nl = int(buffer->indexOf('\n'))) >= 0) {
                    const QByteArray line = buffer->left(nl);
                    buffer->remove(0, nl + 1);
                    const QJsonDocument doc = QJsonDocument::fromJson(line);
                    if (!doc.isObject())
                        continue;
                    Verdict v = Verdict::fromJson(doc.object());
                    v.program = program;
                    got[program][v.scenario] = v;
                    if (onVerdict)
                        onVerdict(v);
                }
            };
            QObject::connect(p, &QProcess::readyReadStandardOutput, &loop, take);
            QObject::connect(
                p, &QProcess::finished, &loop,
                [&, p, take, program](int code, QProcess::ExitStatus status) {
                    take();
                    const QString err = QString::fromLocal8Bit(p->readAllStandardError()).trimmed();
                    const QString last = err.section(u'\n', -1);
                    missing(
                        program,
                        status == QProcess::CrashExit
                            ? QStringLiteral(
                                  "the checker stopped with a crash before this scenario%1")
                                  .arg(last.isEmpty() ? QString() : QStringLiteral(": ") + last)
                            : QStringLiteral("the checker ended (status %1) before this scenario%2")
                                  .arg(code)
                                  .arg(last.isEmpty() ? QString() : QStringLiteral(": ") + last));
                    p->deleteLater();
                    --running;
                    startMore();
                    if (running == 0 && next >= plan.programs.size())
                        loop.quit();
                });
            QObject::connect(p, &QProcess::errorOccurred, &loop,
                             [&, p, program](QProcess::ProcessError e) {
                                 if (e != QProcess::FailedToStart)
                                     return;
                                 missing(program, QStringLiteral("cannot start the checker: ") +
                                                      p->errorString());
                                 p->deleteLater();
                                 --running;
                                 startMore();
                                 if (running == 0 && next >= plan.programs.size())
                                     loop.quit();
                             });
            ++running;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            p->setProcessEnvironment(env);
            p->start(checker,
                     {QStringLiteral("--exercise"), plan.exerciseFolder, QStringLiteral("--traces"),
                      plan.tracesFolder, QStringLiteral("--program"), program});
        }
    };
    startMore();
    if (running > 0)
        loop.exec();

    std::vector<Verdict> out;
    for (const QString& p : plan.programs)
        for (const QString& l : labels) {
            auto it = got[p].find(l);
            if (it != got[p].end())
                out.push_back(it->second);
        }
    return out;
}

} // namespace exercises
