#pragma once
// Fixtures for the simulated PLC's tests: program files in a temporary
// folder, and a SoftPlc paced by hand on a simulated clock.

#include "softplcmodel.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace plcrig {

// Swaps EB 0..7 onto AB 8..15 and EB 8..15 onto AB 0..7.
inline const char* const Echo =
    "L ED 0\nT AD 8\nL ED 4\nT AD 12\nL ED 8\nT AD 0\nL ED 12\nT AD 4\n";
// AB 0 = 42 / 7: two programs told apart by their output.
inline const char* const FortyTwo = "L 42\nT AB 0\n";
inline const char* const Seven = "L 7\nT AB 0\n";
// Counts cycles in the retentive MB 0 and shows the count on AB 0.
inline const char* const Counter = "L MB 0\n+ 1\nT MB 0\nT AB 0\n";
// Never ends its cycle.
inline const char* const Runaway = "x: SPA x\n";
// Line 2, column 3: no such operand.
inline const char* const Broken = "L ED 0\nT AX 8\n";

class Files {
public:
    QString write(const QString& name, const QByteArray& text) {
        const QString path = dir_.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text);
        return path;
    }
    QString path(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

// A SoftPlc on a simulated clock, paced by step(); the states it would tell
// a trainer are collected in `heard`.
struct ManualPlc {
    explicit ManualPlc(softplc::SoftPlc::Options o = {}) {
        plc = std::make_unique<softplc::SoftPlc>(clock, o, softplc::SoftPlc::Pacing::Manual);
        plc->setStateListener([this](softplc::Mode m) { heard << softplc::linkStateText(m); });
    }
    // Advances the clock by a cycle and runs it.
    bool step(int n = 1) {
        bool ran = false;
        for (int i = 0; i < n; ++i) {
            clock.advance(10'000);
            ran = plc->step();
        }
        return ran;
    }
    std::uint8_t out(int byte) const {
        softplc::SoftPlc::LinkImage img;
        plc->readOutputs(img);
        return img[std::size_t(byte)];
    }
    QString newestEntry() const {
        const auto e = plc->entries();
        return e.isEmpty() ? QString() : e.first().text;
    }
    QStringList entryTexts() const {
        QStringList out;
        for (const auto& e : plc->entries())
            out << e.text;
        return out;
    }

    softplc::SimulatedClock clock;
    std::unique_ptr<softplc::SoftPlc> plc;
    QStringList heard;
};

} // namespace plcrig
