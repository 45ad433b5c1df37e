#pragma once
// How the program status window writes accumulator and operand values:
// DEC, HEX, BIN, REAL and S5TIME/TIME, in the notation of STL constants.
//
//   formatValue(0x0000002A, 32, ValueFormat::Hex)  -> "DW#16#0000002A"
//   formatValue(0x2002, 16, ValueFormat::Time)     -> "S5T#2S"

#include <QString>
#include <cstdint>

namespace softplc {

enum class ValueFormat { Dec, Hex, Bin, Real, Time };

// `bits`: 8, 16 or 32, the width of the value. DEC is signed (INT for 16
// bits, DINT for 32). Time: S5TIME when the value is a valid S5TIME word
// (16 bits, or 32 with the high word 0), otherwise TIME (milliseconds).
QString formatValue(std::uint32_t v, int bits, ValueFormat f);

} // namespace softplc
