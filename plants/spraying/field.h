#pragma once
// The plant view of the mixing-and-spraying line: two tanks with mixers,
// component valves and pumps, a chain conveyor carrying workpieces through
// two spray stations with light barriers, two dryer fans and five noisy
// level switches.
//
// UpdatePlant is one model step per 25 ms scan tick: it reads the outputs
// and the power flag, runs drives and valves, changes the tank levels,
// moves the six carriers round the chain and writes the level switches and
// light barriers into E6.0..E7.0, then sends the inputs.
//
// The view is drawn in two layers. Everything that never moves (tank walls,
// pipes, pumps, valves, housings, labels, probes, rays, the chain) and the
// states that are just colours or a choice of picture (gauges, mixers,
// indicators) are painted by the window itself as its background. The
// animated parts are sprites above it; the six carriers are the lowest of
// them, under a layer that paints the decoration around the chain once more
// (chain, rays, housings: the carriers pass behind them), and the "forming
// line" panel lies over the conveyor's entry corner.
//
// Tank levels are integers kept here, clamped on every write; everything
// the model decides is readable through the accessors below.

#include "colour.h"
#include "panels.h"
#include "plantrandom.h"

#include <QPoint>
#include <QRect>
#include <QWidget>
#include <array>

class FieldLayer;
class FieldSprite;
class QFrame;
namespace platform {
class RadioGroup;
}

class TfrmField : public QWidget, public PlantOps {
    Q_OBJECT
public:
    static constexpr int CarrierCount = 6;
    static constexpr int Tank1Max = 10000;
    static constexpr int Tank2Max = 30000;
    // The chain shape's stored bounds: the carriers' path.
    static constexpr QRect ChainBounds{460, 56, 360, 125};

    enum Indicator {
        shpTank1MinLevel,
        shpTank1MaxLevel,
        shpTank2MinLevel,
        shpTank2refillLevel,
        shpTank2MaxLevel,
        shpSpray1entranceLsw,
        shpSpray1exitLsw,
        shpSpray2entranceLsw,
        shpSpray2exitLsw,
        IndicatorCount
    };

    explicit TfrmField(QWidget* parent = nullptr);
    ~TfrmField() override;

    void FormCreate();
    void FormDestroy();
    void SetUpConveyor();
    void UpdatePlant() override;
    void StepPart(int i);
    bool PartAtRay(int y, int x) const;

    // --- model state
    int Tank1Level() const { return m_tank1; }
    int Tank2Level() const { return m_tank2; }
    // Clamped into 0..Tank1Max / 0..Tank2Max.
    void SetTank1Level(int v);
    void SetTank2Level(int v);
    bool Mixer1Running() const { return m_mixer1; }
    bool Mixer3Running() const { return m_mixer3; }
    QPoint PartPos(int i) const { return m_partPos[std::size_t(i)]; }
    FieldSprite* Carrier(int i) const { return m_parts[std::size_t(i)]; }
    platform::TColor IndicatorColour(Indicator n) const { return m_indicator[std::size_t(n)]; }
    QRect IndicatorRect(Indicator n) const;
    PlantRandom& Random() { return m_random; }
    // The selected item of the part-size radio group (0 none .. 4 random).
    int FormingLineItem() const;
    void SetFormingLineItem(int item);
    // Every sprite of the view: flows, nozzles, fans, template, carriers.
    QList<FieldSprite*> Sprites() const;

    int PathLeft = 0, PathTop = 0, PathWidth = 0, PathHeight = 0, PathRight = 0, PathBottom = 0;

    FieldSprite* sprFlowA = nullptr;
    FieldSprite* sprFlowB = nullptr;
    FieldSprite* sprFlowC = nullptr;
    FieldSprite* sprNozzle1a = nullptr;
    FieldSprite* sprNozzle1b = nullptr;
    FieldSprite* sprNozzle2a = nullptr;
    FieldSprite* sprNozzle2b = nullptr;
    FieldSprite* sprFanM5 = nullptr;
    FieldSprite* sprFanM6 = nullptr;
    FieldSprite* dSprite2 = nullptr;
    QFrame* Panel1 = nullptr;
    platform::RadioGroup* radFormingLine = nullptr;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void createSprites();
    void createPanel();
    void setIndicator(Indicator n, bool on);
    void setMixer(bool& state, bool runs, const QRect& area);
    void spray(bool sprays, FieldSprite* upper, FieldSprite* lower);
    // The fixed decoration on white, or on a see-through ground for the
    // layer over the carriers.
    void paintBackground(QImage& into, bool seeThrough = false) const;

    int m_tank1 = 0;
    int m_tank2 = 0;
    bool m_mixer1 = false;
    bool m_mixer3 = false;
    std::array<FieldSprite*, CarrierCount> m_parts{};
    std::array<QPoint, CarrierCount> m_partPos{};
    std::array<platform::TColor, IndicatorCount> m_indicator{};
    PlantRandom m_random;
    // The parts of the view that never change, drawn once.
    QImage m_background;
    FieldLayer* m_layer = nullptr;
};
