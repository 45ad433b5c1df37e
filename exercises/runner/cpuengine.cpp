#include "cpuengine.h"

namespace exercises {

CpuEngine::CpuEngine(std::int64_t cycleUs)
    : m_cycleUs(std::max<std::int64_t>(cycleUs, 1)), m_nextCycleUs(m_cycleUs) {}

CpuEngine::~CpuEngine() = default;

bool CpuEngine::load(const QString& path, int clockMemoryByte, QString* error,
                     const std::vector<std::string>& symbolFiles) {
    softplc::SoftPlc::Options o;
    o.minCycleUs = m_cycleUs;
    o.clockMemoryByte = clockMemoryByte;
    o.symbolFiles = symbolFiles;
    m_plc =
        std::make_unique<softplc::SoftPlc>(m_clock, std::move(o), softplc::SoftPlc::Pacing::Manual);
    if (!m_plc->loadFile(path)) {
        *error = lastEntry();
        if (error->isEmpty())
            *error = QStringLiteral("%1: the program does not load").arg(path);
        return false;
    }
    m_plc->setSwitch(softplc::KeySwitch::Run);
    if (m_plc->mode() == softplc::Mode::Stop) {
        *error = lastEntry();
        if (error->isEmpty())
            *error = QStringLiteral("the CPU does not go to RUN");
        return false;
    }
    return true;
}

void CpuEngine::runUntil(std::int64_t us) {
    while (m_nextCycleUs <= us) {
        m_clock.set(m_nextCycleUs);
        m_nextCycleUs += m_cycleUs;
        if (m_plc)
            m_plc->step();
    }
    if (us > m_clock.nowUs())
        m_clock.set(us);
}

QString CpuEngine::lastEntry() const {
    if (!m_plc)
        return {};
    const QList<softplc::PanelEntry> e = m_plc->entries();
    for (const softplc::PanelEntry& x : e)
        if (x.kind == softplc::PanelEntry::Error)
            return x.text;
    return e.isEmpty() ? QString() : e.first().text;
}

} // namespace exercises
