#include "vcdreader.h"

#include "vcdwriter.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <limits>

namespace trace {

namespace {

// The bit a wire's name in a scope stands for: the writer's name of a bit,
// else an address with '_' for its dot ("E6_1").
std::optional<Signal> signalOf(const QHash<QString, Signal>& names, const QString& name,
                               bool output) {
    const QString key = (output ? QStringLiteral("A:") : QStringLiteral("E:")) + name;
    if (auto it = names.constFind(key); it != names.cend())
        return *it;
    QString text = name;
    const qsizetype u = text.lastIndexOf(QLatin1Char('_'));
    if (u > 0)
        text[u] = QLatin1Char('.');
    const auto s = IoSymbols::parseAddress(text);
    return s && s->output == output ? s : std::nullopt;
}

void setBit(Sample& s, const Signal& sig, bool on) {
    Image& img = sig.output ? s.outputs : s.inputs;
    const auto mask = std::uint8_t(1u << sig.bit);
    img[std::size_t(sig.byte)] = on ? std::uint8_t(img[std::size_t(sig.byte)] | mask)
                                    : std::uint8_t(img[std::size_t(sig.byte)] & ~mask);
}

// Milliseconds per unit of a time scale ("1 ms", "10us"); 0 when unknown.
double scaleOf(const QString& text) {
    QString t = text.simplified().remove(QLatin1Char(' '));
    qsizetype digits = 0;
    while (digits < t.size() && t[digits].isDigit())
        ++digits;
    const double n = digits ? t.left(digits).toDouble() : 1.0;
    const QString unit = t.mid(digits);
    static const QHash<QString, double> units{
        {QStringLiteral("s"), 1000.0}, {QStringLiteral("ms"), 1.0},  {QStringLiteral("us"), 1e-3},
        {QStringLiteral("ns"), 1e-6},  {QStringLiteral("ps"), 1e-9}, {QStringLiteral("fs"), 1e-12}};
    return units.value(unit, 0.0) * n;
}

} // namespace

VcdRead readVcd(const QByteArray& text, const IoSymbols& symbols) {
    VcdRead r;
    QHash<QByteArray, QList<Signal>> wires; // identifier code -> bits
    QHash<QString, Signal> names;           // "A:LAMP" -> its bit
    for (const auto& [signal, name] : vcdWires(symbols))
        names.insert((signal.output ? QStringLiteral("A:") : QStringLiteral("E:")) + name, signal);
    Sample current;
    bool haveTime = false, definitions = true, output = false;
    double scale = 1.0;
    int line = 1;
    const QByteArray ws = " \t\r\n";
    qsizetype i = 0;
    auto fail = [&](const QString& what) {
        r.error = QStringLiteral("line %1: %2").arg(line).arg(what);
        r.samples.clear();
        return r;
    };
    // The next blank-separated token, counting lines on the way.
    auto next = [&]() -> QByteArray {
        while (i < text.size() && ws.contains(text[i]))
            line += text[i++] == '\n';
        const qsizetype start = i;
        while (i < text.size() && !ws.contains(text[i]))
            ++i;
        return text.mid(start, i - start);
    };
    // The tokens up to "$end".
    auto section = [&](QList<QByteArray>* into) {
        for (QByteArray tok = next(); !tok.isEmpty(); tok = next()) {
            if (tok == "$end")
                return true;
            if (into)
                into->append(tok);
        }
        return false;
    };
    auto change = [&](const QByteArray& id, char v) {
        auto it = wires.constFind(id);
        if (it == wires.cend())
            return;
        for (const Signal& s : *it)
            setBit(current, s, v == '1');
    };
    for (QByteArray tok = next(); !tok.isEmpty(); tok = next()) {
        const int at = line;
        if (tok.startsWith('$')) {
            if (tok == "$dumpvars" || tok == "$dumpall" || tok == "$dumpon" || tok == "$dumpoff" ||
                tok == "$end")
                continue; // their changes follow as values
            QList<QByteArray> args;
            if (!section(&args)) {
                line = at;
                return fail(QStringLiteral("%1 without $end").arg(QString::fromLatin1(tok)));
            }
            if (tok == "$timescale") {
                scale = scaleOf(QString::fromLatin1(args.join(' ')));
                if (scale <= 0) {
                    line = at;
                    return fail(QStringLiteral("unknown time scale '%1'")
                                    .arg(QString::fromLatin1(args.join(' '))));
                }
            } else if (tok == "$scope") {
                output = args.size() >= 2 && args[1] == "outputs";
            } else if (tok == "$var") {
                if (args.size() < 4) {
                    line = at;
                    return fail(QStringLiteral("$var needs a type, a width, a code and a name"));
                }
                if (args[1] != "1") {
                    ++r.skipped;
                    continue;
                }
                const auto sig = signalOf(names, QString::fromUtf8(args[3]), output);
                if (!sig) {
                    ++r.skipped;
                    continue;
                }
                wires[args[2]].append(*sig);
                ++r.wires;
            } else if (tok == "$enddefinitions") {
                definitions = false;
            }
            continue;
        }
        if (tok.startsWith('#')) {
            bool ok = false;
            const double t = tok.mid(1).toDouble(&ok) * scale;
            if (!ok || t < 0 || t > double(std::numeric_limits<std::int64_t>::max() / 2)) {
                line = at;
                return fail(QStringLiteral("bad time stamp '%1'").arg(QString::fromLatin1(tok)));
            }
            if (haveTime) {
                if (std::int64_t(t) < current.timeMs)
                    return fail(
                        QStringLiteral("time goes back to %1").arg(QString::fromLatin1(tok)));
                if (std::int64_t(t) != current.timeMs)
                    r.samples.push_back(current);
            }
            current.timeMs = std::int64_t(t);
            haveTime = true;
            continue;
        }
        const char v = tok[0];
        if (v == '0' || v == '1' || v == 'x' || v == 'X' || v == 'z' || v == 'Z') {
            if (tok.size() < 2)
                return fail(QStringLiteral("value without a wire"));
            change(tok.mid(1), v);
        } else if (v == 'b' || v == 'B' || v == 'r' || v == 'R') {
            next(); // a vector's or real's wire: not a bit of the image
        } else {
            return fail(QStringLiteral("unexpected '%1'").arg(QString::fromLatin1(tok.left(40))));
        }
    }
    if (definitions)
        return fail(QStringLiteral("no $enddefinitions"));
    if (haveTime)
        r.samples.push_back(current);
    return r;
}

VcdRead readVcdFile(const QString& path, const IoSymbols& symbols) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        VcdRead r;
        r.error = QStringLiteral("%1: %2").arg(path, f.errorString());
        return r;
    }
    VcdRead r = readVcd(f.readAll(), symbols);
    if (!r.ok())
        r.error = path + QStringLiteral(": ") + r.error;
    return r;
}

} // namespace trace
