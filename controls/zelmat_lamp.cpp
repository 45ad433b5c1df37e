#include "zelmat_lamp.h"

TZMLamp::TZMLamp(QWidget* parent) : TZMPicture(parent) {
    SetAutosize(true);
    LoadPicture(PictureName(m_lampType, false));
    update();
}

QString TZMLamp::PictureName(TZMLampType type, bool lightOn) {
    static const char* const colours[] = {"Green", "Red", "Yellow", "Blue"};
    const int i = int(type) < 4 ? int(type) : 0;
    return QStringLiteral("L") + QLatin1String(colours[i]) +
           (lightOn ? QStringLiteral("On") : QStringLiteral("Off"));
}

void TZMLamp::SetLampType(TZMLampType v) {
    if (v == m_lampType)
        return;
    LoadPicture(PictureName(v, false));
    m_lampType = v;
}

void TZMLamp::SetLightOn(bool on) {
    if (on == m_lightOn)
        return;
    LoadPicture(PictureName(m_lampType, on));
    m_lightOn = on;
}
