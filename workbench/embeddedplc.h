#pragma once
// The simulated PLC inside the trainer's process: the CPU model of
// trenvik_softplc without its thread, on a simulated clock that the scan
// tick advances. EmbeddedS7Engine puts it behind the link window's control,
// so the connect button, the state events and the link's texts are those of
// the external PLC.
//
//   workbench::EmbeddedPlc plc(options);
//   link.S7ProSim1->setEngine(std::make_unique<workbench::EmbeddedS7Engine>(plc));
//
// The scan tick reads the outputs byte 0 first: that read runs the PLC's
// cycles for one tick (25 ms of simulated time, at the cycle time of
// Options::minCycleUs) before answering, so the plant always reads outputs
// computed on the inputs written up to that tick. Nothing runs between
// ticks; inputs written between them wait in the CPU's input queue for the
// next tick's first cycle. A runaway program costs at most one monitoring
// time of nominal instruction time per tick (cpu/lockstep.h) before the
// cycle-time monitoring stops the CPU.

#include "cpu/lockstep.h"
#include "s7prosim.h"
#include "softplcmodel.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace workbench {

class EmbeddedPlc {
public:
    static constexpr std::int64_t TickUs = 25'000;

    explicit EmbeddedPlc(softplc::SoftPlc::Options options);

    softplc::SoftPlc& plc() { return plc_; }
    softplc::SimulatedClock& clock() { return clock_; }
    softplc::LockStep& steps() { return steps_; }

    // Runs the cycles due in the next dt of simulated time; returns how many.
    int runTicks(std::int64_t dtUs = TickUs);

    // Expires when this PLC is gone: the link's engine may outlive it when
    // the trainer closes.
    std::weak_ptr<const bool> life() const { return life_; }

private:
    std::shared_ptr<const bool> life_ = std::make_shared<const bool>(true);
    softplc::SimulatedClock clock_;
    softplc::SoftPlc plc_;
    softplc::LockStep steps_;
};

class EmbeddedS7Engine : public S7Engine {
public:
    explicit EmbeddedS7Engine(EmbeddedPlc& plc);
    ~EmbeddedS7Engine() override;

    QString name() const override { return QStringLiteral("Trenvik embedded PLC"); }
    bool connected() const override { return connected_; }
    std::int32_t connect() override;
    std::int32_t disconnect() override;
    std::int32_t writeInputByte(int byteIndex, std::uint8_t value) override;
    // Byte 0 starts the scan tick's read: the tick's cycles run first.
    std::int32_t readOutputByte(int byteIndex, std::uint8_t& value) override;
    std::int32_t writeInputBlock(int first, std::span<const std::uint8_t> data) override;

    // Called after connecting and disconnecting (the panel's link line).
    std::function<void(bool connected)> OnConnectionChanged;

private:
    EmbeddedPlc& plc_;
    std::weak_ptr<const bool> plcLife_;
    bool connected_ = false;
    softplc::SoftPlc::LinkImage outputs_{};
};

} // namespace workbench
