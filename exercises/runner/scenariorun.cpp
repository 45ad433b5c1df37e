#include "scenariorun.h"

#include "global.h"
#include "lockstep.h"

#include <QCheckBox>

namespace exercises {

namespace {

class TickObservation : public Observation {
public:
    TickObservation(const LockStepRunner& r, PlantHost& p) : m_r(r), m_p(p) {}
    bool bit(const trace::Signal& s) const override { return trace::valueIn(m_r.sample(), s); }
    int byte(bool output, int n) const override {
        const trace::Image& img = output ? m_r.sample().outputs : m_r.sample().inputs;
        return img[std::size_t(n)];
    }
    std::int64_t quantity(const QString& name) const override {
        if (name == u"power")
            return global::PowerOn ? 1 : 0;
        if (name == u"plc.run")
            return m_r.sample().plcState != global::plcStop ? 1 : 0;
        return m_p.quantity(name);
    }

private:
    const LockStepRunner& m_r;
    PlantHost& m_p;
};

struct Pending {
    const Step* step;
    std::int64_t from = 0; // when it was due
    bool done = false;
};

QString timeText(std::int64_t ms) {
    return QStringLiteral("%1.%2 s").arg(ms / 1000).arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

} // namespace

ScenarioResult runScenario(const Scenario& s, std::uint64_t seed, const RunOptions& o) {
    ScenarioResult r;
    r.scenario = s.name;
    r.file = s.file;
    r.seed = seed;

    LockStepRunner run(o.cycleUs);
    run.plant().prepare(s, seed);
    QString why;
    if (!run.load(o.program, o.clockMemoryByte, &why, o.symbolFiles)) {
        r.loadError = true;
        r.message = QStringLiteral("the program does not load: %1").arg(why);
        return r;
    }
    TickObservation obs(run, run.plant());

    // Steps run in the file's order; `cursor` is the time of the previous
    // step (a wait_for's: when its condition was met).
    std::size_t next = 0;
    std::int64_t cursor = 0;
    const Step* waiting = nullptr;
    std::int64_t waitSince = 0;
    std::vector<std::pair<std::int64_t, QString>> releases; // (time, control)
    std::vector<Pending> expects;
    std::int64_t stopAt = s.durationMs;
    bool failed = false;
    auto fail = [&](const QString& what, int line, const QString& seen, std::int64_t at) {
        if (failed)
            return;
        failed = true;
        r.failMs = at;
        r.line = line;
        r.expectation = what;
        r.seen = seen;
        if (run.cpu().mode() == softplc::Mode::Stop) {
            const QString entry = run.cpu().lastEntry();
            r.seen += (r.seen.isEmpty() ? QString() : QStringLiteral("; ")) +
                      QStringLiteral("the CPU is in STOP") +
                      (entry.isEmpty() ? QString() : QStringLiteral(": ") + entry);
        }
        r.message = QStringLiteral("at %1: %2 (line %3)%4")
                        .arg(timeText(at), what)
                        .arg(line)
                        .arg(r.seen.isEmpty() ? QString() : QStringLiteral(": seen ") + r.seen);
        stopAt = std::min(s.durationMs, at + 500);
    };
    auto due = [&](const Step& st) {
        return st.absolute ? std::max(st.atMs, cursor) : cursor + st.atMs;
    };

    while (run.nowMs() + LockStepRunner::TickMs <= stopAt) {
        const std::int64_t t = run.nowMs() + LockStepRunner::TickMs;
        // Releases and actions due by this tick, in time order.
        for (auto it = releases.begin(); it != releases.end();) {
            if (it->first <= t) {
                run.releaseControl(it->second);
                it = releases.erase(it);
            } else {
                ++it;
            }
        }
        for (; !waiting && !failed && next < s.steps.size() && due(s.steps[next]) <= t; ++next) {
            const Step& st = s.steps[next];
            cursor = due(st);
            switch (st.kind) {
            case Step::Press:
                run.pressControl(st.control);
                releases.emplace_back(cursor + st.holdMs, st.control);
                break;
            case Step::Hold:
                run.pressControl(st.control);
                break;
            case Step::Release:
                run.releaseControl(st.control);
                break;
            case Step::Select:
                run.selectPosition(st.control, st.position);
                break;
            case Step::Relay:
                run.setRelay(st.relay, st.value != 0);
                break;
            case Step::SetBit:
                if (st.value)
                    global::SetInputBit(st.signal.byte, st.signal.bit);
                else
                    global::ClearInputBit(st.signal.byte, st.signal.bit);
                global::WriteInputs();
                break;
            case Step::Fault: {
                trace::Fault f = st.fault;
                f.startMs = cursor;
                run.faults().add(f);
                break;
            }
            case Step::Expect:
            case Step::Always:
                expects.push_back({&st, cursor});
                break;
            case Step::WaitFor:
                waiting = &st;
                waitSince = cursor;
                break;
            }
        }
        run.tick();
        r.samples.push_back(run.sample());
        if (failed)
            continue;
        for (Pending& p : expects) {
            if (p.done)
                continue;
            const Step& st = *p.step;
            const bool holds = st.condition.holds(obs);
            if (st.kind == Step::Expect) {
                if (holds) {
                    p.done = true;
                } else if (t >= p.from + st.windowMs) {
                    fail(st.text, st.line, st.condition.valuesSeen(obs), t);
                    break;
                }
            } else {
                if (!holds) {
                    fail(st.text, st.line, st.condition.valuesSeen(obs), t);
                    break;
                }
                if (t >= p.from + st.windowMs)
                    p.done = true;
            }
        }
        if (!failed && waiting) {
            if (waiting->condition.holds(obs)) {
                cursor = t;
                waiting = nullptr;
            } else if (t >= waitSince + waiting->windowMs) {
                fail(waiting->text, waiting->line, waiting->condition.valuesSeen(obs), t);
            }
        }
        if (failed)
            continue;
        for (const Never& n : s.never)
            if (n.condition.holds(obs)) {
                fail(QStringLiteral("never: %1").arg(n.condition.text()), n.line,
                     n.condition.valuesSeen(obs), t);
                break;
            }
    }
    r.simulatedMs = run.nowMs();
    if (!failed) {
        // Expectations whose time or window reaches past the end of the run.
        for (const Pending& p : expects)
            if (!p.done && p.step->kind == Step::Expect) {
                fail(p.step->text + QStringLiteral(" (not seen before the end of the run)"),
                     p.step->line, p.step->condition.valuesSeen(obs), run.nowMs());
                break;
            }
        if (!failed && waiting)
            fail(waiting->text + QStringLiteral(" (not seen before the end of the run)"),
                 waiting->line, waiting->condition.valuesSeen(obs), run.nowMs());
        for (std::size_t i = next; !failed && i < s.steps.size(); ++i)
            if (s.steps[i].kind == Step::Expect || s.steps[i].kind == Step::WaitFor ||
                s.steps[i].kind == Step::Always)
                fail(s.steps[i].text + QStringLiteral(" (its time comes after the end of the run)"),
                     s.steps[i].line, QString(), run.nowMs());
    }
    r.passed = !failed;
    if (r.passed)
        r.samples.clear();
    return r;
}

} // namespace exercises
