#pragma once
// The plant view of the basic trainer: six motors (M1..M3 reversible,
// M4..M6 one way) and seven pneumatic cylinders with a limit switch at each
// end. UpdatePlant runs one model step per scan tick: it starts, stops and
// reverses the motor animations from the outputs, points each cylinder
// animation towards the end its valve commands, and copies the cylinders'
// end-position flags into the limit-switch inputs E6.0..E7.5.
//
// The model keeps no state of its own: a motor's running state is its
// sprite's Active, its direction the sprite's PlayReverseOrder; a cylinder's
// position is its sprite's BitmapIndex and its end positions are the
// sprite's LimitSwitchRev / LimitSwitchFwd. The accessors below expose that
// state without reaching into the widgets' drawing.

#include "colour.h"
#include "panels.h"

#include <QWidget>
#include <array>

class QLabel;
namespace platform {
class Shape;
}
namespace sprites {
class TdSprite;
}

class TfrmField : public QWidget, public PlantOps {
    Q_OBJECT
public:
    static constexpr int MotorCount = 6;
    static constexpr int CylinderCount = 7;

    explicit TfrmField(QWidget* parent = nullptr);
    void UpdatePlant() override;

    enum class MotorState { Stopped, Forward, Reverse };
    // n = 1..6 (M1..M6), 1..7 (C1..C7).
    MotorState Motor(int n) const;
    sprites::TdSprite* MotorSprite(int n) const;
    sprites::TdSprite* CylinderSprite(int n) const;
    // The cylinder's frame: 0 retracted .. 10 extended.
    int CylinderPosition(int n) const;
    // The limit-switch indicator of cylinder n: its reverse (retracted) or
    // forward (extended) end.
    platform::Shape* Indicator(int n, bool forward) const;
    // All thirteen sprites, motors first; a caller that drives the
    // animations itself steps these.
    QList<sprites::TdSprite*> Sprites() const;

    sprites::TdSprite* sprM1 = nullptr;
    sprites::TdSprite* sprM2 = nullptr;
    sprites::TdSprite* sprM3 = nullptr;
    sprites::TdSprite* sprM4 = nullptr;
    sprites::TdSprite* sprM5 = nullptr;
    sprites::TdSprite* sprM6 = nullptr;
    sprites::TdSprite* sprCyl1 = nullptr;
    sprites::TdSprite* sprCyl2 = nullptr;
    sprites::TdSprite* sprCyl3 = nullptr;
    sprites::TdSprite* sprCyl4 = nullptr;
    sprites::TdSprite* sprCyl5 = nullptr;
    sprites::TdSprite* sprCyl6 = nullptr;
    sprites::TdSprite* sprCyl7 = nullptr;

private:
    void createMotors();
    void createCylinders();
    void createLabels();
    void createIndicators();
    void updateReversible(sprites::TdSprite* spr, int revBit, int fwdBit, int overloadBit);

    std::array<sprites::TdSprite*, MotorCount> m_motors{};
    std::array<sprites::TdSprite*, CylinderCount> m_cylinders{};
    // [cylinder][0 reverse, 1 forward]
    std::array<std::array<platform::Shape*, 2>, CylinderCount> m_indicators{};
};
