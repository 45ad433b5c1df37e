#include "global.h"

#include <string>

namespace global {

std::uint8_t ReadBuffer = 0;
ProcessImage InputImage{};
ProcessImage OutputImage{};
ProcessImage ShownInputs{};
ProcessImage ShownOutputs{};
bool Connected = false;
bool RefreshLeds = false;
bool EmergencyStop = false;
bool PowerOn = false;
std::uint8_t PlcState = plcStop;
bool FirstActivation = true;
QString ProgramBaseName;

namespace {

std::uint8_t mask(int byteNo, int bitNo) {
    if (byteNo < 0 || byteNo >= ImageSize)
        throw AddressError("process image: byte number " + std::to_string(byteNo) +
                           " outside 0..15");
    if (bitNo < 0 || bitNo > 7)
        throw AddressError("process image: bit number " + std::to_string(bitNo) + " outside 0..7");
    return std::uint8_t(1u << bitNo);
}

} // namespace

// The mask is computed (and the address checked) before the image is indexed.
void SetInputBit(int byteNo, int bitNo) {
    const std::uint8_t m = mask(byteNo, bitNo);
    InputImage[byteNo] |= m;
}
void ClearInputBit(int byteNo, int bitNo) {
    const std::uint8_t m = mask(byteNo, bitNo);
    InputImage[byteNo] &= std::uint8_t(~m);
}
bool InputBit(int byteNo, int bitNo) {
    const std::uint8_t m = mask(byteNo, bitNo);
    return (InputImage[byteNo] & m) != 0;
}
bool OutputBit(int byteNo, int bitNo) {
    const std::uint8_t m = mask(byteNo, bitNo);
    return (OutputImage[byteNo] & m) != 0;
}

void Reset() {
    ReadBuffer = 0;
    InputImage.fill(0);
    OutputImage.fill(0);
    ShownInputs.fill(0);
    ShownOutputs.fill(0);
    Connected = false;
    RefreshLeds = false;
    EmergencyStop = false;
    PowerOn = false;
    PlcState = plcStop;
    FirstActivation = true;
    ProgramBaseName.clear();
}

} // namespace global
