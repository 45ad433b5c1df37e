#pragma once
// Drawing helpers shared by the picture families (*_pictures.cpp): colour
// shading for painted metal and the open control cabinet of the plants'
// overload-relay dialogs.

#include <QColor>
#include <QImage>
#include <QLinearGradient>

namespace art::pictures {

// The colour with every channel multiplied by f, clamped to 0..255.
QColor scaled(const QColor& c, double f);

// Vertical shade of a horizontal cylinder seen from the side.
QLinearGradient cylinderShade(double top, double bottom, const QColor& c);

// Horizontal shade of an upright rod or profile.
QLinearGradient uprightShade(double left, double right, const QColor& c);

// What is mounted in the control cabinet. The defaults are the basic
// trainer's cabinet; other plants change the counts.
struct CabinetLayout {
    // Motor starters (contactor K<n> above overload relay F<n>), one per
    // motor, and a multi-core cable to each motor.
    int motors = 6;
    // Miniature circuit breakers beside the main switch.
    int breakers = 6;
    // Coupling relays beside the 24 V power supply.
    int couplingRelays = 5;
};

// The open control cabinet, 272 x 354, seen from the front with its door
// swung open to the left: main switch, breakers, power supply, controller,
// motor starters and terminal strip on a mounting plate between ducts.
QImage drawCabinet(const CabinetLayout& layout);

} // namespace art::pictures
