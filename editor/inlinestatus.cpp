#include "inlinestatus.h"

#include <QStringList>

namespace editor {

namespace {

QString accu(std::uint32_t v, bool hex) {
    return hex ? QStringLiteral("16#%1").arg(v, 8, 16, QLatin1Char('0')).toUpper()
               : QString::number(std::int32_t(v));
}

} // namespace

LineStatus lineStatus(const softplc::CycleSnapshot& snap, std::uint32_t line, unsigned columns,
                      bool hex) {
    LineStatus out;
    const int index = snap.indexAtLine(line);
    if (index < 0)
        return out;
    const softplc::StatementStatus* s = snap.at(std::size_t(index));
    if (!s) {
        if (snap.recorded(std::size_t(index))) {
            out.state = LineStatus::NotRun;
            out.text = QStringLiteral("-");
        }
        return out;
    }
    out.state = LineStatus::Ran;
    out.rlo = s->rlo();
    QStringList parts;
    if (columns & StatusColumns::Rlo)
        parts << QStringLiteral("RLO %1").arg(int(s->rlo()));
    if (columns & StatusColumns::Sta)
        parts << QStringLiteral("STA %1").arg(int(s->sta()));
    if (columns & StatusColumns::Stw) {
        QString w;
        for (int i = 8; i >= 0; --i)
            w += (s->stwWord() >> i) & 1 ? '1' : '0';
        parts << QStringLiteral("STW %1").arg(w);
    }
    if (columns & StatusColumns::Accu1)
        parts << QStringLiteral("ACCU1 %1").arg(accu(s->accu1, hex));
    if (columns & StatusColumns::Accu2)
        parts << QStringLiteral("ACCU2 %1").arg(accu(s->accu2, hex));
    if (columns & StatusColumns::Operand) {
        const softplc::OperandValue v = snap.operand(std::size_t(index));
        if (v.bits == 1)
            parts << QStringLiteral("= %1").arg(v.value);
        else if (v.bits)
            parts << QStringLiteral("= %1").arg(
                hex ? accu(v.value, true)
                    : QString::number(v.bits == 8    ? std::int32_t(v.value & 0xFF)
                                      : v.bits == 16 ? std::int32_t(std::int16_t(v.value))
                                                     : std::int32_t(v.value)));
    }
    if (s->runs() > 1)
        parts << QStringLiteral("(%1 runs)").arg(s->runs());
    out.text = parts.join(QStringLiteral("  "));
    return out;
}

} // namespace editor
