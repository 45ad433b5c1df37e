#include "swboard.h"

#include "global.h"
#include "panelinputs.h"
#include "resources.h"
#include "widgets.h"

#include "speedbutton.h"
#include <QPainter>

namespace {

struct Frame {
    int left, top, width, height;
    const char* tag;
    int tagLeft, tagTop;
};
constexpr Frame kFrames[] = {
    {4, 2, 85, 183, "P1", 12, 8},
    {92, 1, 185, 183, "P2", 100, 8},
    {280, 1, 497, 183, "P3", 288, 8},
};

// A caption pair above a control: first line, then the second line 12
// pixels lower (an empty text is a blank plate).
struct Caption {
    const char* first;
    const char* second;
    int left, top, width;
};
constexpr Caption kCaptions[] = {
    {"power on", "", 40, 8, 41},
    {"emergency", "stop", 36, 68, 49},
    {"manual - auto", "  man  aut", 128, 8, 59},
    {"cycle", "start     stop", 212, 8, 59},
    {"cycle type", "   1  2", 128, 68, 59},
    {"start", "operation", 212, 68, 59},
    {"quit", "alarms", 128, 128, 59},
    {"reset", "", 212, 128, 59},
    {"motor M1", "rev    stop    fwd", 314, 8, 87},
    {"motor M2", "rev    stop    fwd", 314, 68, 87},
    {"motor M3", "rev    stop    fwd", 314, 128, 87},
    {"motor M4", "start    stop", 440, 8, 61},
    {"motor M5", "start    stop", 440, 68, 61},
    {"motor M6", "start    stop", 440, 128, 61},
    {"cylinder C1", "rev      fwd", 540, 8, 57},
    {"cylinder C2", "rev      fwd", 540, 68, 57},
    {"cylinder C3", "rev      fwd", 540, 128, 57},
    {"cylinder C4", "", 672, 8, 57},
    {"cylinder C5", "", 636, 68, 57},
    {"cylinder C6", "", 704, 68, 57},
    {"cylinder C7", "", 672, 128, 57},
};

constexpr platform::TColor kCaptionColour = 14869216; // red 224, green 226, blue 226

void setHandCursor(QWidget* w, bool hand) {
    if (hand)
        w->setCursor(Qt::PointingHandCursor);
}

} // namespace

TfrmSwitchboard::TfrmSwitchboard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmSwitchboard"));
    setWindowTitle(QStringLiteral("switchboard"));
    resize(780, 186);
    platform::setBackground(this, platform::clSilver);
    createFrames();
    createControls();
    createCaptions();
}

void TfrmSwitchboard::createFrames() {
    platform::LabelStyle tag;
    tag.family = QStringLiteral("MS Sans Serif");
    tag.pixelSize = 11;
    tag.bold = true;
    tag.color = platform::clBlack;
    tag.transparent = false;
    tag.background = platform::clGray;
    for (const Frame& f : kFrames) {
        QLabel* l =
            platform::makeLabel(this, f.tagLeft, f.tagTop, 17, 25, QString::fromLatin1(f.tag), tag);
        l->setObjectName(QStringLiteral("lab") + QString::fromLatin1(f.tag));
    }
}

// The group frames are outlines only (clear brush), under every control.
void TfrmSwitchboard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(platform::toQColor(platform::clBlack));
    p.setBrush(Qt::NoBrush);
    for (const Frame& f : kFrames)
        p.drawRect(f.left, f.top, f.width - 1, f.height - 1);
}

void TfrmSwitchboard::createControls() {
    btnPowerOn = new TZMPushButton(this);
    btnPowerOn->setObjectName(QStringLiteral("btnPowerOn"));
    btnPowerOn->move(48, 32);
    btnPowerOn->SetButtonType(btBlue);
    setHandCursor(btnPowerOn, true);
    btnPowerOn->OnClick = [this](TZMPicture* s) { btnPowerOnClick(s); };

    // The emergency stop latches down on one click and releases on the
    // next (a checkable button alone in its group).
    btnEmerg = new platform::SpeedButton(this);
    btnEmerg->setObjectName(QStringLiteral("btnEmerg"));
    btnEmerg->setGeometry(44, 92, 32, 32);
    btnEmerg->SetGlyph(platform::picture(QStringLiteral("EmergencyStop")));
    setHandCursor(btnEmerg, true);
    connect(btnEmerg, &QAbstractButton::clicked, this, [this] { btnEmergClick(); });

    const std::pair<TZMSelector**, std::pair<int, bool>> selectors[] = {{&selE1_0, {32, true}},
                                                                        {&selE1_1, {92, false}}};
    for (const auto& [sel, place] : selectors) {
        *sel = new TZMSelector(this);
        (*sel)->move(144, place.first);
        (*sel)->SetSelectorType(st01);
        (*sel)->SetSelectorPosition(sp0);
        setHandCursor(*sel, place.second);
    }
    selE1_0->setObjectName(QStringLiteral("selE1_0"));
    selE1_1->setObjectName(QStringLiteral("selE1_1"));
    selE1_0->OnMouseDown = [this](TZMPicture* s, Qt::MouseButton b, Qt::KeyboardModifiers m, int x,
                                  int y) { selE1_0MouseDown(s, b, m, x, y); };
    selE1_1->OnMouseDown = [this](TZMPicture* s, Qt::MouseButton b, Qt::KeyboardModifiers m, int x,
                                  int y) { selE1_1MouseDown(s, b, m, x, y); };

#define TRENVIK_CREATE_BUTTON(name, byteNo, bitNo, left, top, type, hand, outByte, outBit)         \
    name = new TZMPushButton(this);                                                                \
    name->setObjectName(QStringLiteral(#name));                                                    \
    name->move(left, top);                                                                         \
    name->SetButtonType(type);                                                                     \
    setHandCursor(name, hand);                                                                     \
    name->OnMouseDown = [this](TZMPicture* s, Qt::MouseButton b, Qt::KeyboardModifiers m, int x,   \
                               int y) { name##MouseDown(s, b, m, x, y); };                         \
    name->OnMouseUp = [this](TZMPicture* s, Qt::MouseButton b, Qt::KeyboardModifiers m, int x,     \
                             int y) { name##MouseUp(s, b, m, x, y); };                             \
    m_buttons.append({name, byteNo, bitNo, outByte, outBit});
    TRENVIK_BASIC_PUSHBUTTONS(TRENVIK_CREATE_BUTTON)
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
    for (const Caption& c : kCaptions) {
        platform::makeLabel(this, c.left, c.top, c.width, 11, QString::fromLatin1(c.first), style);
        platform::makeLabel(this, c.left, c.top + 12, c.width, 11, QString::fromLatin1(c.second),
                            style);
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
TRENVIK_BASIC_PUSHBUTTONS(TRENVIK_DEFINE_HANDLERS)
#undef TRENVIK_DEFINE_HANDLERS

void TfrmSwitchboard::selE1_0MouseDown(TZMPicture*, Qt::MouseButton, Qt::KeyboardModifiers, int,
                                       int) {
    panel::selectorBit(selE1_0, 1, 0);
}

void TfrmSwitchboard::selE1_1MouseDown(TZMPicture*, Qt::MouseButton, Qt::KeyboardModifiers, int,
                                       int) {
    panel::selectorBit(selE1_1, 1, 1);
}

void TfrmSwitchboard::btnPowerOnClick(TZMPicture*) {
    panel::powerOn(btnPowerOn);
}

// Each click toggles the latch, whatever the button showed before.
void TfrmSwitchboard::btnEmergClick() {
    const bool down = !global::EmergencyStop;
    btnEmerg->setChecked(down);
    panel::emergencyStop(down, btnPowerOn);
}

void TfrmSwitchboard::UpdateLamps() {
    for (const PushButtonBinding& b : m_buttons)
        if (b.lightByte >= 0)
            b.button->SetLightOn(global::OutputBit(b.lightByte, b.lightBit));
}
