#include "embeddedplc.h"

namespace workbench {

EmbeddedPlc::EmbeddedPlc(softplc::SoftPlc::Options options)
    : plc_(clock_, std::move(options), softplc::SoftPlc::Pacing::Manual),
      steps_(clock_, plc_.options().minCycleUs) {}

int EmbeddedPlc::runTicks(std::int64_t dtUs) {
    steps_.setCycleUs(plc_.options().minCycleUs);
    if (plc_.mode() == softplc::Mode::Stop) {
        // Time passes; nothing runs. After a restart the first cycle is the
        // first due, whatever the last cycle before the stop was.
        clock_.advance(dtUs);
        steps_.restart();
        return 0;
    }
    return steps_.advance(dtUs, [this]() -> std::int64_t {
        if (plc_.mode() == softplc::Mode::Stop)
            return -1;
        plc_.step();
        return plc_.snapshot().stats.lastUs;
    });
}

EmbeddedS7Engine::EmbeddedS7Engine(EmbeddedPlc& plc) : plc_(plc), plcLife_(plc.life()) {}

EmbeddedS7Engine::~EmbeddedS7Engine() {
    if (!plcLife_.expired())
        plc_.plc().setStateListener({});
}

std::int32_t EmbeddedS7Engine::connect() {
    connected_ = true;
    // As our PLC does on its link: every change of state from now on, and
    // the current state right away.
    plc_.plc().setStateListener([this](softplc::Mode m) {
        if (connected_)
            reportState(softplc::linkStateText(m));
    });
    reportState(softplc::linkStateText(plc_.plc().mode()));
    plc_.plc().addEntry(softplc::PanelEntry::Info, QStringLiteral("trainer connected"));
    if (OnConnectionChanged)
        OnConnectionChanged(true);
    return 0;
}

std::int32_t EmbeddedS7Engine::disconnect() {
    if (!connected_)
        return 0;
    connected_ = false;
    if (!plcLife_.expired()) { // the trainer closing may have taken the PLC first
        plc_.plc().setStateListener({});
        plc_.plc().addEntry(softplc::PanelEntry::Info, QStringLiteral("trainer disconnected"));
    }
    if (OnConnectionChanged)
        OnConnectionChanged(false);
    return 0;
}

std::int32_t EmbeddedS7Engine::writeInputByte(int byteIndex, std::uint8_t value) {
    if (!connected_)
        return linkproto::StatusNotConnected;
    plc_.plc().writeInputs(byteIndex, std::span<const std::uint8_t>(&value, 1));
    return 0;
}

std::int32_t EmbeddedS7Engine::writeInputBlock(int first, std::span<const std::uint8_t> data) {
    if (!connected_)
        return linkproto::StatusNotConnected;
    plc_.plc().writeInputs(first, data);
    return 0;
}

std::int32_t EmbeddedS7Engine::readOutputByte(int byteIndex, std::uint8_t& value) {
    if (!connected_)
        return linkproto::StatusNotConnected;
    if (byteIndex == 0) {
        plc_.runTicks();
        plc_.plc().readOutputs(outputs_);
    }
    value = outputs_[std::size_t(byteIndex)];
    return 0;
}

} // namespace workbench
