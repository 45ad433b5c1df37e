#include "field.h"

#include "canvas.h"
#include "dsprite.h"
#include "framesets.h"
#include "global.h"
#include "resources.h"
#include "widgets.h"

#include <QPainter>

namespace {

// A decoration picture drawn transparent: the colour of its bottom-left
// pixel lets the window's background show through.
class TransparentImage : public QWidget {
public:
    TransparentImage(QWidget* parent, int left, int top, const QImage& picture) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_image = platform::seeThrough(picture, platform::bottomLeftColour(picture));
        setGeometry(left, top, m_image.isNull() ? 70 : m_image.width(),
                    m_image.isNull() ? 50 : m_image.height());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawImage(0, 0, m_image);
    }

private:
    QImage m_image;
};

struct MotorPlace {
    const char* name;
    int left, top;
    quint32 interval;
    int bodyLeft, bodyTop;
};
constexpr MotorPlace kMotors[TfrmField::MotorCount] = {
    {"sprM1", 112, 9, 75, 44, 9},     {"sprM2", 112, 85, 75, 44, 85},
    {"sprM3", 112, 172, 75, 44, 173}, {"sprM4", 304, 8, 30, 236, 9},
    {"sprM5", 304, 83, 30, 236, 85},  {"sprM6", 304, 172, 30, 236, 173},
};

struct CylinderPlace {
    const char* name;
    int left, top, width, height;
    const char* frames;
};
constexpr CylinderPlace kCylinders[TfrmField::CylinderCount] = {
    {"sprCyl1", 420, 20, 96, 16, sprites::frameset::CylinderRight},
    {"sprCyl2", 420, 100, 96, 16, sprites::frameset::CylinderRight},
    {"sprCyl3", 420, 180, 96, 16, sprites::frameset::CylinderRight},
    {"sprCyl4", 664, 8, 16, 96, sprites::frameset::CylinderDown},
    {"sprCyl5", 568, 104, 96, 16, sprites::frameset::CylinderRight},
    {"sprCyl6", 680, 104, 96, 16, sprites::frameset::CylinderLeftMirrored},
    {"sprCyl7", 664, 120, 16, 96, sprites::frameset::CylinderUp},
};

struct LabelPlace {
    const char* caption;
    int left, top;
};
constexpr LabelPlace kLabels[13] = {
    {"M1", 8, 23},    {"M2", 8, 102},  {"M3", 8, 182},   {"M4", 200, 25},  {"M5", 200, 100},
    {"M6", 200, 184}, {"C1", 388, 20}, {"C2", 388, 100}, {"C3", 388, 180}, {"C4", 684, 8},
    {"C5", 568, 84},  {"C6", 752, 84}, {"C7", 684, 200},
};

// Per cylinder: reverse then forward indicator, position, size and input.
struct SwitchPlace {
    int left, top, width, height, byteNo, bitNo;
};
constexpr SwitchPlace kSwitches[TfrmField::CylinderCount][2] = {
    {{428, 40, 5, 9, 6, 0}, {472, 40, 5, 9, 6, 1}},
    {{428, 120, 5, 9, 6, 2}, {472, 120, 5, 9, 6, 3}},
    {{428, 200, 5, 9, 6, 4}, {472, 200, 5, 9, 6, 5}},
    {{652, 16, 9, 5, 6, 6}, {652, 60, 9, 5, 6, 7}},
    {{576, 124, 5, 9, 7, 0}, {620, 124, 5, 9, 7, 1}},
    {{764, 124, 5, 9, 7, 2}, {720, 124, 5, 9, 7, 3}},
    {{652, 204, 9, 5, 7, 4}, {652, 160, 9, 5, 7, 5}},
};

} // namespace

TfrmField::TfrmField(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmField"));
    setWindowTitle(QStringLiteral("Field"));
    resize(786, 233);
    platform::setBackground(this, platform::clWhite);
    // Bodies first, so that each motor's dial sprite lies on its shaft end.
    const QImage body = platform::picture(QStringLiteral("MotorBody"));
    for (int i = 0; i < MotorCount; ++i) {
        auto* img = new TransparentImage(this, kMotors[i].bodyLeft, kMotors[i].bodyTop, body);
        img->setObjectName(QStringLiteral("imgM%1").arg(i + 1));
    }
    createMotors();
    createCylinders();
    createLabels();
    createIndicators();
}

void TfrmField::createMotors() {
    sprites::TdSprite** named[MotorCount] = {&sprM1, &sprM2, &sprM3, &sprM4, &sprM5, &sprM6};
    const QByteArray frames = platform::frameSet(QString::fromLatin1(sprites::frameset::Gear));
    for (int i = 0; i < MotorCount; ++i) {
        auto* spr = new sprites::TdSprite(this);
        spr->setObjectName(QString::fromLatin1(kMotors[i].name));
        sprites::TdSpriteSettings s;
        s.left = kMotors[i].left;
        s.top = kMotors[i].top;
        s.width = 48;
        s.height = 50;
        s.interval = kMotors[i].interval;
        s.bitmaps = frames;
        s.color = platform::clWhite;
        try {
            sprites::LoadSprite(*spr, s);
        } catch (const sprites::TdError&) {
            // A damaged frame set leaves the sprite empty; the plant still
            // runs, the motor just shows nothing.
        }
        *named[i] = spr;
        m_motors[std::size_t(i)] = spr;
    }
}

void TfrmField::createCylinders() {
    sprites::TdSprite** named[CylinderCount] = {&sprCyl1, &sprCyl2, &sprCyl3, &sprCyl4,
                                                &sprCyl5, &sprCyl6, &sprCyl7};
    for (int i = 0; i < CylinderCount; ++i) {
        const CylinderPlace& c = kCylinders[i];
        auto* spr = new sprites::TdSprite(this);
        spr->setObjectName(QString::fromLatin1(c.name));
        sprites::TdSpriteSettings s;
        s.left = c.left;
        s.top = c.top;
        s.width = c.width;
        s.height = c.height;
        s.active = true;
        s.interval = 50;
        s.bitmaps = platform::frameSet(QString::fromLatin1(c.frames));
        s.playLoop = false;
        s.playReverseOrder = true;
        s.limitSwitchFwd = false;
        s.limitSwitchRev = true;
        s.color = platform::clWhite;
        try {
            sprites::LoadSprite(*spr, s);
        } catch (const sprites::TdError&) {
            // As for the motors: an empty sprite, and the model goes on.
        }
        *named[i] = spr;
        m_cylinders[std::size_t(i)] = spr;
    }
}

void TfrmField::createLabels() {
    platform::LabelStyle style;
    style.family = QStringLiteral("MS Sans Serif");
    style.pixelSize = 13;
    style.bold = true;
    style.color = platform::clWhite;
    style.transparent = false;
    style.background = platform::clTeal;
    style.alignment = Qt::AlignHCenter | Qt::AlignTop;
    style.border = true;
    for (const LabelPlace& l : kLabels) {
        const QString caption = QString::fromLatin1(l.caption);
        QLabel* lab = platform::makeLabel(this, l.left, l.top, 25, 17, caption, style);
        lab->setObjectName(QStringLiteral("lab") + caption);
    }
}

void TfrmField::createIndicators() {
    for (int c = 0; c < CylinderCount; ++c) {
        for (int end = 0; end < 2; ++end) {
            const SwitchPlace& p = kSwitches[c][end];
            auto* shp = new platform::Shape(this);
            shp->setGeometry(p.left, p.top, p.width, p.height);
            shp->setBrushColor(platform::clGray);
            shp->setObjectName(QStringLiteral("shpCyl%1%2Lsw")
                                   .arg(c + 1)
                                   .arg(end ? QStringLiteral("fwd") : QStringLiteral("rev")));
            m_indicators[std::size_t(c)][std::size_t(end)] = shp;
        }
    }
}

void TfrmField::updateReversible(sprites::TdSprite* spr, int revBit, int fwdBit, int overloadBit) {
    using namespace global;
    const bool runsFwd = spr->Active() && !spr->PlayReverseOrder();
    const bool runsRev = spr->Active() && spr->PlayReverseOrder();
    const bool enabled = PowerOn && !InputBit(0, overloadBit);
    const bool fwd = OutputBit(8, fwdBit) && !runsRev && enabled;
    const bool rev = OutputBit(8, revBit) && !runsFwd && enabled;
    if ((fwd || rev) && !spr->Active()) {
        spr->SetActive(true);
        spr->SetPlayReverseOrder(rev);
    }
    if (!fwd && !rev)
        spr->SetActive(false);
}

void TfrmField::UpdatePlant() {
    using namespace global;
    // Reversible motors: a running motor keeps its direction while its own
    // output stays on; both outputs from standstill start it in reverse.
    updateReversible(sprM1, 0, 1, 1);
    updateReversible(sprM2, 2, 3, 2);
    updateReversible(sprM3, 4, 5, 3);

    // One-way motors.
    sprM4->SetActive(OutputBit(8, 6) && PowerOn && !InputBit(0, 4));
    sprM5->SetActive(OutputBit(8, 7) && PowerOn && !InputBit(0, 5));
    sprM6->SetActive(OutputBit(9, 0) && PowerOn && !InputBit(0, 6));

    // Two-coil valves: one coil on sends the cylinder its way; both or
    // neither keep the direction it was last sent.
    const std::pair<sprites::TdSprite*, int> twoCoil[] = {{sprCyl1, 1}, {sprCyl2, 3}, {sprCyl3, 5}};
    for (const auto& [spr, retractBit] : twoCoil) {
        const bool retract = OutputBit(9, retractBit);
        const bool extend = OutputBit(9, retractBit + 1);
        if (retract && !extend)
            spr->SetPlayReverseOrder(true);
        else if (extend && !retract)
            spr->SetPlayReverseOrder(false);
    }

    // Spring-return valves: extend while the output is on.
    sprCyl4->SetPlayReverseOrder(!OutputBit(9, 7));
    sprCyl5->SetPlayReverseOrder(!OutputBit(10, 0));
    sprCyl6->SetPlayReverseOrder(!OutputBit(10, 1));
    sprCyl7->SetPlayReverseOrder(!OutputBit(10, 2));

    // Limit switches, reverse end first, C1 to C7.
    for (int c = 0; c < CylinderCount; ++c) {
        const sprites::TdSprite* spr = m_cylinders[std::size_t(c)];
        for (int end = 0; end < 2; ++end) {
            const SwitchPlace& p = kSwitches[c][end];
            const bool made = end ? spr->LimitSwitchFwd() : spr->LimitSwitchRev();
            if (made)
                SetInputBit(p.byteNo, p.bitNo);
            else
                ClearInputBit(p.byteNo, p.bitNo);
            m_indicators[std::size_t(c)][std::size_t(end)]->setBrushColor(made ? platform::clLime
                                                                               : platform::clGray);
        }
    }
}

TfrmField::MotorState TfrmField::Motor(int n) const {
    const sprites::TdSprite* spr = MotorSprite(n);
    if (!spr || !spr->Active())
        return MotorState::Stopped;
    return spr->PlayReverseOrder() ? MotorState::Reverse : MotorState::Forward;
}

sprites::TdSprite* TfrmField::MotorSprite(int n) const {
    return n >= 1 && n <= MotorCount ? m_motors[std::size_t(n - 1)] : nullptr;
}

sprites::TdSprite* TfrmField::CylinderSprite(int n) const {
    return n >= 1 && n <= CylinderCount ? m_cylinders[std::size_t(n - 1)] : nullptr;
}

int TfrmField::CylinderPosition(int n) const {
    const sprites::TdSprite* spr = CylinderSprite(n);
    return spr ? spr->BitmapIndex() : -1;
}

platform::Shape* TfrmField::Indicator(int n, bool forward) const {
    return n >= 1 && n <= CylinderCount ? m_indicators[std::size_t(n - 1)][forward ? 1 : 0]
                                        : nullptr;
}

QList<sprites::TdSprite*> TfrmField::Sprites() const {
    QList<sprites::TdSprite*> all;
    for (auto* s : m_motors)
        all << s;
    for (auto* s : m_cylinders)
        all << s;
    return all;
}
