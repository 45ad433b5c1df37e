#pragma once
// The program editor's host in the simulated PLC: downloads go through the
// panel's loader with the mnemonic set the panel would choose, the monitor
// is the CPU's, the symbol tables are the --symbols files and the one
// beside the program.

#include "editorhost.h"

namespace softplc {

class SoftPlc;
class TfrmSoftPlc;

class SoftPlcEditorHost : public editor::EditorHost {
public:
    SoftPlcEditorHost(SoftPlc& plc, TfrmSoftPlc& panel) : plc_(plc), panel_(panel) {}

    ParseOptions parseOptionsFor(const QString& path) const override;
    std::vector<std::string> symbolFilesFor(const QString& path) const override;
    Mode mode() const override;
    void switchToRunP() override;
    void download(const QString& path, std::function<void(bool, const QString&)> done) override;
    QString loadedFile() const override;
    Monitor& monitor() override;
    void setMonitoring(bool on) override;
    void setMonitoredLines(std::uint32_t first, std::uint32_t last) override;
    QList<editor::TrainerTemplate> trainers() const override;

private:
    SoftPlc& plc_;
    TfrmSoftPlc& panel_;
};

} // namespace softplc
