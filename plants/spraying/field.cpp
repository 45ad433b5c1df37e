#include "field.h"

#include "canvas.h"
#include "fieldlayer.h"
#include "fieldsprite.h"
#include "framesets.h"
#include "global.h"
#include "msgbox.h"
#include "radiogroup.h"
#include "resources.h"
#include "widgets.h"

#include <QDateTime>
#include <QFrame>
#include <QLabel>

namespace {

struct SpriteDef {
    FieldSprite* TfrmField::*member;
    const char* name;
    int left, top, width, height;
    const char* frames;
    bool active, visible, transparent;
    quint32 interval;
};
constexpr SpriteDef kSprites[] = {
    {&TfrmField::sprFlowA, "sprFlowA", 92, 128, 12, 32, sprites::frameset::Flow, true, false, false,
     150},
    {&TfrmField::sprFlowB, "sprFlowB", 72, 128, 12, 32, sprites::frameset::Flow, true, false, false,
     150},
    {&TfrmField::sprFlowC, "sprFlowC", 204, 28, 12, 32, sprites::frameset::Flow, true, false, false,
     150},
    {&TfrmField::sprNozzle1a, "sprNozzle1a", 568, 20, 36, 32, sprites::frameset::SprayS, false,
     false, false, 150},
    {&TfrmField::sprNozzle1b, "sprNozzle1b", 568, 60, 36, 32, sprites::frameset::SprayN, false,
     false, false, 150},
    {&TfrmField::sprNozzle2a, "sprNozzle2a", 568, 144, 36, 32, sprites::frameset::SprayS, false,
     false, false, 150},
    {&TfrmField::sprNozzle2b, "sprNozzle2b", 568, 184, 36, 32, sprites::frameset::SprayN, false,
     false, false, 150},
    {&TfrmField::sprFanM5, "sprFanM5", 512, 92, 48, 48, sprites::frameset::Fan2West, false, true,
     true, 50},
    {&TfrmField::sprFanM6, "sprFanM6", 644, 104, 48, 48, sprites::frameset::Fan2, false, true, true,
     50},
    {&TfrmField::dSprite2, "dSprite2", 460, 56, 96, 16, sprites::frameset::HookCarriers, false,
     false, false, 150},
};

// Indicator rectangles, in the order of TfrmField::Indicator.
constexpr QRect kIndicators[TfrmField::IndicatorCount] = {
    {12, 132, 9, 5}, {20, 124, 9, 5}, {292, 48, 9, 5},  {284, 40, 9, 5},  {276, 32, 9, 5},
    {608, 76, 9, 5}, {560, 76, 9, 5}, {556, 200, 9, 5}, {604, 200, 9, 5},
};

// The vertical rays of the light barriers: their left edge is what the
// carriers are checked against.
constexpr int kRay1Left = 612, kRay2Left = 564, kRay3Left = 560, kRay4Left = 608;

// The level switches in the order they are drawn each step.
struct LevelSwitch {
    bool tank2;
    int threshold;
    int byteNo, bitNo;
    TfrmField::Indicator indicator;
};
constexpr LevelSwitch kLevelSwitches[] = {
    {false, 500, 6, 0, TfrmField::shpTank1MinLevel},
    {false, 8800, 6, 1, TfrmField::shpTank1MaxLevel},
    {true, 600, 6, 2, TfrmField::shpTank2MinLevel},
    {true, 17400, 6, 4, TfrmField::shpTank2refillLevel},
    {true, 27000, 6, 3, TfrmField::shpTank2MaxLevel},
};

const QRect kMixerM1{32, 108, 55, 104};
const QRect kMixerM3{220, 4, 55, 208};

} // namespace

TfrmField::TfrmField(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmField"));
    setWindowTitle(QStringLiteral("Field"));
    resize(786, 233);
    platform::setBackground(this, platform::clWhite);
    m_indicator.fill(platform::clGray);
    createSprites();
    createPanel();
    paintBackground(m_background);
    QImage decoration;
    paintBackground(decoration, true);
    // Where a carrier can be: the chain's outline widened by half the
    // largest carrier frame (96 x 16) on either side.
    const QRegion band = QRegion(ChainBounds.adjusted(-48, -8, 48, 8)) -
                         QRegion(ChainBounds.adjusted(48, 8, -48, -8));
    m_layer = new FieldLayer(this, decoration, band);
    FormCreate();
}

TfrmField::~TfrmField() {
    FormDestroy();
}

void TfrmField::createSprites() {
    for (const SpriteDef& d : kSprites) {
        auto* spr = new FieldSprite(this);
        spr->setObjectName(QString::fromLatin1(d.name));
        sprites::TdSpriteSettings s;
        s.left = d.left;
        s.top = d.top;
        s.width = d.width;
        s.height = d.height;
        s.active = d.active;
        s.interval = d.interval;
        s.transparent = d.transparent;
        s.bitmaps = platform::frameSet(QString::fromLatin1(d.frames));
        s.color = platform::clWhite;
        s.visible = d.visible;
        try {
            sprites::LoadSprite(*spr, s);
        } catch (const sprites::TdError&) {
            // A damaged frame set leaves the sprite empty; the plant runs on.
        }
        if (!d.visible)
            spr->hide();
        this->*d.member = spr;
    }
}

void TfrmField::createPanel() {
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(704, 0, 85, 141);
    Panel1->setFrameShape(QFrame::Box);
    Panel1->setLineWidth(1);
    platform::setBackground(Panel1, 11647136); // red 160, green 184, blue 177

    platform::LabelStyle caption;
    caption.family = QStringLiteral("MS Sans Serif");
    caption.pixelSize = 11;
    caption.color = platform::clWhite;
    caption.transparent = false;
    caption.background = platform::clGray;
    caption.alignment = Qt::AlignCenter;
    QLabel* l = platform::makeLabel(Panel1, 8, 4, 65, 17, QStringLiteral("forming line"), caption);
    l->setObjectName(QStringLiteral("labFormingLine"));

    radFormingLine = new platform::RadioGroup(QStringLiteral(" part size "),
                                              {QStringLiteral("none"), QStringLiteral("long"),
                                               QStringLiteral("medium"), QStringLiteral("short"),
                                               QStringLiteral("random")},
                                              Panel1);
    radFormingLine->setObjectName(QStringLiteral("radFormingLine"));
    radFormingLine->setGeometry(4, 24, 73, 109);
    radFormingLine->setFont(platform::pixelFont(QStringLiteral("MS Sans Serif"), 11));
    radFormingLine->SetTextColor(8404992); // red 0, green 64, blue 128
    radFormingLine->SetItemIndex(4);
}

void TfrmField::FormCreate() {
    SetTank1Level(0);
    SetTank2Level(0);
    SetUpConveyor();
}

void TfrmField::FormDestroy() {
    for (FieldSprite*& p : m_parts) {
        delete p;
        p = nullptr;
    }
}

void TfrmField::SetUpConveyor() {
    m_random.Seed(std::uint64_t(QDateTime::currentMSecsSinceEpoch()));
    PathLeft = ChainBounds.left();
    PathTop = ChainBounds.top();
    PathWidth = ChainBounds.width();
    PathHeight = ChainBounds.height();
    PathRight = PathLeft + PathWidth;
    PathBottom = PathTop + PathHeight;

    const int length = 2 * PathWidth + 2 * PathHeight;
    const int spacing = length / 6;
    for (int i = 0; i < CarrierCount; ++i) {
        const int k = i * spacing;
        QPoint at;
        if (k <= PathWidth)
            at = {PathRight - k, PathTop};
        else if (k <= PathWidth + PathHeight)
            at = {PathLeft, PathTop + k - PathWidth};
        else if (k <= 2 * PathWidth + PathHeight)
            at = {PathLeft + k - PathWidth - PathHeight, PathBottom};
        else
            at = {PathRight, PathBottom - (k - 2 * PathWidth - PathHeight)};

        delete m_parts[std::size_t(i)];
        auto* spr = new FieldSprite(this);
        spr->setObjectName(QStringLiteral("Part%1").arg(i));
        spr->SetColor(platform::clWhite);
        spr->SetInterval(dSprite2->Interval());
        spr->SetBitmaps(dSprite2->Bitmaps());
        spr->SetBitmapIndex(0);
        if (spr->Bitmaps().Count() > 0) {
            const QImage& hook = spr->Bitmaps().Items(0);
            spr->SetWidth(hook.width());
            spr->SetHeight(hook.height());
        }
        spr->lower();
        spr->SetLeft(at.x() - spr->Width() / 2);
        spr->SetTop(at.y() - spr->Height() / 2);
        spr->show();
        m_parts[std::size_t(i)] = spr;
        m_partPos[std::size_t(i)] = at;
    }
    // The carriers are now the lowest children; the decoration layer goes
    // right above them, under the first of the other sprites.
    if (m_layer)
        m_layer->stackUnder(sprFlowA);
}

void TfrmField::SetTank1Level(int v) {
    v = std::clamp(v, 0, Tank1Max);
    if (v == m_tank1)
        return;
    m_tank1 = v;
    update(12, 160, 93, 57);
}

void TfrmField::SetTank2Level(int v) {
    v = std::clamp(v, 0, Tank2Max);
    if (v == m_tank2)
        return;
    m_tank2 = v;
    update(196, 60, 105, 158);
}

QRect TfrmField::IndicatorRect(Indicator n) const {
    return kIndicators[n];
}

void TfrmField::setIndicator(Indicator n, bool on) {
    const platform::TColor c = on ? platform::clLime : platform::clGray;
    if (m_indicator[std::size_t(n)] == c)
        return;
    m_indicator[std::size_t(n)] = c;
    update(kIndicators[n]);
}

void TfrmField::setMixer(bool& state, bool runs, const QRect& area) {
    if (state == runs)
        return;
    state = runs;
    update(area);
}

int TfrmField::FormingLineItem() const {
    return radFormingLine->ItemIndex();
}

void TfrmField::SetFormingLineItem(int item) {
    radFormingLine->SetItemIndex(item);
}

QList<FieldSprite*> TfrmField::Sprites() const {
    QList<FieldSprite*> all;
    for (const SpriteDef& d : kSprites)
        all << this->*d.member;
    for (FieldSprite* p : m_parts)
        all << p;
    return all;
}

void TfrmField::StepPart(int i) {
    FieldSprite* spr = m_parts[std::size_t(i)];
    int x = m_partPos[std::size_t(i)].x();
    int y = m_partPos[std::size_t(i)].y();

    // Loading at the entry corner.
    if (x == PathRight && y == PathTop) {
        const int item = FormingLineItem();
        int frame = -1;
        if (item >= 0 && item <= 3)
            frame = item;
        else if (item == 4)
            frame = m_random.below(4);
        if (frame >= 0)
            spr->SetBitmapIndex(frame);
        if (spr->Bitmaps().Count() > 0) {
            // Automatic sizing turns these writes into the size of the frame
            // now shown.
            const QImage& hook = spr->Bitmaps().Items(0);
            spr->SetWidth(hook.width());
            spr->SetHeight(hook.height());
        }
        spr->SetLeft(PathRight - spr->Width() / 2);
        spr->SetTop(PathTop - spr->Height() / 2);
    }

    // Direction: each later rule overrides an earlier one.
    int dx = 0, dy = 0;
    if (y == PathTop && x > PathLeft) {
        dx = -1;
        dy = 0;
    }
    if (x == PathLeft && y < PathBottom) {
        dx = 0;
        dy = 1;
    }
    if (y == PathBottom && x < PathRight) {
        dx = 1;
        dy = 0;
    }
    if (x == PathRight && y > PathTop) {
        dx = 0;
        dy = -1;
    }
    x += dx;
    y += dy;
    m_partPos[std::size_t(i)] = {x, y};
    spr->SetPosition(y - spr->Height() / 2, x - spr->Width() / 2);
}

bool TfrmField::PartAtRay(int y, int x) const {
    for (int i = 0; i < CarrierCount; ++i) {
        const FieldSprite* spr = m_parts[std::size_t(i)];
        if (m_partPos[std::size_t(i)].y() == y && spr->BitmapIndex() != 0 && spr->Left() <= x &&
            spr->Left() + spr->Width() >= x)
            return true;
    }
    return false;
}

void TfrmField::spray(bool sprays, FieldSprite* upper, FieldSprite* lower) {
    for (FieldSprite* s : {upper, lower}) {
        s->SetVisible(sprays);
        s->SetActive(sprays);
    }
}

void TfrmField::UpdatePlant() {
    using namespace global;
    const bool power = PowerOn;

    // 1. Mixer M1.
    setMixer(m_mixer1, OutputBit(12, 0) && power && !InputBit(0, 1), kMixerM1);

    // 2. Transfer pump M2: whatever tank 2 cannot take is lost.
    const bool transfer = OutputBit(12, 1) && power && !InputBit(0, 2) && m_tank1 > 20;
    sprFlowC->SetVisible(transfer);
    if (transfer) {
        SetTank2Level(m_tank2 + 20);
        SetTank1Level(m_tank1 - 20);
    }

    // 3. Mixer M3.
    setMixer(m_mixer3, OutputBit(12, 2) && power && !InputBit(0, 3), kMixerM3);

    // 4, 5. Dryer fans.
    sprFanM5->SetActive(OutputBit(12, 4) && power && !InputBit(0, 5));
    sprFanM6->SetActive(OutputBit(12, 5) && power && !InputBit(0, 6));

    // 6. Chain conveyor.
    if (OutputBit(12, 6) && power && !InputBit(0, 7))
        for (int i = 0; i < CarrierCount; ++i)
            StepPart(i);

    // 7, 8. Component valves; they have no motor and no overload relay.
    const bool flowA = OutputBit(13, 0) && power;
    sprFlowA->SetVisible(flowA);
    if (flowA)
        SetTank1Level(m_tank1 + 5);
    const bool flowB = OutputBit(13, 1) && power;
    sprFlowB->SetVisible(flowB);
    if (flowB)
        SetTank1Level(m_tank1 + 5);

    // 9, 10. Spray stations, fed by pump M4 from tank 2; station 2 sees
    // what station 1 left.
    const bool pump4 = OutputBit(12, 3) && power && !InputBit(0, 4);
    const bool spray1 = OutputBit(13, 2) && pump4 && m_tank2 > 0;
    spray(spray1, sprNozzle1a, sprNozzle1b);
    if (spray1)
        SetTank2Level(m_tank2 - 1);
    const bool spray2 = OutputBit(13, 3) && pump4 && m_tank2 > 0;
    spray(spray2, sprNozzle2a, sprNozzle2b);
    if (spray2)
        SetTank2Level(m_tank2 - 1);

    // 11. Light barriers, after every carrier has moved.
    const struct {
        int y, x, byteNo, bitNo;
        Indicator indicator;
    } barriers[] = {
        {PathTop, kRay1Left, 6, 5, shpSpray1entranceLsw},
        {PathTop, kRay2Left, 6, 6, shpSpray1exitLsw},
        {PathBottom, kRay3Left, 6, 7, shpSpray2entranceLsw},
        {PathBottom, kRay4Left, 7, 0, shpSpray2exitLsw},
    };
    for (const auto& b : barriers) {
        const bool made = PartAtRay(b.y, b.x);
        if (made)
            SetInputBit(b.byteNo, b.bitNo);
        else
            ClearInputBit(b.byteNo, b.bitNo);
        setIndicator(b.indicator, made);
    }

    // 12. Level switches: a fresh draw for each, also where the answer is
    // certain, so the sequence of draws never depends on the levels.
    for (const LevelSwitch& s : kLevelSwitches) {
        const int level = s.tank2 ? m_tank2 : m_tank1;
        const bool on = level + m_random.below(200) > s.threshold;
        if (on)
            SetInputBit(s.byteNo, s.bitNo);
        else
            ClearInputBit(s.byteNo, s.bitNo);
        setIndicator(s.indicator, on);
    }

    // 13. Its failure warning waits until the tick has ended.
    platform::DeferredMessageBoxes deferred;
    WriteInputs();
}
