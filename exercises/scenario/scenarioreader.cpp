#include "scenarioreader.h"

#include "faultfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <yaml-cpp/yaml.h>

namespace exercises {

namespace {

constexpr std::int64_t MaxDurationMs = 24LL * 3600 * 1000;
constexpr int MaxSeeds = 1000;

class Reader {
public:
    Reader(const QString& file, const Vocabulary& v) : m_file(file), m_v(v) {}

    QStringList errors;

    void error(const YAML::Node& n, const QString& what) {
        const int line = n.IsDefined() && n.Mark().line >= 0 ? n.Mark().line + 1 : 0;
        errors << QStringLiteral("%1:%2: %3").arg(m_file).arg(line).arg(what);
    }
    static int lineOf(const YAML::Node& n) { return n.Mark().line >= 0 ? n.Mark().line + 1 : 0; }

    bool scalar(const YAML::Node& n, const QString& key, QString* out) {
        if (!n.IsScalar()) {
            error(n, QStringLiteral("'%1' needs a single value").arg(key));
            return false;
        }
        *out = QString::fromStdString(n.Scalar());
        return true;
    }
    bool duration(const YAML::Node& n, const QString& key, std::int64_t* ms) {
        QString s;
        if (!scalar(n, key, &s))
            return false;
        if (!parseDuration(s, ms) || *ms > MaxDurationMs) {
            error(
                n,
                QStringLiteral("'%1: %2' is not a duration such as 100ms, 2s or 1min").arg(key, s));
            return false;
        }
        return true;
    }
    bool integer(const YAML::Node& n, const QString& key, qlonglong lo, qlonglong hi,
                 qlonglong* v) {
        QString s;
        if (!scalar(n, key, &s))
            return false;
        bool ok = false;
        *v = s.toLongLong(&ok);
        if (!ok || *v < lo || *v > hi) {
            error(n, QStringLiteral("'%1: %2' must be a whole number from %3 to %4")
                         .arg(key, s)
                         .arg(lo)
                         .arg(hi));
            return false;
        }
        return true;
    }

    void read(const YAML::Node& root, Scenario* sc) {
        if (!root.IsMap()) {
            error(root,
                  QStringLiteral("a scenario is a mapping with 'name', 'duration' and 'steps'"));
            return;
        }
        for (auto it = root.begin(); it != root.end(); ++it) {
            const QString key = QString::fromStdString(it->first.Scalar());
            const YAML::Node v = it->second;
            qlonglong n = 0;
            if (key == u"name") {
                scalar(v, key, &sc->name);
            } else if (key == u"description") {
                scalar(v, key, &sc->description);
            } else if (key == u"duration") {
                duration(v, key, &sc->durationMs);
            } else if (key == u"seed") {
                if (integer(v, key, 0, std::numeric_limits<qlonglong>::max(), &n))
                    sc->seeds = {std::uint64_t(n)};
            } else if (key == u"seeds") {
                readSeeds(v, sc);
            } else if (key == u"forming_line") {
                readFormingLine(v, sc);
            } else if (key == u"tank1") {
                if (integer(v, key, 0, 10000, &n))
                    sc->tank1 = int(n);
            } else if (key == u"tank2") {
                if (integer(v, key, 0, 30000, &n))
                    sc->tank2 = int(n);
            } else if (key == u"steps") {
                readSteps(v, sc);
            } else if (key == u"never") {
                readNever(v, sc);
            } else {
                error(it->first,
                      QStringLiteral("unknown key '%1' (known: name, description, duration, seed, "
                                     "seeds, forming_line, tank1, tank2, steps, never)")
                          .arg(key));
            }
        }
        if (sc->name.isEmpty())
            sc->name = QFileInfo(m_file).completeBaseName();
        if (!root["steps"])
            error(root, QStringLiteral("the scenario has no 'steps'"));
        if ((sc->formingLine >= 0 || sc->tank1 >= 0 || sc->tank2 >= 0) &&
            m_v.trainer != Trainer::Spraying)
            error(root,
                  QStringLiteral("forming_line, tank1 and tank2 belong to the spraying line"));
        for (const Step& s : sc->steps)
            if (s.absolute && s.atMs > sc->durationMs)
                errors << QStringLiteral(
                              "%1:%2: the step at %3 ms comes after the end of the run (%4 ms)")
                              .arg(m_file)
                              .arg(s.line)
                              .arg(s.atMs)
                              .arg(sc->durationMs);
    }

    void readSeeds(const YAML::Node& v, Scenario* sc) {
        qlonglong n = 0;
        if (v.IsScalar()) {
            if (integer(v, QStringLiteral("seeds"), 1, MaxSeeds, &n)) {
                sc->seeds.clear();
                for (qlonglong i = 1; i <= n; ++i)
                    sc->seeds.push_back(std::uint64_t(i));
            }
            return;
        }
        if (!v.IsSequence() || v.size() == 0 || v.size() > std::size_t(MaxSeeds)) {
            error(v, QStringLiteral("'seeds' is a count (runs seeds 1..N) or a list of seeds"));
            return;
        }
        sc->seeds.clear();
        for (const YAML::Node& s : v)
            if (integer(s, QStringLiteral("seeds"), 0, std::numeric_limits<qlonglong>::max(), &n))
                sc->seeds.push_back(std::uint64_t(n));
    }

    void readFormingLine(const YAML::Node& v, Scenario* sc) {
        QString s;
        if (!scalar(v, QStringLiteral("forming_line"), &s))
            return;
        static const QStringList names = {"none", "long", "medium", "short", "random"};
        const int i = int(names.indexOf(normalised(s)));
        if (i < 0)
            error(v, QStringLiteral("forming_line is one of none, long, medium, short, random"));
        else
            sc->formingLine = i;
    }

    void readNever(const YAML::Node& v, Scenario* sc) {
        if (!v.IsSequence()) {
            error(v, QStringLiteral("'never' is a list of conditions"));
            return;
        }
        for (const YAML::Node& c : v) {
            QString text, why;
            if (!scalar(c, QStringLiteral("never"), &text))
                continue;
            Never n;
            n.line = lineOf(c);
            if (!Condition::parse(text, m_v, &n.condition, &why))
                error(c, QStringLiteral("never: %1").arg(why));
            else
                sc->never.push_back(std::move(n));
        }
    }

    void readSteps(const YAML::Node& v, Scenario* sc) {
        if (!v.IsSequence()) {
            error(v, QStringLiteral("'steps' is a list"));
            return;
        }
        for (const YAML::Node& s : v)
            readStep(s, sc);
    }

    void readStep(const YAML::Node& s, Scenario* sc) {
        if (!s.IsMap()) {
            error(s, QStringLiteral("a step is a mapping such as 'press: power on'"));
            return;
        }
        Step base;
        base.line = lineOf(s);
        std::int64_t t = 0;
        if (s["at"] && s["after"]) {
            error(s, QStringLiteral("a step has 'at' or 'after', not both"));
            return;
        }
        if (s["at"]) {
            if (!duration(s["at"], QStringLiteral("at"), &t))
                return;
            base.absolute = true;
        } else if (s["after"]) {
            if (!duration(s["after"], QStringLiteral("after"), &t))
                return;
        }
        base.atMs = t;
        if (s["for"] && s["within"]) {
            error(s, QStringLiteral("a step has 'for' or 'within', not both"));
            return;
        }
        if (s["for"] && !duration(s["for"], QStringLiteral("for"), &base.windowMs))
            return;
        if (s["within"] && !duration(s["within"], QStringLiteral("within"), &base.windowMs))
            return;
        const bool hasFor = bool(s["for"]);
        const bool hasWithin = bool(s["within"]);

        static const QStringList actions = {"press",  "click",         "hold",    "release",
                                            "select", "cabinet",       "set",     "fault",
                                            "expect", "expect_always", "wait_for"};
        int found = 0;
        for (auto it = s.begin(); it != s.end(); ++it) {
            const QString key = QString::fromStdString(it->first.Scalar());
            if (key == u"at" || key == u"after" || key == u"for" || key == u"within")
                continue;
            if (!actions.contains(key)) {
                error(it->first, QStringLiteral("unknown step '%1' (known: %2)")
                                     .arg(key, actions.join(QStringLiteral(", "))));
                return;
            }
            ++found;
        }
        if (found != 1) {
            error(s, found ? QStringLiteral("one action or expectation per step")
                           : QStringLiteral(
                                 "the step does nothing: give press, click, hold, release, "
                                 "select, cabinet, set, fault, expect, expect_always or wait_for"));
            return;
        }
        for (auto it = s.begin(); it != s.end(); ++it) {
            const QString key = QString::fromStdString(it->first.Scalar());
            if (key == u"at" || key == u"after" || key == u"for" || key == u"within")
                continue;
            if (hasWithin && key != u"expect" && key != u"wait_for") {
                error(s["within"], QStringLiteral("'within' belongs to expect and wait_for"));
                return;
            }
            readAction(key, it->second, base, hasFor, hasWithin, sc);
        }
    }

    void readAction(const QString& key, const YAML::Node& v, Step base, bool hasFor, bool hasWithin,
                    Scenario* sc) {
        QString text, why;
        if (key == u"press" || key == u"click" || key == u"hold" || key == u"release") {
            if (!scalar(v, key, &text))
                return;
            const Control* c = m_v.control(text);
            if (!c) {
                error(v, QStringLiteral("no control '%1' on the %2 trainer's panel")
                             .arg(text, trainerName(m_v.trainer)));
                return;
            }
            if (c->kind == Control::Selector) {
                error(v,
                      QStringLiteral("'%1' is a selector: use 'select: {%1: position}'").arg(text));
                return;
            }
            base.kind = key == u"hold"      ? Step::Hold
                        : key == u"release" ? Step::Release
                                            : Step::Press;
            if (base.kind == Step::Press)
                base.holdMs = hasFor ? std::max<std::int64_t>(base.windowMs, 25) : 100;
            base.control = c->id;
            base.text = QStringLiteral("%1: %2").arg(key, text);
            sc->steps.push_back(base);
        } else if (key == u"select") {
            if (!v.IsMap() || v.size() == 0) {
                error(v, QStringLiteral("'select' takes selector: position, e.g. {mixing: aut}"));
                return;
            }
            for (auto it = v.begin(); it != v.end(); ++it) {
                const QString name = QString::fromStdString(it->first.Scalar());
                const Control* c = m_v.control(name);
                if (!c || c->kind != Control::Selector) {
                    error(it->first, QStringLiteral("no selector '%1' on the %2 trainer's panel")
                                         .arg(name, trainerName(m_v.trainer)));
                    continue;
                }
                if (!scalar(it->second, name, &text))
                    continue;
                const int p = int(c->positions.indexOf(normalised(text)));
                if (p < 0) {
                    error(it->second, QStringLiteral("selector '%1' has the positions %2")
                                          .arg(name, c->positions.join(QStringLiteral(", "))));
                    continue;
                }
                Step st = base;
                st.kind = Step::Select;
                st.control = c->id;
                st.position = p;
                st.text = QStringLiteral("select: %1 %2").arg(name, text);
                sc->steps.push_back(st);
            }
        } else if (key == u"cabinet") {
            if (!v.IsMap() || v.size() == 0) {
                error(v, QStringLiteral(
                             "'cabinet' takes relay: tripped or reset, e.g. {M1: tripped}"));
                return;
            }
            for (auto it = v.begin(); it != v.end(); ++it) {
                const QString name = QString::fromStdString(it->first.Scalar());
                const int r = m_v.relay(name);
                if (!r) {
                    error(it->first, QStringLiteral("no overload relay '%1' in the cabinet (%2)")
                                         .arg(name, m_v.relays.join(QStringLiteral(", "))));
                    continue;
                }
                if (!scalar(it->second, name, &text))
                    continue;
                const QString state = normalised(text);
                if (state != u"tripped" && state != u"reset") {
                    error(it->second, QStringLiteral("a relay is 'tripped' or 'reset'"));
                    continue;
                }
                Step st = base;
                st.kind = Step::Relay;
                st.relay = r;
                st.value = state == u"tripped";
                st.text = QStringLiteral("cabinet: %1 %2").arg(name, state);
                sc->steps.push_back(st);
            }
        } else if (key == u"set") {
            if (!v.IsMap() || v.size() == 0) {
                error(v, QStringLiteral("'set' takes input bit: 0 or 1, e.g. {E 0.7: 1}"));
                return;
            }
            for (auto it = v.begin(); it != v.end(); ++it) {
                const QString name = QString::fromStdString(it->first.Scalar());
                auto sig = m_v.symbols.find(QString(name).remove(u' '));
                if (!sig)
                    sig = m_v.symbols.find(name);
                if (!sig || sig->output) {
                    error(it->first, QStringLiteral("'%1' is not an input bit").arg(name));
                    continue;
                }
                if (!scalar(it->second, name, &text))
                    continue;
                if (text != u"0" && text != u"1") {
                    error(it->second, QStringLiteral("an input bit is set to 0 or 1"));
                    continue;
                }
                Step st = base;
                st.kind = Step::SetBit;
                st.signal = *sig;
                st.value = text == u"1";
                st.text = QStringLiteral("set: %1 = %2").arg(name, text);
                sc->steps.push_back(st);
            }
        } else if (key == u"fault") {
            if (!scalar(v, key, &text))
                return;
            const trace::FaultFile f = trace::parseFaults(text, m_v.symbols, QStringLiteral("-"));
            if (!f.ok() || f.faults.size() != 1) {
                QString what = f.ok() ? QStringLiteral("one fault per step") : f.errors.first();
                what.remove(QRegularExpression(QStringLiteral("^-:\\d+:\\s*")));
                error(v, QStringLiteral("fault: %1").arg(what));
                return;
            }
            base.kind = Step::Fault;
            base.fault = f.faults.front();
            base.fault.startMs = base.atMs;
            base.fault.line = base.line;
            base.text = QStringLiteral("fault: %1").arg(text);
            sc->steps.push_back(base);
        } else { // expect, expect_always, wait_for
            if (!scalar(v, key, &text))
                return;
            base.kind = key == u"expect"     ? Step::Expect
                        : key == u"wait_for" ? Step::WaitFor
                                             : Step::Always;
            QString cond = text;
            static const QRegularExpression within(
                QStringLiteral("\\s+within\\s+(\\S+(?:\\s*(?:ms|s|min))?)\\s*$"),
                QRegularExpression::CaseInsensitiveOption);
            const auto m = within.match(cond);
            if (m.hasMatch()) {
                if (hasWithin) {
                    error(
                        v,
                        QStringLiteral(
                            "the window is given twice ('within' in the condition and as a key)"));
                    return;
                }
                if (base.kind == Step::Always) {
                    error(v, QStringLiteral("expect_always takes 'for: DURATION', not 'within'"));
                    return;
                }
                if (!parseDuration(m.captured(1), &base.windowMs)) {
                    error(v, QStringLiteral("'within %1' is not a duration such as 100ms or 2s")
                                 .arg(m.captured(1)));
                    return;
                }
                cond = cond.left(m.capturedStart());
            } else if (base.kind != Step::Always && hasFor) {
                error(v,
                      QStringLiteral("%1 takes 'within DURATION'; 'for' belongs to expect_always")
                          .arg(key));
                return;
            }
            if (base.kind == Step::Always && !hasFor) {
                error(v, QStringLiteral("expect_always needs 'for: DURATION'"));
                return;
            }
            if (!Condition::parse(cond, m_v, &base.condition, &why)) {
                error(v, QStringLiteral("%1: %2").arg(key, why));
                return;
            }
            base.text = QStringLiteral("%1: %2").arg(key, text.simplified());
            if (base.kind == Step::Always)
                base.text += QStringLiteral(" (for %1 ms)").arg(base.windowMs);
            sc->steps.push_back(base);
        }
    }

private:
    QString m_file;
    const Vocabulary& m_v;
};

} // namespace

bool parseDuration(const QString& text, std::int64_t* ms) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{1,9}(?:\\.\\d{1,3})?)\\s*(ms|s|min)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    const double v = m.captured(1).toDouble();
    const QString unit = m.captured(2).toLower();
    const double factor = unit == u"ms" ? 1 : unit == u"s" ? 1000 : 60000;
    *ms = std::int64_t(v * factor + 0.5);
    return true;
}

ScenarioRead readScenario(const QByteArray& text, const QString& fileName,
                          const Vocabulary& vocab) {
    ScenarioRead r;
    r.scenario.file = fileName;
    Reader reader(fileName, vocab);
    try {
        const YAML::Node root = YAML::Load(text.toStdString());
        reader.read(root, &r.scenario);
    } catch (const YAML::Exception& e) {
        reader.errors << QStringLiteral("%1:%2: %3")
                             .arg(fileName)
                             .arg(e.mark.line >= 0 ? e.mark.line + 1 : 0)
                             .arg(QString::fromStdString(e.msg));
    }
    r.errors = reader.errors;
    if (!r.ok())
        r.scenario = Scenario{};
    return r;
}

ScenarioRead readScenarioFile(const QString& path, const Vocabulary& vocab) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ScenarioRead r;
        r.errors << QStringLiteral("%1:0: cannot read the file: %2").arg(path, f.errorString());
        return r;
    }
    if (f.size() > 1 << 20) {
        ScenarioRead r;
        r.errors << QStringLiteral("%1:0: the file is larger than 1 MiB").arg(path);
        return r;
    }
    return readScenario(f.readAll(), path, vocab);
}

QStringList exerciseFolders() {
    QStringList out;
    const QByteArray env = qgetenv("TRENVIK_EXERCISES");
    if (!env.isEmpty())
        out << QString::fromLocal8Bit(env).split(u':', Qt::SkipEmptyParts);
    if (QCoreApplication::instance()) {
        const QString bin = QCoreApplication::applicationDirPath();
        out << QDir(bin).filePath(QStringLiteral("../share/trenvik/exercises"));
    }
#ifdef TRENVIK_EXERCISES_INSTALL_DIR
    out << QStringLiteral(TRENVIK_EXERCISES_INSTALL_DIR);
#endif
#ifdef TRENVIK_EXERCISES_SOURCE_DIR
    out << QStringLiteral(TRENVIK_EXERCISES_SOURCE_DIR);
#endif
    out.removeDuplicates();
    return out;
}

ExerciseRead readExercise(const QString& folder) {
    ExerciseRead r;
    Exercise& ex = r.exercise;
    ex.folder = QDir(folder).absolutePath();
    ex.name = QFileInfo(ex.folder).fileName();
    const QString path = QDir(folder).filePath(QStringLiteral("exercise.yaml"));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        r.errors << QStringLiteral("%1:0: no exercise here (cannot read exercise.yaml)").arg(path);
        return r;
    }
    try {
        const YAML::Node root = YAML::Load(f.readAll().toStdString());
        auto err = [&](const YAML::Node& n, const QString& what) {
            r.errors << QStringLiteral("%1:%2: %3").arg(path).arg(n.Mark().line + 1).arg(what);
        };
        if (!root.IsMap()) {
            err(root, QStringLiteral("exercise.yaml is a mapping with 'title' and 'trainer'"));
            return r;
        }
        for (auto it = root.begin(); it != root.end(); ++it) {
            const QString key = QString::fromStdString(it->first.Scalar());
            const YAML::Node v = it->second;
            const QString value = v.IsScalar() ? QString::fromStdString(v.Scalar()) : QString();
            if (key == u"title") {
                ex.title = value;
            } else if (key == u"trainer") {
                const auto t = trainerFromName(value);
                if (!t)
                    err(v, QStringLiteral("trainer is 'basic' or 'spraying'"));
                else
                    ex.trainer = *t;
            } else if (key == u"clock_memory") {
                bool ok = false;
                ex.clockMemoryByte = value.toInt(&ok);
                if (!ok || ex.clockMemoryByte < 0 || ex.clockMemoryByte > 2047)
                    err(v, QStringLiteral("clock_memory is a marker byte 0..2047"));
            } else if (key == u"cycle_time") {
                std::int64_t ms = 0;
                if (!parseDuration(value, &ms) || ms < 1 || ms > 1000)
                    err(v, QStringLiteral("cycle_time is a duration from 1ms to 1s"));
                else
                    ex.cycleUs = ms * 1000;
            } else if (key == u"reference") {
                ex.reference = QDir(folder).absoluteFilePath(value);
            } else {
                err(it->first,
                    QStringLiteral("unknown key '%1' (known: title, trainer, clock_memory, "
                                   "cycle_time, reference)")
                        .arg(key));
            }
        }
        if (!root["trainer"])
            err(root, QStringLiteral("exercise.yaml names no trainer"));
    } catch (const YAML::Exception& e) {
        r.errors << QStringLiteral("%1:%2: %3")
                        .arg(path)
                        .arg(e.mark.line + 1)
                        .arg(QString::fromStdString(e.msg));
    }
    if (!r.ok())
        return r;
    const QDir dir(QDir(folder).filePath(QStringLiteral("scenarios")));
    const QStringList files = dir.entryList({QStringLiteral("*.yaml")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        r.errors << QStringLiteral("%1:0: the exercise has no scenarios").arg(dir.path());
    for (const QString& name : files) {
        ScenarioRead s = readScenarioFile(dir.filePath(name), vocabulary(ex.trainer));
        r.errors << s.errors;
        if (s.ok())
            ex.scenarios.push_back(std::move(s.scenario));
    }
    return r;
}

ExerciseRead findExercise(const QString& nameOrFolder) {
    if (QFileInfo::exists(QDir(nameOrFolder).filePath(QStringLiteral("exercise.yaml"))))
        return readExercise(nameOrFolder);
    for (const QString& base : exerciseFolders()) {
        const QString d = QDir(base).filePath(nameOrFolder);
        if (QFileInfo::exists(QDir(d).filePath(QStringLiteral("exercise.yaml"))))
            return readExercise(d);
    }
    ExerciseRead r;
    r.errors << QStringLiteral("no exercise '%1' (looked in %2)")
                    .arg(nameOrFolder, exerciseFolders().join(QStringLiteral(", ")));
    return r;
}

} // namespace exercises
