#pragma once
// The I/O trace and the instructor faults in a running trainer: sits in the
// scan cycle as its tap and in front of the PLC link, records every tick,
// streams the run to a VCD file (--trace=FILE.vcd), loads a fault file
// (--faults=FILE), and opens the timing diagram (Ctrl+T, or the PLC panel's
// context menu) and the fault window (Ctrl+Shift+F).

#include "faults.h"
#include "faultwindow.h"
#include "frmmain.h"
#include "iosymbols.h"
#include "panels.h"
#include "timingdiagram.h"
#include "tracebuffer.h"
#include "vcdwriter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace trace {

// The options a trainer takes on its command line.
struct TraceOptions {
    QString traceFile;  // --trace=FILE.vcd
    QString faultsFile; // --faults=FILE
    static TraceOptions parse(const QStringList& arguments);
};

class TraceTools : public QObject, public ScanTapOps, public PlcLinkOps {
    Q_OBJECT
public:
    explicit TraceTools(TfrmMain* frame, QObject* parent = nullptr);
    ~TraceTools() override;

    // Puts itself between the windows' link and the frame and becomes the
    // scan cycle's tap; call before TfrmMain::Attach.
    void Install(TrainerWindows& w);
    // Applies the command line: loads the fault file (errors go to a box
    // and stderr, and no fault is set) and starts recording.
    void ApplyOptions(const TraceOptions& o);

    // ScanTapOps
    void BeforePlant() override;
    void AfterPlant() override;
    // PlcLinkOps: the real link with the input faults in front of it.
    void OpenLink() override;
    void CloseLink() override;
    void ReadOutputs() override;
    void WriteInputs() override;
    bool PlcStateKnown() const override;

    // Recording a whole run: the file is written from now (the images at
    // the start, then every tick), flushed at least once a second, and
    // completed by FinishRecording (called on exit, SIGTERM and SIGINT
    // included). A FIFO is opened without waiting for a reader (none: an
    // error); a failed write is said once in an error box and on stderr,
    // and recording stops.
    bool StartRecording(const QString& path, QString* error);
    void FinishRecording();

    bool LoadFaults(const QString& path);
    void SetSymbols(const IoSymbols& s) { m_symbols = s; }
    // Milliseconds since the start; tests put a clock of their own here.
    void SetClock(std::function<std::int64_t()> clock) { m_clock = std::move(clock); }
    std::int64_t Now() const { return m_clock(); }

    TraceBuffer& Buffer() { return m_buffer; }
    FaultSet& Faults() { return m_faults; }
    const IoSymbols& Symbols() const { return m_symbols; }

    TimingDiagram* ShowDiagram();
    FaultWindow* ShowFaultWindow();
    TimingDiagram* Diagram() const { return m_diagram; }

    // The I/O list of the running program (ProgramBaseName + ".io" from the
    // folders the I/O list window looks in); empty when there is none.
    static IoSymbols LoadProgramSymbols();
    static QString ProgramSymbolsPath();
    // The first of `others` that is the file at `path` (through links and
    // other spellings of the path); empty when none is or `path` does not
    // exist.
    static QString SameFile(const QString& path, const QStringList& others);
    // A write of the recording failed (said once; recording stopped).
    bool RecordingFailed() const { return m_writeFailed; }
    bool Recording() const { return bool(m_vcd); }

signals:
    void Recorded();

private:
    void checkWritten();

    TfrmMain* m_frame;
    PlcLinkOps* m_inner = nullptr;
    TraceBuffer m_buffer;
    FaultSet m_faults;
    IoSymbols m_symbols;
    QElapsedTimer m_started;
    std::function<std::int64_t()> m_clock;
    Image m_asRead{};
    std::int64_t m_tickTime = 0;
    std::unique_ptr<QFile> m_file;
    std::unique_ptr<VcdWriter> m_vcd;
    std::int64_t m_lastFlush = 0;
    bool m_writeFailed = false;
    QString m_tracePath;
    QPointer<TimingDiagram> m_diagram;
    QPointer<FaultWindow> m_faultWindow;
};

// SIGTERM and SIGINT run `onSignal` on the window thread (through a socket
// pair and a notifier), then quit the application.
void QuitOnSignals(QObject* owner, std::function<void()> onSignal);

} // namespace trace
