#pragma once
// What the simulated PLC's window remembers between runs (the user's
// QSettings, organisation "trenvik", application "softplc"): the mnemonic
// set chosen for each program file and the window's position. Also where
// the window goes the first time, beside a trainer started with it.

#include "program/program.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

namespace softplc {

// The set chosen for this program file last, if any.
std::optional<Mnemonics> storedMnemonics(const QString& programPath);
void storeMnemonics(const QString& programPath, Mnemonics set);

std::optional<QPoint> storedPanelPosition();
void storePanelPosition(QPoint topLeft);

// The outer size of a trainer's main frame, which opens centred on the
// screen.
inline constexpr QSize TrainerFrameSize{800, 740};

// Where a window of outer size `panel` goes on the available area `screen`
// so that a trainer frame centred there does not cover it: right of the
// frame, else left, below, above; where none has room, the top left corner,
// where the frame covers the least of the window's right edge.
QPoint panelPlacement(const QRect& screen, QSize panel, QSize trainer = TrainerFrameSize);

// Where a window of outer size `window` goes on the available area
// `screen`: beside (right, left, below, above) the first of `taken` (the
// trainer's frame, the windows already open) where it fits without covering
// any of them; where none fits, the screen corner or side position covering
// the least of them. Always inside the screen: a window larger than the
// screen gets the screen's size.
QRect windowPlacement(const QRect& screen, QSize window, const QList<QRect>& taken);

// The area a trainer frame started centred on the screen takes.
QRect trainerFrameOn(const QRect& screen, QSize trainer = TrainerFrameSize);

} // namespace softplc
