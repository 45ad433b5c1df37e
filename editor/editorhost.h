#pragma once
// What the program editor needs from the program that hosts it: the CPU to
// download to and to watch, the parse options and symbol tables the loader
// uses, and the trainers' I/O lists for new programs. The standalone PLC
// panel and a trainer's workbench each implement it once; the editor knows
// nothing else of them.

#include "cpu/cpu.h"
#include "cpu/monitor.h"
#include "source/parser.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

namespace editor {

// A trainer a new program can be written for.
struct TrainerTemplate {
    QString title;  // "Basic trainer (trenvik_app1)"
    QString ioList; // path of its I/O list (.io)
};

class EditorHost {
public:
    virtual ~EditorHost() = default;

    // The options the loader would parse this file with (its mnemonic set,
    // the CPU family, self-check instructions).
    virtual softplc::ParseOptions parseOptionsFor(const QString& path) const = 0;
    // The symbol tables the loader would use for this file (the given ones
    // and the one beside the file).
    virtual std::vector<std::string> symbolFilesFor(const QString& path) const = 0;

    // The CPU's operating state; a program can be loaded in STOP and RUN-P.
    virtual softplc::Mode mode() const = 0;
    // Turns the key to RUN-P.
    virtual void switchToRunP() = 0;
    // Loads the file into the CPU as the panel's Open/Reload do; `done` runs
    // on the window thread with whether the program was taken and, if not,
    // why (the diagnostic buffer's entry).
    virtual void download(const QString& path,
                          std::function<void(bool loaded, const QString& why)> done) = 0;
    // The program file the CPU runs (empty: none).
    virtual QString loadedFile() const = 0;

    // Program status: the CPU's monitor, and switching it on for lines.
    virtual softplc::Monitor& monitor() = 0;
    virtual void setMonitoring(bool on) = 0;
    virtual void setMonitoredLines(std::uint32_t first, std::uint32_t last) = 0;

    // The trainers a new program can start from.
    virtual QList<TrainerTemplate> trainers() const = 0;
};

} // namespace editor
