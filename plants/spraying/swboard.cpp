#include "swboard.h"

#include "global.h"
#include "panelinputs.h"
#include "resources.h"
#include "widgets.h"

#include "speedbutton.h"

namespace {

// A caption pair: first line, then the second line 12 pixels lower (an
// empty text is a blank plate). A null second line is a group heading.
struct Caption {
    const char* first;
    const char* second;
    int left, top, width, secondLeft;
};
constexpr Caption kHeadings[] = {
    {"main", nullptr, 32, 4, 97, 0},
    {"tank 1 control", nullptr, 168, 4, 129, 0},
    {"tank 2 control", nullptr, 336, 4, 129, 0},
    {"product layer application", nullptr, 504, 4, 129, 0},
    {"motion", nullptr, 672, 4, 57, 0},
};
constexpr Caption kCaptions[] = {
    {"power on", "", 32, 20, 41, 32},
    {"quit", "alarms", 88, 20, 41, 88},
    {"emergency", "stop", 28, 80, 49, 28},
    {"mixing", "  man  aut", 168, 20, 57, 168},
    {"mixer", "start     stop", 240, 20, 57, 240},
    {"auto mixing", "start    stop", 168, 80, 53, 168},
    {"component A", "valve", 240, 80, 57, 240},
    {"component B", "valve", 240, 140, 57, 240},
    {"filling", "  man  aut", 336, 20, 57, 336},
    {"mixer", "start     stop", 408, 20, 57, 408},
    {"auto filling", "start    stop", 332, 80, 57, 332},
    {"pump 1", "start     stop", 408, 80, 57, 408},
    {"tank level", "  ok    fill req.", 332, 140, 57, 332},
    {"spraying", "  man  aut", 504, 20, 57, 504},
    {"pass", "1 both 2", 504, 80, 57, 504},
    {"auto spraying", "start    stop", 504, 140, 57, 504},
    {"pump 2", "start    stop", 576, 20, 57, 576},
    {"nozzle 1", "", 576, 80, 57, 576},
    {"nozzle 2", "", 576, 140, 57, 576},
    {"conveyor", "start    stop", 672, 20, 57, 672},
    {"dryer 1 fan", "start    stop", 672, 80, 57, 672},
    {"dryer 2 fan", "start    stop", 672, 140, 57, 672},
};

constexpr platform::TColor kCaptionColour = 14869216; // red 224, green 226, blue 226

} // namespace

TfrmSwitchboard::TfrmSwitchboard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmSwitchboard"));
    setWindowTitle(QStringLiteral("switchboard"));
    resize(780, 194);
    platform::setBackground(this, platform::clSilver);
    createControls();
    createCaptions();
}

void TfrmSwitchboard::createControls() {
    btnPowerOn = new TZMPushButton(this);
    btnPowerOn->setObjectName(QStringLiteral("btnPowerOn"));
    btnPowerOn->move(40, 44);
    btnPowerOn->SetButtonType(btBlue);
    btnPowerOn->setCursor(Qt::PointingHandCursor);
    btnPowerOn->OnClick = [this](TZMPicture* s) { btnPowerOnClick(s); };

    // Latches down on one click and comes up on the next; the handler reads
    // the state the click left it in.
    btnEmergencyStop = new platform::SpeedButton(this);
    btnEmergencyStop->setObjectName(QStringLiteral("btnEmergencyStop"));
    btnEmergencyStop->setGeometry(36, 104, 33, 33);
    btnEmergencyStop->SetGlyph(platform::picture(QStringLiteral("EmergencyStop")));
    connect(btnEmergencyStop, &QAbstractButton::clicked, this, [this] { btnEmergencyStopClick(); });

    struct SelectorPlace {
        TZMSelector** sel;
        const char* name;
        int left, top;
        TZMSelectorType type;
        void (TfrmSwitchboard::*handler)(TZMPicture*, Qt::MouseButton, Qt::KeyboardModifiers, int,
                                         int);
    };
    const SelectorPlace selectors[] = {
        {&selE2_0, "selE2_0", 184, 44, st01, &TfrmSwitchboard::selE2_0MouseDown},
        {&selE3_0, "selE3_0", 352, 44, st01, &TfrmSwitchboard::selE3_0MouseDown},
        {&selE5_0, "selE5_0", 520, 44, st01, &TfrmSwitchboard::selE5_0MouseDown},
        {&selE5_1, "selE5_1", 520, 104, st102, &TfrmSwitchboard::selE5_1MouseDown},
    };
    for (const SelectorPlace& s : selectors) {
        auto* sel = new TZMSelector(this);
        sel->setObjectName(QString::fromLatin1(s.name));
        sel->move(s.left, s.top);
        sel->SetSelectorType(s.type);
        sel->SetSelectorPosition(sp0);
        sel->setCursor(Qt::PointingHandCursor);
        sel->OnMouseDown = [this, h = s.handler](TZMPicture* snd, Qt::MouseButton b,
                                                 Qt::KeyboardModifiers m, int x,
                                                 int y) { (this->*h)(snd, b, m, x, y); };
        *s.sel = sel;
    }

    lampTank1LevelOk = new TZMLamp(this);
    lampTank1LevelOk->setObjectName(QStringLiteral("lampTank1LevelOk"));
    lampTank1LevelOk->move(332, 164);
    lampTank1LevelOk->SetLampType(ltGreen);
    lampTank1fillingRequest = new TZMLamp(this);
    lampTank1fillingRequest->setObjectName(QStringLiteral("lampTank1fillingRequest"));
    lampTank1fillingRequest->move(364, 164);
    lampTank1fillingRequest->SetLampType(ltYellow);

#define TRENVIK_CREATE_BUTTON(name, byteNo, bitNo, left, top, type, outByte, outBit)               \
    name = new TZMPushButton(this);                                                                \
    name->setObjectName(QStringLiteral(#name));                                                    \
    name->move(left, top);                                                                         \
    name->SetButtonType(type);                                                                     \
    name->setCursor(Qt::PointingHandCursor);                                                       \
    name->OnMouseDown = [this](TZMPicture* s, Qt::MouseButton b, Qt::KeyboardModifiers m, int x,   \
                               int y) { name##MouseDown(s, b, m, x, y); };                         \
    name->OnMouseUp = [this](TZMPicture* s, Qt::MouseButton b, Qt::KeyboardModifiers m, int x,     \
                             int y) { name##MouseUp(s, b, m, x, y); };                             \
    m_buttons.append({name, byteNo, bitNo, outByte, outBit});
    TRENVIK_SPRAYING_PUSHBUTTONS(TRENVIK_CREATE_BUTTON)
#undef TRENVIK_CREATE_BUTTON
}

void TfrmSwitchboard::createCaptions() {
    platform::LabelStyle style;
    style.family = QStringLiteral("Arial");
    style.pixelSize = 9;
    style.color = platform::clBlack;
    style.transparent = false;
    style.background = kCaptionColour;
    style.alignment = Qt::AlignHCenter | Qt::AlignTop;
    for (const Caption& c : kHeadings)
        platform::makeLabel(this, c.left, c.top, c.width, 11, QString::fromLatin1(c.first), style);
    for (const Caption& c : kCaptions) {
        platform::makeLabel(this, c.left, c.top, c.width, 11, QString::fromLatin1(c.first), style);
        platform::makeLabel(this, c.secondLeft, c.top + 12, c.width, 11,
                            QString::fromLatin1(c.second), style);
    }
}

#define TRENVIK_DEFINE_HANDLERS(name, byteNo, bitNo, ...)                                          \
    void TfrmSwitchboard::name##MouseDown(TZMPicture*, Qt::MouseButton, Qt::KeyboardModifiers,     \
                                          int, int) {                                              \
        panel::press(byteNo, bitNo);                                                               \
    }                                                                                              \
    void TfrmSwitchboard::name##MouseUp(TZMPicture*, Qt::MouseButton, Qt::KeyboardModifiers, int,  \
                                        int) {                                                     \
        panel::release(byteNo, bitNo);                                                             \
    }
TRENVIK_SPRAYING_PUSHBUTTONS(TRENVIK_DEFINE_HANDLERS)
#undef TRENVIK_DEFINE_HANDLERS

void TfrmSwitchboard::selE2_0MouseDown(TZMPicture*, Qt::MouseButton, Qt::KeyboardModifiers, int,
                                       int) {
    panel::selectorBit(selE2_0, 2, 0);
}

void TfrmSwitchboard::selE3_0MouseDown(TZMPicture*, Qt::MouseButton, Qt::KeyboardModifiers, int,
                                       int) {
    panel::selectorBit(selE3_0, 3, 0);
}

void TfrmSwitchboard::selE5_0MouseDown(TZMPicture*, Qt::MouseButton, Qt::KeyboardModifiers, int,
                                       int) {
    panel::selectorBit(selE5_0, 5, 0);
}

// Pass 1 at sp1, pass 2 at sp2, both stations at sp0: both bits are
// written, then the image is sent once.
void TfrmSwitchboard::selE5_1MouseDown(TZMPicture*, Qt::MouseButton, Qt::KeyboardModifiers, int,
                                       int) {
    using namespace global;
    if (selE5_1->SelectorPosition() == sp1)
        SetInputBit(5, 1);
    else
        ClearInputBit(5, 1);
    if (selE5_1->SelectorPosition() == sp2)
        SetInputBit(5, 2);
    else
        ClearInputBit(5, 2);
    WriteInputs();
}

void TfrmSwitchboard::btnPowerOnClick(TZMPicture*) {
    panel::powerOn(btnPowerOn);
}

// The click has already latched or released the button.
void TfrmSwitchboard::btnEmergencyStopClick() {
    panel::emergencyStop(btnEmergencyStop->isChecked(), btnPowerOn);
}

void TfrmSwitchboard::UpdateLamps() {
    using global::OutputBit;
    // In the order of the outputs: the two lamps sit between A9.0 and A9.3.
    for (const PushButtonBinding& b : m_buttons) {
        if (b.lightByte == 9 && b.lightBit == 3) {
            lampTank1LevelOk->SetLightOn(OutputBit(9, 1));
            lampTank1fillingRequest->SetLightOn(OutputBit(9, 2));
        }
        b.button->SetLightOn(OutputBit(b.lightByte, b.lightBit));
    }
}
