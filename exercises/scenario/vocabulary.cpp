#include "vocabulary.h"

#include "iolists.h"

#include <QRegularExpression>

namespace exercises {

namespace {

struct SelectorSpec {
    const char* id;
    int byte, bit;
    QStringList names;
    QStringList positions;
};

void add(Vocabulary& v, const QString& name, const Control& c) {
    v.controls.insert(normalised(name), c);
}

// Every push button of the I/O list ("Driven by" button btnEx_y): by its
// meaning (with and without a trailing "button"), symbol, control name and
// address.
void addButtons(Vocabulary& v, const QString& ioText) {
    static const QRegularExpression row(
        QStringLiteral(R"(^([EI]\d+\.\d)\s+(\S+)\s+(.*\S)\s+button\s+(btn\S+)\s*$)"));
    for (const QString& line : ioText.split(u'\n')) {
        const auto m = row.match(line);
        if (!m.hasMatch())
            continue;
        const auto sig = trace::IoSymbols::parseAddress(m.captured(1));
        if (!sig)
            continue;
        Control c;
        c.kind = Control::Button;
        c.byte = sig->byte;
        c.bit = sig->bit;
        c.id = m.captured(4);
        QString meaning = m.captured(3);
        add(v, meaning, c);
        if (meaning.endsWith(QStringLiteral(" button")))
            add(v, meaning.chopped(7), c);
        add(v, m.captured(2), c);
        add(v, c.id, c);
        add(v, m.captured(1), c);
        add(v, m.captured(1).left(1) + u' ' + m.captured(1).mid(1), c);
    }
}

void addCommon(Vocabulary& v, const QString& emergencyId, const std::vector<SelectorSpec>& sels) {
    Control power;
    power.kind = Control::PowerOn;
    power.id = QStringLiteral("btnPowerOn");
    for (const char* n : {"power on", "btnPowerOn", "POWER_ON"})
        add(v, QString::fromLatin1(n), power);
    Control stop;
    stop.kind = Control::EmergencyStop;
    stop.id = emergencyId;
    for (const QString& n : {QStringLiteral("emergency stop"), emergencyId})
        add(v, n, stop);
    for (const SelectorSpec& s : sels) {
        Control c;
        c.kind = Control::Selector;
        c.byte = s.byte;
        c.bit = s.bit;
        c.id = QString::fromLatin1(s.id);
        c.positions = s.positions;
        add(v, c.id, c);
        for (const QString& n : s.names)
            add(v, n, c);
    }
}

Vocabulary makeBasic() {
    Vocabulary v;
    v.trainer = Trainer::Basic;
    const QString io = QString::fromUtf8(basicIoList());
    v.symbols = trace::IoSymbols::parse(io);
    addButtons(v, io);
    addCommon(v, QStringLiteral("btnEmerg"),
              {{"selE1_0", 1, 0, {"manual - auto", "mode", "MODE_AUTO", "E1.0"}, {"man", "aut"}},
               {"selE1_1", 1, 1, {"cycle type", "CYCLE_TYPE_2", "E1.1"}, {"1", "2"}}});
    v.relays = {"motor M1", "motor M2", "motor M3", "motor M4", "motor M5", "motor M6"};
    v.motors = 6;
    v.cylinders = 7;
    v.quantities = {"power", "plc.run"};
    for (int m = 1; m <= 6; ++m)
        v.quantities << QStringLiteral("M%1.forward").arg(m) << QStringLiteral("M%1.reverse").arg(m)
                     << QStringLiteral("M%1.running").arg(m);
    for (int c = 1; c <= 7; ++c)
        v.quantities << QStringLiteral("C%1.position").arg(c);
    return v;
}

Vocabulary makeSpraying() {
    Vocabulary v;
    v.trainer = Trainer::Spraying;
    const QString io = QString::fromUtf8(sprayingIoList());
    v.symbols = trace::IoSymbols::parse(io);
    addButtons(v, io);
    addCommon(
        v, QStringLiteral("btnEmergencyStop"),
        {{"selE2_0", 2, 0, {"mixing", "MIX_AUTO", "E2.0"}, {"man", "aut"}},
         {"selE3_0", 3, 0, {"filling", "FILL_AUTO", "E3.0"}, {"man", "aut"}},
         {"selE5_0", 5, 0, {"spraying", "SPRAY_AUTO", "E5.0"}, {"man", "aut"}},
         {"selE5_1", 5, 1, {"pass", "PASS_1", "PASS_2", "E5.1", "E5.2"}, {"both", "1", "2"}}});
    v.relays = {"mixer motor M1",         "pump motor M2",        "mixer motor M3",
                "pump motor M4",          "dryer 1 fan motor M5", "dryer 2 fan motor M6",
                "chain conveyor motor M7"};
    v.motors = 7;
    v.quantities = {"power",         "plc.run",        "tank1.level",
                    "tank2.level",   "mixer1.running", "mixer2.running",
                    "parts_sprayed", "parts_sprayed1", "parts_sprayed2"};
    return v;
}

} // namespace

QString normalised(const QString& name) {
    return name.simplified().toLower();
}

std::optional<Trainer> trainerFromName(const QString& name) {
    const QString n = normalised(name);
    if (n == u"basic" || n == u"trenvik_app1")
        return Trainer::Basic;
    if (n == u"spraying" || n == u"trenvik_app2")
        return Trainer::Spraying;
    return std::nullopt;
}

QString trainerName(Trainer t) {
    return t == Trainer::Basic ? QStringLiteral("basic") : QStringLiteral("spraying");
}

const Control* Vocabulary::control(const QString& name) const {
    auto it = controls.constFind(normalised(name));
    return it == controls.constEnd() ? nullptr : &*it;
}

int Vocabulary::relay(const QString& name) const {
    const QString n = normalised(name);
    for (int i = 0; i < relays.size(); ++i)
        if (normalised(relays[i]) == n)
            return i + 1;
    static const QRegularExpression short_(QStringLiteral(R"(^(?:motor\s*)?(?:m|f|rt)(\d+)$)"));
    const auto m = short_.match(n);
    if (m.hasMatch()) {
        const int r = m.captured(1).toInt();
        if (r >= 1 && r <= relays.size())
            return r;
    }
    return 0;
}

const Vocabulary& vocabulary(Trainer t) {
    static const Vocabulary basic = makeBasic();
    static const Vocabulary spraying = makeSpraying();
    return t == Trainer::Basic ? basic : spraying;
}

} // namespace exercises
