#include "vcdwriter.h"

#include <QSet>
#include <algorithm>

namespace trace {

std::vector<Signal> usedSignals(const IoSymbols& symbols) {
    std::vector<Signal> r;
    if (symbols.empty()) {
        for (int i = 0; i < TraceBuffer::SignalCount; ++i)
            r.push_back(Signal::fromIndex(i));
        return r;
    }
    for (const IoSymbol& s : symbols.all())
        r.push_back(s.signal);
    std::sort(r.begin(), r.end(),
              [](const Signal& a, const Signal& b) { return a.index() < b.index(); });
    return r;
}

QString vcdName(const IoSymbols& symbols, const Signal& s) {
    QString n = symbols.nameOf(s);
    for (QChar& c : n)
        if (c.isSpace() || c.unicode() < 33 || c.unicode() > 126)
            c = QLatin1Char('_');
    // Addresses used as names keep the dot out of the identifier.
    if (!symbols.of(s))
        n.replace(QLatin1Char('.'), QLatin1Char('_'));
    return n;
}

namespace {

// Short identifier codes from the printable range '!'..'~'.
QByteArray idCode(int n) {
    QByteArray id;
    do {
        id.append(char('!' + n % 94));
        n /= 94;
    } while (n > 0);
    return id;
}

} // namespace

std::vector<std::pair<Signal, QString>> vcdWires(const IoSymbols& symbols) {
    std::vector<std::pair<Signal, QString>> r;
    QSet<QString> taken;
    for (const Signal& s : usedSignals(symbols)) {
        QString name = vcdName(symbols, s);
        // Two bits with the same symbol would be one wire to a viewer.
        const QString key = (s.output ? QStringLiteral("A:") : QStringLiteral("E:")) + name;
        if (taken.contains(key))
            name += QLatin1Char('_') +
                    IoSymbols::addressOf(s).replace(QLatin1Char('.'), QLatin1Char('_'));
        taken.insert(key);
        r.emplace_back(s, name);
    }
    return r;
}

VcdWriter::VcdWriter(QIODevice* out, const IoSymbols& symbols) : m_out(out) {
    for (auto& [signal, name] : vcdWires(symbols)) {
        m_ids.push_back(idCode(int(m_signals.size())));
        m_signals.push_back(signal);
        m_names.push_back(name);
    }
}

void VcdWriter::write(const QByteArray& b) {
    if (m_out)
        m_out->write(b);
}

void VcdWriter::header(const Sample& s) {
    QByteArray h;
    h += "$comment Trenvik I/O trace $end\n";
    h += "$timescale 1 ms $end\n";
    for (int half = 0; half < 2; ++half) {
        h += half ? "$scope module outputs $end\n" : "$scope module inputs $end\n";
        for (std::size_t i = 0; i < m_signals.size(); ++i)
            if (m_signals[i].output == bool(half))
                h += "$var wire 1 " + m_ids[i] + ' ' + m_names[i].toUtf8() + " $end\n";
        h += "$upscope $end\n";
    }
    h += "$enddefinitions $end\n";
    h += '#' + QByteArray::number(qint64(s.timeMs)) + '\n';
    h += "$dumpvars\n";
    for (std::size_t i = 0; i < m_signals.size(); ++i)
        h += (valueIn(s, m_signals[i]) ? '1' : '0') + m_ids[i] + '\n';
    h += "$end\n";
    write(h);
}

void VcdWriter::sample(const Sample& s) {
    if (!m_started) {
        header(s);
        m_started = true;
        m_prev = s;
        m_lastTime = s.timeMs;
        return;
    }
    // Times only go forward in a dump; a sample from the past (a clock that
    // went back) is stamped at the last time.
    const std::int64_t t = std::max(s.timeMs, m_lastTime);
    QByteArray changes;
    for (std::size_t i = 0; i < m_signals.size(); ++i) {
        const bool v = valueIn(s, m_signals[i]);
        if (v != valueIn(m_prev, m_signals[i]))
            changes += (v ? '1' : '0') + m_ids[i] + '\n';
    }
    m_prev = s;
    if (changes.isEmpty())
        return;
    if (t != m_lastTime)
        write('#' + QByteArray::number(qint64(t)) + '\n');
    write(changes);
    m_lastTime = t;
}

void VcdWriter::finish(std::int64_t endMs) {
    if (m_started && endMs > m_lastTime) {
        write('#' + QByteArray::number(qint64(endMs)) + '\n');
        m_lastTime = endMs;
    }
}

void exportVcd(const TraceBuffer& buf, const IoSymbols& symbols, QIODevice* out) {
    VcdWriter w(out, symbols);
    for (std::int64_t t = buf.firstTick(); t < buf.endTick(); ++t)
        w.sample(buf.tick(t));
    if (buf.size() > 0)
        w.finish(buf.tick(buf.endTick() - 1).timeMs);
}

void exportCsv(const TraceBuffer& buf, const IoSymbols& symbols, QIODevice* out) {
    out->write("time_ms,address,symbol,value\n");
    if (buf.size() == 0)
        return;
    struct Row {
        std::int64_t tick;
        int order;
        Signal sig;
    };
    const std::vector<Signal> sigs = usedSignals(symbols);
    std::vector<Row> rows;
    for (std::size_t i = 0; i < sigs.size(); ++i) {
        rows.push_back({buf.firstTick(), int(i), sigs[i]});
        for (std::int64_t t : buf.changes(sigs[i], buf.firstTick(), buf.endTick()))
            rows.push_back({t, int(i), sigs[i]});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    QByteArray text;
    for (const Row& r : rows) {
        text += QByteArray::number(qint64(buf.tick(r.tick).timeMs)) + ',' +
                IoSymbols::addressOf(r.sig).toUtf8() + ',' + vcdName(symbols, r.sig).toUtf8() +
                ',' + (buf.value(r.sig, r.tick) ? '1' : '0') + '\n';
    }
    out->write(text);
}

} // namespace trace
