#pragma once
// The process image and the run state shared by every window of a trainer:
// the 16 input bytes sent to the PLC, the 16 output bytes read from it, the
// link and PLC state flags and the PLC panel's change caches. Everything runs
// on the window thread; there are no locks.

#include <QString>
#include <array>
#include <cstdint>
#include <stdexcept>

namespace global {

constexpr int ImageSize = 16;
using ProcessImage = std::array<std::uint8_t, ImageSize>;

// Refusal of a byte number outside 0..15 or a bit number outside 0..7.
class AddressError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// Receives one output byte during ReadOutputs before it is stored.
extern std::uint8_t ReadBuffer;
extern ProcessImage InputImage;
extern ProcessImage OutputImage;
extern ProcessImage ShownInputs;
extern ProcessImage ShownOutputs;
extern bool Connected;
extern bool RefreshLeds;
extern bool EmergencyStop;
extern bool PowerOn;
// 0 STOP, 1 RUN, 2 RUNP, as last reported by the PLC.
extern std::uint8_t PlcState;
extern bool FirstActivation;
extern QString ProgramBaseName;

enum PlcStates : std::uint8_t { plcStop = 0, plcRun = 1, plcRunP = 2 };

void SetInputBit(int byteNo, int bitNo);
void ClearInputBit(int byteNo, int bitNo);
bool InputBit(int byteNo, int bitNo);
bool OutputBit(int byteNo, int bitNo);

// Puts every variable back to its start value (module start). Used at
// program start and by tests between cases.
void Reset();

} // namespace global
