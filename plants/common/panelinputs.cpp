#include "panelinputs.h"

#include "global.h"
#include "panels.h"
#include "zelmat_pushbutton.h"
#include "zelmat_selector.h"

namespace panel {

void press(int byteNo, int bitNo) {
    global::SetInputBit(byteNo, bitNo);
    global::WriteInputs();
}

void release(int byteNo, int bitNo) {
    global::ClearInputBit(byteNo, bitNo);
    global::WriteInputs();
}

void selectorBit(const TZMSelector* sel, int byteNo, int bitNo) {
    if (sel->SelectorPosition() == sp1)
        global::SetInputBit(byteNo, bitNo);
    else
        global::ClearInputBit(byteNo, bitNo);
    global::WriteInputs();
}

void powerOn(TZMPushButton* powerButton) {
    using namespace global;
    if (EmergencyStop)
        return;
    PowerOn = true;
    SetInputBit(0, 0);
    WriteInputs();
    powerButton->SetLightOn(true);
}

void emergencyStop(bool down, TZMPushButton* powerButton) {
    using namespace global;
    if (!down) {
        // Releasing the stop does not bring the power back: that takes a
        // press on power on.
        EmergencyStop = false;
        return;
    }
    EmergencyStop = true;
    PowerOn = false;
    powerButton->SetLightOn(false);
    ClearInputBit(0, 0);
    WriteInputs();
}

} // namespace panel
