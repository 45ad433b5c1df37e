#pragma once
// What the switchboards of both trainers do with their inputs: a push
// button sets its bit while held and clears it on release, a selector at
// position 1 sets its bit, and the power logic: power on sets E0.0 unless
// the emergency stop is latched; latching the stop clears power and E0.0,
// releasing it brings nothing back. Every change is sent at once.

class TZMPushButton;
class TZMSelector;

namespace panel {

void press(int byteNo, int bitNo);
void release(int byteNo, int bitNo);
// Bit set at sp1, clear otherwise (the selector has already stepped).
void selectorBit(const TZMSelector* sel, int byteNo, int bitNo);
// Power on: ignored while the emergency stop is latched; lights powerButton.
void powerOn(TZMPushButton* powerButton);
// The emergency stop now latched (down) or released.
void emergencyStop(bool down, TZMPushButton* powerButton);

} // namespace panel
