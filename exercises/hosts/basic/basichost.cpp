// The basic trainer's plant for the lock-step runner: field, switchboard
// and cabinet as the trainer creates them, the motors' and cylinders'
// animations on the runner's clock.

#include "animationclock.h"
#include "cabinet.h"
#include "field.h"
#include "planthost.h"
#include "swboard.h"

#include <QCheckBox>

namespace exercises {

namespace {

class BasicHost : public PlantHost {
public:
    BasicHost() : m_anim(m_field.Sprites()) {}
    Trainer trainer() const override { return Trainer::Basic; }
    void prepare(const Scenario&, std::uint64_t) override {}
    void step() override {
        m_field.UpdatePlant();
        m_board.UpdateLamps();
    }
    void animate(int ms) override {
        m_anim.sync();
        m_anim.advance(ms);
    }
    QWidget* control(const QString& id) const override {
        return const_cast<TfrmSwitchboard&>(m_board).findChild<QWidget*>(id);
    }
    QCheckBox* relay(int n) const override { return m_cabinet.Relay(n); }
    std::int64_t quantity(const QString& name) const override {
        // "M1.forward", "M1.reverse", "M1.running", "C1.position"
        const int n = name.mid(1, name.indexOf(u'.') - 1).toInt();
        const QString what = name.mid(name.indexOf(u'.') + 1);
        if (name.startsWith(u'M') && n >= 1 && n <= TfrmField::MotorCount) {
            const TfrmField::MotorState m = m_field.Motor(n);
            if (what == u"forward")
                return m == TfrmField::MotorState::Forward;
            if (what == u"reverse")
                return m == TfrmField::MotorState::Reverse;
            return m != TfrmField::MotorState::Stopped;
        }
        if (name.startsWith(u'C') && n >= 1 && n <= TfrmField::CylinderCount)
            return m_field.CylinderPosition(n);
        return 0;
    }

private:
    TfrmSwitchboard m_board;
    TfrmField m_field;
    TfrmCabinet m_cabinet;
    AnimationClock m_anim;
};

} // namespace

std::unique_ptr<PlantHost> makePlantHost() {
    return std::make_unique<BasicHost>();
}

} // namespace exercises
