#pragma once
// What a scenario may name on each trainer, without any window: the I/O
// list's signals, the panel's controls by the names a trainee sees (the
// caption or the I/O list's meaning, the symbol, the control's name or the
// input address), the selectors and their positions, the cabinet's overload
// relays, and the plant quantities the runner reports.

#include "iosymbols.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace exercises {

enum class Trainer { Basic, Spraying };
// "basic" / "spraying"; nullopt for anything else.
std::optional<Trainer> trainerFromName(const QString& name);
QString trainerName(Trainer t);

struct Control {
    enum Kind { Button, PowerOn, EmergencyStop, Selector };
    Kind kind = Button;
    int byte = 0, bit = 0; // a button's input bit; a selector's first bit
    QString id;            // the control's object name: "btnE2_2", "selE5_1"
    QStringList positions; // a selector's position names, sp0 first
};

struct Vocabulary {
    Trainer trainer = Trainer::Basic;
    trace::IoSymbols symbols;
    QStringList relays;     // relay n = index + 1, by its caption
    QStringList quantities; // numeric plant quantities, "tank1.level"
    int motors = 0, cylinders = 0;

    // A control by any of its names (case and blanks do not matter).
    const Control* control(const QString& name) const;
    // Relay 1.. by "M3", "F3", "RT3", "motor M3" or its caption; 0 if none.
    int relay(const QString& name) const;
    QHash<QString, Control> controls; // by normalised name
};

const Vocabulary& vocabulary(Trainer t);
// Lower case, blanks collapsed: how names are compared.
QString normalised(const QString& name);

} // namespace exercises
