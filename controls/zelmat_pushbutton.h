#pragma once
// Illuminated push button of the operator panels. The panel sets an input
// while the mouse is held on it and lights it from an output.
//
// Event order: a press sets Pressed and draws the sunken frame before
// OnMouseDown fires; a release clears Pressed and draws the flat frame before
// OnMouseUp fires. The button never changes its own LightOn.

#include "zelmat_picture.h"

#include <cstdint>

enum TButtonType : std::uint8_t { btGreen, btBlack, btBlue, btRed, btYellow, btWhite };

class TZMPushButton : public TZMPicture {
    Q_OBJECT
public:
    explicit TZMPushButton(QWidget* parent = nullptr);

    TButtonType ButtonType() const { return m_buttonType; }
    // Loads the off picture of a new colour (LightOn keeps its value), then
    // draws the frame, also when the colour is the same.
    void SetButtonType(TButtonType v);

    bool LightOn() const { return m_lightOn; }
    // Loads the lit or unlit picture on a change; draws the frame always.
    void SetLightOn(bool on);

    bool Pressed() const { return m_pressed; }

    // "PbGreenOff", "PbBlueOn", ...
    static QString PictureName(TButtonType type, bool lightOn);

protected:
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;

private:
    TButtonType m_buttonType = btGreen;
    bool m_lightOn = false;
    bool m_pressed = false;
};
