// The spraying line's plant for the lock-step runner: field, switchboard and
// cabinet as the trainer creates them, its random source seeded per run,
// and the workpieces counted as they leave a spray station sprayed.

#include "cabinet.h"
#include "field.h"
#include "fieldsprite.h"
#include "global.h"
#include "planthost.h"
#include "swboard.h"

#include <QCheckBox>
#include <array>

namespace exercises {

namespace {

// The spray stations' stretches of the chain between their light barriers.
struct Station {
    int y, left, right;
};

class SprayingHost : public PlantHost {
public:
    Trainer trainer() const override { return Trainer::Spraying; }
    void prepare(const Scenario& s, std::uint64_t seed) override {
        m_field.Random().Seed(seed);
        if (s.formingLine >= 0)
            m_field.SetFormingLineItem(s.formingLine);
        if (s.tank1 >= 0)
            m_field.SetTank1Level(s.tank1);
        if (s.tank2 >= 0)
            m_field.SetTank2Level(s.tank2);
    }
    void step() override {
        using global::OutputBit;
        const bool hadPaint = m_field.Tank2Level() > 0;
        m_field.UpdatePlant();
        m_board.UpdateLamps();
        const bool power = global::PowerOn;
        const bool pump = OutputBit(12, 3) && power && !global::InputBit(0, 4) && hadPaint;
        const bool sprays[2] = {pump && OutputBit(13, 2), pump && OutputBit(13, 3)};
        const Station stations[2] = {{m_field.PathTop, 564, 612}, {m_field.PathBottom, 560, 608}};
        for (int i = 0; i < TfrmField::CarrierCount; ++i) {
            const int frame = m_field.Carrier(i)->BitmapIndex();
            const QPoint p = m_field.PartPos(i);
            const int w = m_field.Carrier(i)->Width();
            for (int st = 0; st < 2; ++st) {
                const Station& s = stations[st];
                const bool inside = frame >= 1 && frame <= 3 && p.y() == s.y &&
                                    p.x() - w / 2 <= s.right && p.x() - w / 2 + w >= s.left;
                bool& sprayed = m_sprayed[std::size_t(i)][std::size_t(st)];
                if (inside && sprays[st])
                    sprayed = true;
                if (!inside && sprayed) {
                    sprayed = false;
                    ++m_count[std::size_t(st)];
                }
            }
        }
    }
    void animate(int) override {}
    QWidget* control(const QString& id) const override {
        return const_cast<TfrmSwitchboard&>(m_board).findChild<QWidget*>(id);
    }
    QCheckBox* relay(int n) const override { return m_cabinet.Relay(n); }
    std::int64_t quantity(const QString& name) const override {
        if (name == u"tank1.level")
            return m_field.Tank1Level();
        if (name == u"tank2.level")
            return m_field.Tank2Level();
        if (name == u"mixer1.running")
            return m_field.Mixer1Running();
        if (name == u"mixer2.running")
            return m_field.Mixer3Running();
        if (name == u"parts_sprayed")
            return m_count[0] + m_count[1];
        if (name == u"parts_sprayed1")
            return m_count[0];
        if (name == u"parts_sprayed2")
            return m_count[1];
        return 0;
    }

private:
    TfrmSwitchboard m_board;
    TfrmField m_field;
    TfrmCabinet m_cabinet;
    std::array<std::array<bool, 2>, TfrmField::CarrierCount> m_sprayed{};
    std::array<std::int64_t, 2> m_count{};
};

} // namespace

std::unique_ptr<PlantHost> makePlantHost() {
    return std::make_unique<SprayingHost>();
}

} // namespace exercises
