#pragma once
// Indicator lamp of the operator panels: display only, lit from an output.

#include "zelmat_picture.h"

#include <cstdint>

enum TZMLampType : std::uint8_t { ltGreen, ltRed, ltYellow, ltBlue };

class TZMLamp : public TZMPicture {
    Q_OBJECT
public:
    explicit TZMLamp(QWidget* parent = nullptr);

    TZMLampType LampType() const { return m_lampType; }
    // Loads the off picture of a new type on a change; LightOn keeps its value.
    void SetLampType(TZMLampType v);

    bool LightOn() const { return m_lightOn; }
    // Loads the lit or unlit picture on a change only.
    void SetLightOn(bool on);

    // "LGreenOff", "LBlueOn", ...
    static QString PictureName(TZMLampType type, bool lightOn);

private:
    TZMLampType m_lampType = ltGreen;
    bool m_lightOn = false;
};
