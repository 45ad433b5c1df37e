#include "faultfile.h"

#include "source/programfile.h"
#include "text/sourcetext.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <cmath>

namespace trace {

namespace {

// A value from the file as a message echoes it: short and printable.
QString shown(const QString& value) {
    return QString::fromStdString(softplc::excerpt(value.toStdString()));
}

constexpr int MaxDelayMs = 60000;
constexpr double MaxStartSeconds = 24 * 3600;

struct Cursor {
    QStringList tok;
    int pos = 0;
    bool more() const { return pos < tok.size(); }
    QString peek() const { return more() ? tok[pos].toLower() : QString(); }
    bool take(const char* word) {
        if (peek() == QLatin1String(word)) {
            ++pos;
            return true;
        }
        return false;
    }
};

// Reads the fault words at the cursor; an empty string is success.
QString readKind(Cursor& c, Fault& f) {
    const QString w = c.peek();
    if (c.take("stuck")) {
        if (c.take("on")) {
            f.kind = FaultKind::StuckOn;
            return {};
        }
        if (c.take("at")) {
            if (c.take("0")) {
                f.kind = FaultKind::StuckAt0;
                return {};
            }
            if (c.take("1")) {
                f.kind = FaultKind::StuckAt1;
                return {};
            }
        }
        return QStringLiteral("\"stuck\" must be followed by \"at 0\", \"at 1\" or \"on\"");
    }
    if (c.take("inverted")) {
        f.kind = FaultKind::Inverted;
        return {};
    }
    if (c.take("dead")) {
        f.kind = FaultKind::Dead;
        return {};
    }
    if (c.take("delayed")) {
        c.take("by");
        QString n = c.peek();
        bool hasUnit = false;
        if (n.endsWith(QLatin1String("ms"))) {
            n.chop(2);
            hasUnit = true;
        }
        bool ok = false;
        const int ms = n.toInt(&ok);
        if (!ok)
            return QStringLiteral(
                "\"delayed\" needs a time in milliseconds, e.g. \"delayed 400 ms\"");
        if (ms < 1 || ms > MaxDelayMs)
            return QStringLiteral("delay %1 ms outside 1..%2 ms").arg(n).arg(MaxDelayMs);
        ++c.pos;
        if (!hasUnit)
            c.take("ms");
        f.kind = FaultKind::Delayed;
        f.delayMs = ms;
        return {};
    }
    if (w.isEmpty())
        return QStringLiteral("no fault given after the signal");
    return QStringLiteral("unknown fault \"%1\" (known: stuck at 0, stuck at 1, inverted, "
                          "delayed N ms, dead, stuck on)")
        .arg(shown(c.tok[c.pos]));
}

} // namespace

FaultFile parseFaults(const QString& text, const IoSymbols& symbols, const QString& fileName) {
    FaultFile r;
    int unreported = 0;
    QHash<int, int> lineOfSignal;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        QString line = lines[i];
        const int hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line.truncate(hash);
        Cursor c{line.split(blanks, Qt::SkipEmptyParts)};
        if (!c.more())
            continue;
        auto fail = [&](const QString& what) {
            if (r.errors.size() < MaxReportedErrors)
                r.errors.append(QStringLiteral("%1:%2: %3").arg(fileName).arg(lineNo).arg(what));
            else
                ++unreported;
        };
        Fault f;
        f.line = lineNo;
        const QString name = c.tok[c.pos++];
        const auto sig = symbols.find(name);
        if (!sig) {
            fail(QStringLiteral("unknown signal \"%1\" (neither an address such as E6.1 or A9.2 "
                                "nor a symbol of the I/O list)")
                     .arg(shown(name)));
            continue;
        }
        f.signal = *sig;
        if (const QString err = readKind(c, f); !err.isEmpty()) {
            fail(err);
            continue;
        }
        if (c.take("at")) {
            QString n = c.peek();
            if (n.endsWith(QLatin1Char('s')))
                n.chop(1);
            bool ok = false;
            const double s = n.toDouble(&ok);
            if (!ok || !std::isfinite(s) || s < 0 || s > MaxStartSeconds) {
                fail(QStringLiteral("start time \"%1\" is not a number of seconds from 0 to %2")
                         .arg(c.more() ? shown(c.tok[c.pos]) : QString())
                         .arg(MaxStartSeconds));
                continue;
            }
            ++c.pos;
            f.startMs = std::llround(s * 1000.0);
        }
        if (c.more()) {
            fail(QStringLiteral("unexpected \"%1\" after the fault").arg(shown(c.tok[c.pos])));
            continue;
        }
        const QString addr = IoSymbols::addressOf(f.signal);
        if (isInputKind(f.kind) && f.signal.output) {
            fail(QStringLiteral("\"%1\" is a fault of an input, but %2 is an output")
                     .arg(describe(f), addr));
            continue;
        }
        if (!isInputKind(f.kind) && !f.signal.output) {
            fail(QStringLiteral("\"%1\" is a fault of an output, but %2 is an input")
                     .arg(describe(f), addr));
            continue;
        }
        if (const auto prev = lineOfSignal.constFind(f.signal.index());
            prev != lineOfSignal.constEnd()) {
            fail(QStringLiteral("%1 already has a fault (line %2)").arg(addr).arg(*prev));
            continue;
        }
        lineOfSignal.insert(f.signal.index(), lineNo);
        r.faults.push_back(f);
    }
    if (unreported > 0)
        r.errors.append(
            QStringLiteral("%1: %2 more lines with errors").arg(fileName).arg(unreported));
    if (!r.ok())
        r.faults.clear();
    return r;
}

FaultFile loadFaults(const QString& path, const IoSymbols& symbols) {
    // A regular file only, opened without blocking (a pipe with no writer
    // or a device would hang the trainer's start), and never more than
    // MaxFaultFileBytes.
    FaultFile r;
    std::string bytes, why;
    if (!softplc::readTextFile(QFile::encodeName(path).toStdString(), MaxFaultFileBytes,
                               "fault file", bytes, why)) {
        r.errors.append(QStringLiteral("%1: %2").arg(path, QString::fromStdString(why)));
        return r;
    }
    if (softplc::looksLikeUtf16(bytes)) {
        r.errors.append(QStringLiteral("%1:1: the file looks like UTF-16 text; save it as UTF-8 "
                                       "or Latin-1")
                            .arg(path));
        return r;
    }
    return parseFaults(QString::fromUtf8(bytes), symbols, path);
}

QString faultLine(const Fault& f, const IoSymbols& symbols) {
    QString kind = describe(f);
    kind.remove(QStringLiteral(" by"));
    QString s = symbols.nameOf(f.signal) + QLatin1Char(' ') + kind;
    if (f.startMs > 0)
        s += QStringLiteral(" at %1").arg(double(f.startMs) / 1000.0);
    return s;
}

} // namespace trace
