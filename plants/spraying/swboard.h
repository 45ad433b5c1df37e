#pragma once
// The operator panel of the mixing-and-spraying line: power on, a latching
// emergency stop, four selectors (manual/automatic for mixing, filling and
// spraying, and the three-position spray pass), 25 illuminated push buttons
// and two tank-level lamps. Every action on a control sets or clears one
// bit of the input image and sends the whole image at once; UpdateLamps
// lights buttons and lamps from AB8..AB11 once per scan tick.

#include "panels.h"
#include "speedbutton.h"
#include "zelmat_lamp.h"
#include "zelmat_pushbutton.h"
#include "zelmat_selector.h"

#include <QList>
#include <QWidget>

// The 25 push buttons: name (and input bit), position, colour, and the
// output that lights it, in the order of the lights, A8.0 up to A11.3.
#define TRENVIK_SPRAYING_PUSHBUTTONS(X)                                                            \
    X(btnE1_7, 1, 7, 96, 44, btRed, 8, 0)                                                          \
    X(btnE2_1, 2, 1, 168, 104, btGreen, 8, 1)                                                      \
    X(btnE2_2, 2, 2, 196, 104, btRed, 8, 2)                                                        \
    X(btnE2_3, 2, 3, 240, 44, btGreen, 8, 3)                                                       \
    X(btnE2_4, 2, 4, 272, 44, btRed, 8, 4)                                                         \
    X(btnE2_5, 2, 5, 256, 104, btGreen, 8, 5)                                                      \
    X(btnE2_6, 2, 6, 256, 164, btGreen, 8, 6)                                                      \
    X(btnE3_1, 3, 1, 332, 104, btGreen, 8, 7)                                                      \
    X(btnE3_2, 3, 2, 364, 104, btRed, 9, 0)                                                        \
    X(btnE3_3, 3, 3, 408, 104, btGreen, 9, 3)                                                      \
    X(btnE3_4, 3, 4, 440, 104, btRed, 9, 4)                                                        \
    X(btnE3_5, 3, 5, 408, 44, btGreen, 9, 5)                                                       \
    X(btnE3_6, 3, 6, 440, 44, btRed, 9, 6)                                                         \
    X(btnE4_0, 4, 0, 576, 44, btGreen, 10, 0)                                                      \
    X(btnE4_1, 4, 1, 608, 44, btRed, 10, 1)                                                        \
    X(btnE4_2, 4, 2, 672, 104, btGreen, 10, 2)                                                     \
    X(btnE4_3, 4, 3, 704, 104, btRed, 10, 3)                                                       \
    X(btnE4_4, 4, 4, 672, 164, btGreen, 10, 4)                                                     \
    X(btnE4_5, 4, 5, 704, 164, btRed, 10, 5)                                                       \
    X(btnE4_6, 4, 6, 672, 44, btGreen, 10, 6)                                                      \
    X(btnE4_7, 4, 7, 704, 44, btRed, 10, 7)                                                        \
    X(btnE5_3, 5, 3, 504, 164, btGreen, 11, 0)                                                     \
    X(btnE5_4, 5, 4, 536, 164, btRed, 11, 1)                                                       \
    X(btnE5_5, 5, 5, 592, 104, btGreen, 11, 2)                                                     \
    X(btnE5_6, 5, 6, 592, 164, btGreen, 11, 3)

class TfrmSwitchboard : public QWidget, public SwitchboardOps {
    Q_OBJECT
public:
    explicit TfrmSwitchboard(QWidget* parent = nullptr);
    void UpdateLamps() override;

    // One push button with its input bit and the output lighting it.
    struct PushButtonBinding {
        TZMPushButton* button;
        int byteNo, bitNo;
        int lightByte, lightBit;
    };
    const QList<PushButtonBinding>& PushButtons() const { return m_buttons; }

    TZMPushButton* btnPowerOn = nullptr;
    // Flat, latching: down after an odd number of clicks.
    platform::SpeedButton* btnEmergencyStop = nullptr;
    TZMSelector* selE2_0 = nullptr;
    TZMSelector* selE3_0 = nullptr;
    TZMSelector* selE5_0 = nullptr;
    TZMSelector* selE5_1 = nullptr;
    TZMLamp* lampTank1LevelOk = nullptr;
    TZMLamp* lampTank1fillingRequest = nullptr;
#define TRENVIK_DECLARE_BUTTON(name, ...) TZMPushButton* name = nullptr;
    TRENVIK_SPRAYING_PUSHBUTTONS(TRENVIK_DECLARE_BUTTON)
#undef TRENVIK_DECLARE_BUTTON

    // Handlers.
    void btnPowerOnClick(TZMPicture* Sender);
    void btnEmergencyStopClick();
    void selE2_0MouseDown(TZMPicture* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                          int X, int Y);
    void selE3_0MouseDown(TZMPicture* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                          int X, int Y);
    void selE5_0MouseDown(TZMPicture* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                          int X, int Y);
    void selE5_1MouseDown(TZMPicture* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                          int X, int Y);
#define TRENVIK_DECLARE_HANDLERS(name, ...)                                                        \
    void name##MouseDown(TZMPicture* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,  \
                         int X, int Y);                                                            \
    void name##MouseUp(TZMPicture* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,    \
                       int X, int Y);
    TRENVIK_SPRAYING_PUSHBUTTONS(TRENVIK_DECLARE_HANDLERS)
#undef TRENVIK_DECLARE_HANDLERS

private:
    void createControls();
    void createCaptions();

    QList<PushButtonBinding> m_buttons;
};
