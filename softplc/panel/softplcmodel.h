#pragma once
// The simulated PLC behind the panel: a Cpu, the thread that paces its
// cycles, the process image the link exchanges, and the diagnostic buffer
// the panel shows. No widgets.
//
//   softplc::SteadyClock clock;
//   softplc::SoftPlc plc(clock, {});          // Pacing::Thread
//   plc.loadFile("examples/blink_echo.awl");
//   plc.setSwitch(softplc::KeySwitch::Run);   // applied at the next cycle boundary
//   plc.start();                              // the CPU thread begins
//
// Threads: the window calls the commands (setSwitch, memoryReset, loadFile,
// reload); they are queued and the CPU thread applies them between two
// cycles, so the window never waits for a cycle. The link calls readOutputs
// and writeInputs from its own thread; both only copy bytes under a lock.
// Inputs written by the link land in the input image at the next cycle
// start; a bit that rose and fell (or fell and rose) before that start gets
// a cycle of its own for each change (inputqueue.h). Output reads answer
// from the output image of the last completed cycle (all 0 in STOP).
//
// Pacing::Manual is for tests: no thread; a command is applied at once and
// step() runs one cycle on the caller's thread.

#include "cpu/cpu.h"
#include "inputqueue.h"
#include "program/program.h"
#include "source/parser.h"
#include "source/programfile.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace softplc {

// The CPU's mode selector.
enum class KeySwitch : std::uint8_t { RunP, Run, Stop, MRes };

// "STOP", "RUN", "RUNP": the state texts of the link.
QString linkStateText(Mode m);

struct PanelEntry {
    // Link: a trainer connected, left or was refused. Link entries never
    // push other entries out of the buffer, and a run of them keeps its two
    // newest as they are and counts the older ones on one line.
    enum Kind : std::uint8_t { Info, State, Error, Link };
    QDateTime time;
    Kind kind = Info;
    QString text;
    int folded = 0; // link events counted on this line (0: a single event)
    // An error of a program's source: the file (its path) and the line and
    // column there; none when `file` is empty.
    QString file = {};
    int line = 0;
    int column = 0;
};

class SoftPlc : public QObject {
    Q_OBJECT

public:
    static constexpr int LinkBytes = 16;
    using LinkImage = std::array<std::uint8_t, LinkBytes>;
    enum class Pacing { Thread, Manual };

    struct Options {
        std::int64_t minCycleUs = 10'000;    // time between cycle starts
        std::int64_t cycleLimitUs = 150'000; // cycle-time monitoring
        ParseOptions parse;
        // --symbols files; loadFile adds the symbol file beside the program.
        std::vector<std::string> symbolFiles;
        std::int64_t maxFileBytes = MaxProgramFileBytes; // larger files are refused unread
        int entriesKept = 200;
        int clockMemoryByte = -1; // marker byte of the clock memory, -1 none
        int cpuFamily = 300;      // 300 or 400 (four accumulators)
        Forces forces;            // force jobs from the start
    };

    // What the panel shows; copied under the lock.
    struct Snapshot {
        Mode mode = Mode::Stop;
        StopCause stopCause = StopCause::None;
        bool fault = false; // SF: stopped by an error
        bool hasProgram = false;
        QString programFile;      // path of the program loaded last (its first file or folder)
        QStringList programFiles; // every source file of it, a folder's files one by one
        CycleStats stats;
        LinkImage inputs{};   // EB 0..15 as the last cycle took them
        LinkImage outputs{};  // AB 0..15 as the last cycle published them
        bool forcing = false; // FRCE: a force job is active
    };

    SoftPlc(Clock& clock, Options options, Pacing pacing = Pacing::Thread);
    ~SoftPlc() override;
    SoftPlc(const SoftPlc&) = delete;
    SoftPlc& operator=(const SoftPlc&) = delete;

    // Starts the CPU thread (Pacing::Thread). Idempotent.
    void start();
    // Stops the CPU thread after the cycle in progress.
    void stop();

    // The selector: RUN-P and RUN ask for that mode (a warm restart from
    // STOP), STOP stops, MRES goes through STOP, resets the memory and
    // springs back to STOP.
    void setSwitch(KeySwitch position);
    KeySwitch switchPosition() const { return switch_; }

    // Reads and parses the file now; a program that parses is handed to the
    // CPU at the next cycle boundary (refused in RUN). A file that cannot be
    // read or parsed leaves the loaded program as it is and adds an error
    // entry with file:line:column. Quoted operands are looked up in the
    // --symbols files and the symbol file beside the program (symbols.h).
    // Returns whether the file parsed.
    bool loadFile(const QString& path) { return loadFiles({path}); }
    // A program of several sources: files, or folders of them (sources.h).
    bool loadFiles(const QStringList& paths);
    // Loads the files chosen last again; false when there are none.
    bool reload();
    QString chosenFile() const { return chosen_.value(0); }
    QStringList chosenFiles() const { return chosen_; }
    void setChosenFile(const QString& path) { chosen_ = QStringList{path}; }
    void setChosenFiles(const QStringList& paths) { chosen_ = paths; }

    // The CPU property "clock memory": marker byte n (0..2047) or -1 for
    // none; applied at the next cycle boundary. False (and an error entry)
    // for a byte outside the markers.
    bool setClockMemoryByte(int n);

    // Joins a symbol table to the --symbols files, for the loads from now
    // on and the windows' symbol columns (window thread).
    void addSymbolFile(const std::string& path) { opt_.symbolFiles.push_back(path); }

    // The force jobs (force.h), from the next cycle on; an empty set takes
    // every force back. They survive STOP, restarts, reloads and MRES.
    void setForces(const Forces& f);
    // The force jobs in effect (any thread).
    Forces forces() const;
    int clockMemoryByte() const { return clockByte_; }

    // The CPU property "CPU family": 300 (two accumulators) or 400 (four),
    // applied at the next cycle boundary; programs loaded from then on may
    // use ENT and LEAVE on a 400.
    void setCpuFamily(int family);
    int cpuFamily() const { return opt_.cpuFamily; }

    // Runs `f` on the CPU's thread between two cycles (Manual pacing: at
    // once): how the variable table reads and modifies without waiting.
    void withCpu(std::function<void(Cpu&)> f);
    // The loaded program's data blocks, mnemonics and file name, without
    // its code (null before the first load); replaced at every load.
    std::shared_ptr<const Program> programOutline() const;

    // loadFile in two halves, for loading on another thread: prepare()
    // reads and parses (any thread, touches no SoftPlc); install() hands a
    // parsed program to the CPU at the next cycle boundary (window thread).
    struct Prepared {
        std::shared_ptr<Program> program; // null when the file was refused
        QString error;                    // the diagnostic entry's text then
        QStringList files;                // the source files read
        // A program with errors: the entries that tell them, the first
        // (`error`, where the first error is) on top, then one per error in
        // source order (at most MaxShownErrors, then how many more).
        QList<PanelEntry> problems;
    };
    static constexpr int MaxShownErrors = 25;
    // Adds the entries of a program that was refused.
    void addRefused(const Prepared& p);
    // symbolFiles: the --symbols files; a table beside the program joins them.
    // Several paths (or a folder) make a program of several sources.
    static Prepared prepare(const QStringList& paths, const ParseOptions& parse,
                            std::int64_t maxFileBytes, const std::vector<std::string>& symbolFiles);
    static Prepared prepare(const QString& path, const ParseOptions& parse,
                            std::int64_t maxFileBytes,
                            const std::vector<std::string>& symbolFiles) {
        return prepare(QStringList{path}, parse, maxFileBytes, symbolFiles);
    }
    void install(std::shared_ptr<Program> program, const QStringList& paths,
                 const QStringList& files = {});
    void install(std::shared_ptr<Program> program, const QString& path) {
        install(std::move(program), QStringList{path});
    }
    // How the panel names a program given as these paths.
    static QString programName(const QStringList& paths);

    // Manual pacing (commands are applied at once): runs one cycle if the
    // CPU is not in STOP. Returns false when it ran none or the cycle ended
    // in STOP.
    bool step();

    Snapshot snapshot() const;
    // The diagnostic buffer, newest first.
    QList<PanelEntry> entries() const;
    // Adds an entry from any thread (the link reports its trainers here).
    void addEntry(PanelEntry::Kind kind, const QString& text);

    // The link's access, from any thread.
    void readOutputs(LinkImage& out) const;
    void writeInputs(int first, std::span<const std::uint8_t> bytes);

    // Called on the CPU's thread after every change of the operating state
    // and after a memory reset, with the new mode. Replacing it waits for a
    // call in progress.
    void setStateListener(std::function<void(Mode)> listener);

    Mode mode() const { return snapshot().mode; }
    // Program status (monitor.h): any thread; the CPU publishes its cycles
    // there without waiting for the reader.
    Monitor& monitor() { return cpu_.monitor(); }
    // Program status on (with a trigger line, 0 none) or off. Switching it
    // on also wakes a resting CPU for one cycle, so there is a cycle to show.
    void setMonitoring(bool on, std::uint32_t triggerLine);
    // Records only the statements on lines first..last (0, 0: all) from the
    // next cycle on; a resting CPU runs one so the new lines get their status.
    void setMonitoredLines(std::uint32_t first, std::uint32_t last);
    // The CPU's thread sleeps through repeating cycles (see threadMain).
    bool resting() const;
    const Options& options() const { return opt_; }

signals:
    // The mode or the diagnostic buffer changed (emitted on any thread).
    void changed();

private:
    using Command = std::function<void()>;
    void post(Command c);
    void runCycleNow();
    void harvest(); // CPU diagnostics -> entries, snapshot update
    void onMode(Mode from, Mode to);
    void notifyState(Mode m);
    void threadMain();
    void pushEntry(PanelEntry e); // entriesMutex_ held

    Clock& clock_;
    Options opt_;
    Pacing pacing_;
    Cpu cpu_;
    KeySwitch switch_ = KeySwitch::Stop;
    QStringList chosen_; // window thread only
    int clockByte_ = -1; // likewise

    mutable std::mutex ioMutex_; // image and snapshot
    InputQueue inputQueue_;      // the signals the link wrote, one image per cycle
    Snapshot snap_;
    Forces forces_;                          // as the CPU has them
    std::shared_ptr<const Program> outline_; // the loaded program without code

    mutable std::mutex entriesMutex_;
    std::deque<PanelEntry> entries_; // newest first

    std::mutex listenerMutex_;
    std::function<void(Mode)> listener_;

    mutable std::mutex cmdMutex_;
    std::condition_variable cmdCv_;
    std::deque<Command> commands_;
    bool quit_ = false;
    bool inputsWritten_ = false; // by the link since the last cycle started
    bool resting_ = false;       // the thread sleeps through repeating cycles
    std::thread thread_;
};

} // namespace softplc
