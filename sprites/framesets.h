#pragma once
// The stored frame sets of the plant views. Each is one collection stream
// (TdBitmaps format) embedded by the picture generator under
// ":/frames/<NAME>.dbm"; a view loads one into a control's collection the
// way a view definition does, through the stored value's reader:
//
//   sprites::loadFrameSet(sprites::frameset::Gear, sprM1->Bitmaps());
//
// Frame names, counts, sizes and colour depths:
//   GEAR                    gear00 .. gear07, 48 x 50, 24-bit (motor dial;
//                           the red mark turns 45 degrees clockwise per frame)
//   CYLINDER_RIGHT          cylinder_left_00 .. _10, 96 x 16, 8-bit; body on
//                           the left, rod retracted at 0, fully out right at 10
//   CYLINDER_LEFT_MIRRORED  the same names and sizes mirrored: body on the
//                           right, rod fully out to the left at 10 (C6)
//   CYLINDER_DOWN           cylinder_down_00 .. _10, 16 x 96, 8-bit
//   CYLINDER_UP             cylinder_up_00 .. _10, 16 x 96, 8-bit
//   FLOW                    flow01 .. flow04, 12 x 32, 24-bit
//   SPRAY_S                 spray_s01 .. spray_s05, 36 x 32, 24-bit (cone
//                           opening downwards)
//   SPRAY_N                 spray_n01 .. spray_n05, 36 x 32, 24-bit (cone
//                           opening upwards)
//   FAN2_WEST               fan2_west00, fan2_west01, 48 x 48, 24-bit
//   FAN2                    fan2_00, fan2_01, 48 x 48, 24-bit
//   HOOK_CARRIERS           hookg 9 x 9, part01y 96 x 16, part02y 48 x 16,
//                           part03y 32 x 16, 24-bit
// In every frame the background is one plain colour (FrameBackground) and
// the bottom-left pixel has that colour.

#include "colour.h"

#include <QString>
#include <QStringList>

namespace sprites {

class TdBitmaps;

namespace frameset {
inline constexpr const char* Gear = "GEAR";
inline constexpr const char* CylinderRight = "CYLINDER_RIGHT";
inline constexpr const char* CylinderLeftMirrored = "CYLINDER_LEFT_MIRRORED";
inline constexpr const char* CylinderDown = "CYLINDER_DOWN";
inline constexpr const char* CylinderUp = "CYLINDER_UP";
inline constexpr const char* Flow = "FLOW";
inline constexpr const char* SprayS = "SPRAY_S";
inline constexpr const char* SprayN = "SPRAY_N";
inline constexpr const char* Fan2West = "FAN2_WEST";
inline constexpr const char* Fan2 = "FAN2";
inline constexpr const char* HookCarriers = "HOOK_CARRIERS";
} // namespace frameset

// Every stored frame set, in the order above.
QStringList allFrameSets();

// The background colour of every frame (the field windows' white).
inline constexpr platform::TColor FrameBackground = platform::clWhite;

// Replaces the collection's frames with the stored set (Clear, then read,
// inside one update bracket, as a view definition loads them). Returns
// false and leaves the collection empty when there is no such set or its
// bytes are bad; *error then says why.
bool loadFrameSet(const QString& name, TdBitmaps& into, QString* error = nullptr);

} // namespace sprites
