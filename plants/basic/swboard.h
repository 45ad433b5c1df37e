#pragma once
// The operator panel of the basic trainer: power on, a latching emergency
// stop, the mode and cycle-type selectors and 30 illuminated push buttons.
// Every action on a control sets or clears one bit of the input image and
// sends the whole image to the PLC at once; UpdateLamps lights the buttons
// from the output bytes AB12..AB15 once per scan tick.

#include "panels.h"
#include "speedbutton.h"
#include "zelmat_pushbutton.h"
#include "zelmat_selector.h"

#include <QList>
#include <QWidget>

// The 30 push buttons: name (and input bit), position, colour, whether the
// hand cursor shows over it, and the output that lights it (-1: none). The
// order is that of the lights, A12.0 up to A15.4.
#define TRENVIK_BASIC_PUSHBUTTONS(X)                                                               \
    X(btnE1_3, 1, 3, 212, 32, btGreen, true, 12, 0)                                                \
    X(btnE1_4, 1, 4, 244, 32, btRed, true, 12, 1)                                                  \
    X(btnE1_2, 1, 2, 228, 92, btYellow, true, 12, 2)                                               \
    X(btnE1_5, 1, 5, 144, 152, btRed, true, 12, 3)                                                 \
    X(btnE1_6, 1, 6, 228, 152, btBlack, true, -1, -1)                                              \
    X(btnE2_0, 2, 0, 316, 32, btGreen, true, 12, 4)                                                \
    X(btnE2_1, 2, 1, 344, 32, btRed, true, 12, 5)                                                  \
    X(btnE2_2, 2, 2, 372, 32, btGreen, true, 12, 6)                                                \
    X(btnE2_3, 2, 3, 316, 92, btGreen, true, 12, 7)                                                \
    X(btnE2_4, 2, 4, 344, 92, btRed, true, 13, 0)                                                  \
    X(btnE2_5, 2, 5, 372, 92, btGreen, true, 13, 1)                                                \
    X(btnE2_6, 2, 6, 316, 152, btGreen, true, 13, 2)                                               \
    X(btnE2_7, 2, 7, 344, 152, btRed, true, 13, 3)                                                 \
    X(btnE3_0, 3, 0, 372, 152, btGreen, true, 13, 4)                                               \
    X(btnE3_1, 3, 1, 444, 32, btGreen, true, 13, 5)                                                \
    X(btnE3_2, 3, 2, 472, 32, btRed, true, 13, 6)                                                  \
    X(btnE3_3, 3, 3, 444, 92, btGreen, true, 13, 7)                                                \
    X(btnE3_4, 3, 4, 472, 92, btRed, true, 14, 0)                                                  \
    X(btnE3_5, 3, 5, 444, 152, btGreen, false, 14, 1)                                              \
    X(btnE3_6, 3, 6, 472, 152, btRed, false, 14, 2)                                                \
    X(btnE4_0, 4, 0, 544, 32, btGreen, false, 14, 3)                                               \
    X(btnE4_1, 4, 1, 572, 32, btGreen, false, 14, 4)                                               \
    X(btnE4_2, 4, 2, 544, 92, btGreen, false, 14, 5)                                               \
    X(btnE4_3, 4, 3, 572, 92, btGreen, false, 14, 6)                                               \
    X(btnE4_4, 4, 4, 544, 152, btGreen, false, 14, 7)                                              \
    X(btnE4_5, 4, 5, 572, 152, btGreen, false, 15, 0)                                              \
    X(btnE4_6, 4, 6, 688, 32, btGreen, false, 15, 1)                                               \
    X(btnE4_7, 4, 7, 652, 92, btGreen, false, 15, 2)                                               \
    X(btnE5_0, 5, 0, 720, 92, btGreen, false, 15, 3)                                               \
    X(btnE5_1, 5, 1, 688, 152, btGreen, false, 15, 4)

class TfrmSwitchboard : public QWidget, public SwitchboardOps {
    Q_OBJECT
public:
    explicit TfrmSwitchboard(QWidget* parent = nullptr);
    void UpdateLamps() override;

    // One push button with its input bit and the output lighting it.
    struct PushButtonBinding {
        TZMPushButton* button;
        int byteNo, bitNo;
        int lightByte, lightBit; // -1: never lit
    };
    const QList<PushButtonBinding>& PushButtons() const { return m_buttons; }

    TZMPushButton* btnPowerOn = nullptr;
    // Flat, latching: down after an odd number of clicks.
    platform::SpeedButton* btnEmerg = nullptr;
    TZMSelector* selE1_0 = nullptr;
    TZMSelector* selE1_1 = nullptr;
#define TRENVIK_DECLARE_BUTTON(name, ...) TZMPushButton* name = nullptr;
    TRENVIK_BASIC_PUSHBUTTONS(TRENVIK_DECLARE_BUTTON)
#undef TRENVIK_DECLARE_BUTTON

    // Handlers.
    void btnPowerOnClick(TZMPicture* Sender);
    void btnEmergClick();
    void selE1_0MouseDown(TZMPicture* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                          int X, int Y);
    void selE1_1MouseDown(TZMPicture* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                          int X, int Y);
#define TRENVIK_DECLARE_HANDLERS(name, ...)                                                        \
    void name##MouseDown(TZMPicture* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,  \
                         int X, int Y);                                                            \
    void name##MouseUp(TZMPicture* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,    \
                       int X, int Y);
    TRENVIK_BASIC_PUSHBUTTONS(TRENVIK_DECLARE_HANDLERS)
#undef TRENVIK_DECLARE_HANDLERS

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void createFrames();
    void createControls();
    void createCaptions();

    QList<PushButtonBinding> m_buttons;
};
