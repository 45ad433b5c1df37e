#include "zelmat_pushbutton.h"

TZMPushButton::TZMPushButton(QWidget* parent) : TZMPicture(parent) {
    SetAutosize(true);
    LoadPicture(PictureName(btGreen, false));
}

QString TZMPushButton::PictureName(TButtonType type, bool lightOn) {
    static const char* const colours[] = {"Green", "Black", "Blue", "Red", "Yellow", "White"};
    const int i = int(type) < 6 ? int(type) : 0;
    return QStringLiteral("Pb") + QLatin1String(colours[i]) +
           (lightOn ? QStringLiteral("On") : QStringLiteral("Off"));
}

void TZMPushButton::SetButtonType(TButtonType v) {
    if (v != m_buttonType) {
        LoadPicture(PictureName(v, false));
        m_buttonType = v;
    }
    DrawFrame(m_pressed);
}

void TZMPushButton::SetLightOn(bool on) {
    if (on != m_lightOn) {
        LoadPicture(PictureName(m_buttonType, on));
        m_lightOn = on;
    }
    DrawFrame(m_pressed);
}

void TZMPushButton::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    m_pressed = true;
    DrawFrame(m_pressed);
    FireMouseDown(button, shift, x, y);
}

void TZMPushButton::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    m_pressed = false;
    DrawFrame(m_pressed);
    FireMouseUp(button, shift, x, y);
}
