#include "lockstep.h"

#include "global.h"
#include "speedbutton.h"
#include "zelmat_selector.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>

namespace exercises {

namespace {

void mouse(QWidget* w, QEvent::Type type, int x) {
    const QPoint pos(x, 12);
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, pos, w->mapToGlobal(pos), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

LockStepRunner::LockStepRunner(std::int64_t cycleUs) : m_cpu(cycleUs) {
    global::Reset();
    m_plant = makePlantHost();
    global::SetLink(this);
    global::Connected = true;
}

LockStepRunner::~LockStepRunner() {
    if (global::Link() == this)
        global::SetLink(nullptr);
    m_plant.reset();
    global::Reset();
}

bool LockStepRunner::load(const QString& program, int clockMemoryByte, QString* error,
                          const std::vector<std::string>& symbolFiles) {
    if (!m_cpu.load(program, clockMemoryByte, error, symbolFiles))
        return false;
    WriteInputs();
    return true;
}

void LockStepRunner::ReadOutputs() {
    softplc::SoftPlc::LinkImage out{};
    m_cpu.readOutputs(out);
    std::copy(out.begin(), out.end(), global::OutputImage.begin());
    const softplc::Mode m = m_cpu.mode();
    global::PlcState = m == softplc::Mode::Stop  ? global::plcStop
                       : m == softplc::Mode::Run ? global::plcRun
                                                 : global::plcRunP;
}

void LockStepRunner::WriteInputs() {
    const trace::Image in =
        m_faults.empty() ? global::InputImage : m_faults.applyInputs(global::InputImage, m_nowMs);
    m_cpu.writeInputs(std::span<const std::uint8_t>(in.data(), in.size()));
}

void LockStepRunner::tick() {
    m_nowMs += TickMs;
    m_cpu.runUntil(m_nowMs * 1000);
    ReadOutputs();
    const global::ProcessImage asRead = global::OutputImage;
    if (!m_faults.empty())
        global::OutputImage = m_faults.applyOutputs(asRead, m_nowMs);
    m_plant->step();
    global::OutputImage = asRead;
    m_sample.timeMs = m_nowMs;
    m_sample.inputs =
        m_faults.empty() ? global::InputImage : m_faults.applyInputs(global::InputImage, m_nowMs);
    m_sample.outputs = asRead;
    m_sample.plcState = global::PlcState;
    m_sample.connected = true;
    WriteInputs();
    m_plant->animate(TickMs);
}

bool LockStepRunner::pressControl(const QString& id) {
    QWidget* w = m_plant->control(id);
    if (!w)
        return false;
    if (auto* b = qobject_cast<platform::SpeedButton*>(w)) {
        b->click(); // the latching emergency stop
        return true;
    }
    mouse(w, QEvent::MouseButtonPress, 12);
    return true;
}

bool LockStepRunner::releaseControl(const QString& id) {
    QWidget* w = m_plant->control(id);
    if (!w)
        return false;
    if (qobject_cast<platform::SpeedButton*>(w))
        return true;
    mouse(w, QEvent::MouseButtonRelease, 12);
    return true;
}

bool LockStepRunner::selectPosition(const QString& id, int p) {
    auto* sel = qobject_cast<TZMSelector*>(m_plant->control(id));
    if (!sel)
        return false;
    // A three-position knob: from sp0 the left half turns it to sp1, the
    // right half to sp2; from either any click turns it back.
    for (int i = 0; i < 3 && int(sel->SelectorPosition()) != p; ++i) {
        const int x = sel->SelectorPosition() == sp0 && p == sp2 ? sel->width() - 2 : 2;
        mouse(sel, QEvent::MouseButtonPress, x);
        mouse(sel, QEvent::MouseButtonRelease, x);
    }
    return int(sel->SelectorPosition()) == p;
}

bool LockStepRunner::setRelay(int n, bool tripped) {
    QCheckBox* box = m_plant->relay(n);
    if (!box)
        return false;
    if (box->isChecked() != tripped)
        box->click();
    return true;
}

} // namespace exercises
