#include "softplcmodel.h"

#include "source/programfile.h"
#include "source/sources.h"
#include "source/symbols.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <pthread.h>

namespace softplc {

static_assert(InputQueue::Bytes == SoftPlc::LinkBytes);

QString linkStateText(Mode m) {
    switch (m) {
    case Mode::Run:
        return QStringLiteral("RUN");
    case Mode::RunP:
        return QStringLiteral("RUNP");
    case Mode::Stop:
        break;
    }
    return QStringLiteral("STOP");
}

namespace {

bool isFault(StopCause c) {
    return c == StopCause::Assertion || c == StopCause::RuntimeError || c == StopCause::CycleTime;
}

Cpu::Config cpuConfig(const SoftPlc::Options& o) {
    Cpu::Config c;
    c.cycleLimitUs = o.cycleLimitUs;
    c.family = o.cpuFamily;
    return c;
}

} // namespace

SoftPlc::SoftPlc(Clock& clock, Options options, Pacing pacing)
    : clock_(clock), opt_(std::move(options)), pacing_(pacing), cpu_(clock_, cpuConfig(opt_)) {
    opt_.parse.fourAccumulators = opt_.cpuFamily == 400;
    cpu_.setModeCallback([this](Mode from, Mode to) { onMode(from, to); });
    // The CPU's thread sleeps through cycles that would repeat the last one.
    cpu_.setIdleDetection(pacing_ == Pacing::Thread);
    cpu_.setForces(opt_.forces);
    forces_ = opt_.forces;
    snap_.forcing = opt_.forces.active();
    if (cpu_.setClockMemoryByte(opt_.clockMemoryByte))
        clockByte_ = opt_.clockMemoryByte;
    else
        addEntry(PanelEntry::Error, QStringLiteral("clock memory: MB %1 is outside the marker "
                                                   "area (MB 0 to MB %2); no clock memory")
                                        .arg(opt_.clockMemoryByte)
                                        .arg(Cpu::MarkerBytes - 1));
}

SoftPlc::~SoftPlc() {
    stop();
    cpu_.setModeCallback({});
}

void SoftPlc::start() {
    if (pacing_ != Pacing::Thread || thread_.joinable())
        return;
    {
        std::lock_guard l(cmdMutex_);
        quit_ = false;
    }
    thread_ = std::thread([this] { threadMain(); });
}

void SoftPlc::stop() {
    if (!thread_.joinable())
        return;
    {
        std::lock_guard l(cmdMutex_);
        quit_ = true;
    }
    cmdCv_.notify_all();
    thread_.join();
}

void SoftPlc::post(Command c) {
    if (pacing_ == Pacing::Manual) {
        c();
        harvest();
        return;
    }
    {
        std::lock_guard l(cmdMutex_);
        commands_.push_back(std::move(c));
    }
    cmdCv_.notify_all();
}

void SoftPlc::threadMain() {
    using SC = std::chrono::steady_clock;
    ::pthread_setname_np(::pthread_self(), "cpu");
    std::unique_lock lk(cmdMutex_);
    SC::time_point next = SC::now();
    bool wasStopped = true;
    for (;;) {
        // Commands run between two cycles; those queued before a stop are
        // still applied, so nothing the window asked for is lost.
        while (!commands_.empty()) {
            Command c = std::move(commands_.front());
            commands_.pop_front();
            lk.unlock();
            c();
            harvest();
            lk.lock();
        }
        if (quit_)
            break;
        if (cpu_.mode() == Mode::Stop) {
            wasStopped = true;
            cmdCv_.wait(lk, [&] { return quit_ || !commands_.empty(); });
            continue;
        }
        const SC::time_point now = SC::now();
        if (wasStopped) {
            next = now;
            wasStopped = false;
        }
        if (now < next) {
            cmdCv_.wait_until(lk, next, [&] { return quit_ || !commands_.empty(); });
            continue;
        }
        inputsWritten_ = false; // this cycle takes what was written so far
        lk.unlock();
        runCycleNow();
        lk.lock();
        next += std::chrono::microseconds(opt_.minCycleUs);
        // A cycle that changed nothing would be repeated exactly by every
        // further cycle on the same inputs: sleep until the link writes
        // inputs, a command comes (it may write the memory) or the clock
        // memory changes, instead of waking 100 times a second for nothing.
        if (cpu_.lastCycleRepeats()) {
            auto woken = [&] { return quit_ || inputsWritten_ || !commands_.empty(); };
            const std::int64_t edgeUs = cpu_.nextClockMemoryChangeUs();
            resting_ = true;
            if (edgeUs == std::numeric_limits<std::int64_t>::max())
                cmdCv_.wait(lk, woken);
            else
                cmdCv_.wait_until(
                    lk, SC::now() + std::chrono::microseconds(edgeUs - clock_.nowUs()), woken);
            resting_ = false;
        }
        // Behind by more than a cycle (a long cycle, a suspended process, a
        // pause in repeating cycles): start again from now instead of
        // catching up in a burst.
        const SC::time_point after = SC::now();
        if (next < after - std::chrono::microseconds(opt_.minCycleUs))
            next = after;
    }
}

bool SoftPlc::step() {
    if (pacing_ != Pacing::Manual || cpu_.mode() == Mode::Stop)
        return false;
    runCycleNow();
    return cpu_.mode() != Mode::Stop;
}

void SoftPlc::runCycleNow() {
    {
        std::lock_guard l(ioMutex_);
        const InputQueue::Image in = inputQueue_.take();
        std::copy(in.begin(), in.end(), cpu_.inputs().begin());
    }
    cpu_.runCycle();
    {
        std::lock_guard l(ioMutex_);
        std::copy_n(cpu_.outputs().begin(), LinkBytes, snap_.outputs.begin());
        std::copy_n(cpu_.processInputs(), LinkBytes, snap_.inputs.begin());
        snap_.stats = cpu_.cycleStats();
    }
    if (!cpu_.diagnostics().empty())
        harvest();
}

void SoftPlc::onMode(Mode from, Mode to) {
    // Runs on the CPU's thread, inside setMode or a cycle. The outputs are
    // already 0 when the CPU stopped: publish them before the state goes out,
    // so a trainer that reads after the notice sees them.
    {
        std::lock_guard l(ioMutex_);
        // A restart: clicks made while the CPU read no inputs are not
        // replayed; the first cycle reads the signals as they are now.
        if (from == Mode::Stop) {
            InputQueue::Image seen;
            std::copy_n(cpu_.processInputs(), LinkBytes, seen.begin());
            inputQueue_.restart(seen);
        }
        std::copy_n(cpu_.outputs().begin(), LinkBytes, snap_.outputs.begin());
        snap_.mode = to;
        snap_.stopCause = cpu_.stopCause();
        snap_.fault = to == Mode::Stop && isFault(cpu_.stopCause());
    }
    notifyState(to);
}

void SoftPlc::notifyState(Mode m) {
    std::lock_guard l(listenerMutex_);
    if (listener_)
        listener_(m);
}

void SoftPlc::setStateListener(std::function<void(Mode)> listener) {
    std::lock_guard l(listenerMutex_);
    listener_ = std::move(listener);
}

void SoftPlc::harvest() {
    const auto& diags = cpu_.diagnostics();
    // Collected right after the cycle or command that made them: the time
    // of day now is theirs, on the same scale as the link's entries.
    const QDateTime now = QDateTime::currentDateTime();
    {
        std::lock_guard l(entriesMutex_);
        for (const Diagnostic& d : diags) {
            PanelEntry e;
            e.time = now;
            const bool stop = d.cause == StopCause::Sfc46 || isFault(d.cause);
            e.kind = isFault(d.cause) ? PanelEntry::Error
                     : stop || d.cause == StopCause::Requested || d.cause == StopCause::None
                         ? PanelEntry::State
                         : PanelEntry::Info;
            e.text = (stop ? QStringLiteral("STOP: ") : QString()) +
                     QString::fromStdString(d.toString());
            pushEntry(std::move(e));
        }
    }
    const bool any = !diags.empty();
    cpu_.clearDiagnostics();
    {
        std::lock_guard l(ioMutex_);
        snap_.mode = cpu_.mode();
        snap_.stopCause = cpu_.stopCause();
        snap_.fault = snap_.mode == Mode::Stop && isFault(snap_.stopCause);
        snap_.hasProgram = cpu_.hasProgram();
        snap_.stats = cpu_.cycleStats();
    }
    if (any)
        emit changed();
}

namespace {

QString foldedText(int count, const QDateTime& since) {
    return QStringLiteral("trainer connected/disconnected, %L1 %2 since %3")
        .arg(count)
        .arg(count == 1 ? QStringLiteral("time") : QStringLiteral("times"))
        .arg(since.toString(QStringLiteral("HH:mm:ss")));
}

} // namespace

void SoftPlc::pushEntry(PanelEntry e) {
    const bool link = e.kind == PanelEntry::Link;
    entries_.push_front(std::move(e));
    // A run of link events: the two newest stay, the third joins the count
    // line behind it (made from the third when there is none yet).
    if (link && entries_.size() >= 3 && entries_[1].kind == PanelEntry::Link &&
        entries_[2].kind == PanelEntry::Link && entries_[2].folded == 0) {
        if (entries_.size() >= 4 && entries_[3].folded > 0) {
            PanelEntry& line = entries_[3];
            line.text = foldedText(++line.folded, line.time);
            entries_.erase(entries_.begin() + 2);
        } else {
            PanelEntry& third = entries_[2];
            third.folded = 1;
            third.text = foldedText(1, third.time);
        }
    }
    // The buffer is full: the oldest link entry goes first, so stop reasons
    // and errors stay however often trainers come and go.
    while (int(entries_.size()) > std::max(1, opt_.entriesKept)) {
        auto oldestLink = std::find_if(entries_.rbegin(), entries_.rend(), [](const PanelEntry& x) {
            return x.kind == PanelEntry::Link;
        });
        if (oldestLink == entries_.rend())
            entries_.pop_back();
        else
            entries_.erase(std::next(oldestLink).base());
    }
}

void SoftPlc::addEntry(PanelEntry::Kind kind, const QString& text) {
    {
        std::lock_guard l(entriesMutex_);
        pushEntry({QDateTime::currentDateTime(), kind, text});
    }
    emit changed();
}

void SoftPlc::addRefused(const Prepared& p) {
    if (p.problems.isEmpty()) {
        addEntry(PanelEntry::Error, p.error);
        return;
    }
    {
        std::lock_guard l(entriesMutex_);
        const QDateTime now = QDateTime::currentDateTime();
        // Newest first: the last error goes in first, the summary last.
        for (auto it = p.problems.crbegin(); it != p.problems.crend(); ++it) {
            PanelEntry e = *it;
            e.time = now;
            pushEntry(std::move(e));
        }
    }
    emit changed();
}

QList<PanelEntry> SoftPlc::entries() const {
    std::lock_guard l(entriesMutex_);
    return QList<PanelEntry>(entries_.begin(), entries_.end());
}

SoftPlc::Snapshot SoftPlc::snapshot() const {
    std::lock_guard l(ioMutex_);
    return snap_;
}

void SoftPlc::readOutputs(LinkImage& out) const {
    std::lock_guard l(ioMutex_);
    out = snap_.outputs;
}

void SoftPlc::writeInputs(int first, std::span<const std::uint8_t> bytes) {
    {
        std::lock_guard l(ioMutex_);
        inputQueue_.write(first, bytes);
    }
    bool resting = false;
    {
        std::lock_guard l(cmdMutex_);
        inputsWritten_ = true;
        resting = resting_;
    }
    // While the thread waits for the next cycle anyway, it need not wake.
    if (resting)
        cmdCv_.notify_all();
}

void SoftPlc::setSwitch(KeySwitch position) {
    switch_ = position == KeySwitch::MRes ? KeySwitch::Stop : position;
    switch (position) {
    case KeySwitch::RunP:
    case KeySwitch::Run:
        post([this, m = position == KeySwitch::Run ? Mode::Run : Mode::RunP] {
            const Mode before = cpu_.mode();
            std::string why;
            if (!cpu_.setMode(m, &why)) {
                addEntry(
                    PanelEntry::Error,
                    QStringLiteral("%1 refused: %2").arg(modeName(m), QString::fromStdString(why)));
                return;
            }
            if (before != Mode::Stop && before != m)
                addEntry(PanelEntry::State, QStringLiteral("mode %1").arg(modeName(m)));
        });
        break;
    case KeySwitch::Stop:
        post([this] { cpu_.setMode(Mode::Stop); });
        break;
    case KeySwitch::MRes:
        post([this] {
            cpu_.setMode(Mode::Stop);
            cpu_.memoryReset();
            // The input bytes the trainer wrote stand for the signals at
            // the input modules: a memory reset clears the image, not them,
            // and the next cycle reads them again.
            {
                std::lock_guard l(ioMutex_);
                snap_.inputs.fill(0);
                snap_.outputs.fill(0);
            }
            // The trainer hears STOP again: its lamps are right whatever
            // it believed before.
            notifyState(Mode::Stop);
        });
        break;
    }
}

QString SoftPlc::programName(const QStringList& paths) {
    QStringList names;
    for (const QString& p : paths)
        names << QFileInfo(p).fileName();
    return names.join(QStringLiteral(", "));
}

SoftPlc::Prepared SoftPlc::prepare(const QStringList& paths, const ParseOptions& parse,
                                   std::int64_t maxFileBytes,
                                   const std::vector<std::string>& symbolFiles) {
    Prepared out;
    std::vector<std::string> given, files;
    for (const QString& p : paths)
        given.push_back(QFile::encodeName(p).toStdString());
    std::vector<SourceFile> sources;
    std::string why;
    if (!programSourceFiles(given, files, why) ||
        !readSourceFiles(files, maxFileBytes, sources, why)) {
        out.error = QString::fromLocal8Bit(why.c_str());
        return out;
    }
    for (SourceFile& s : sources) {
        out.files << QFile::decodeName(s.name.c_str());
        s.name = QFileInfo(out.files.back()).fileName().toStdString();
    }
    const QString name = programName(paths);
    // The --symbols files and the table beside the program; a bad one is
    // refused like a parse error.
    SymbolTable symbols;
    if (auto e = loadProgramSymbols(files, symbolFiles, symbols)) {
        out.error = QStringLiteral("not loaded: %1").arg(QString::fromStdString(e->toString()));
        return out;
    }
    ParseOptions po = parse;
    po.symbols = &symbols;
    ParseResult r = parseSources(sources, po);
    if (auto* e = std::get_if<ParseError>(&r)) {
        // Errors name a source as the parse was given it: its file name.
        auto located = [&out, &sources](const ParseError& one, const QString& text) {
            PanelEntry entry{QDateTime(), PanelEntry::Error, text};
            for (std::size_t k = 0; k < sources.size(); ++k)
                if (sources[k].name == one.file && k < std::size_t(out.files.size()))
                    entry.file = out.files[qsizetype(k)];
            entry.line = one.line;
            entry.column = one.column;
            return entry;
        };
        const std::vector<ParseError> all = e->list();
        if (all.size() == 1) {
            out.error = QStringLiteral("not loaded: %1").arg(QString::fromStdString(e->toString()));
            out.problems << located(*e, out.error);
            return out;
        }
        out.error = QStringLiteral("not loaded: %1 errors, the first: %2")
                        .arg(all.size())
                        .arg(QString::fromStdString(all.front().toString()));
        out.problems << located(all.front(), out.error);
        for (std::size_t k = 0; k < all.size() && k < std::size_t(MaxShownErrors); ++k)
            out.problems << located(all[k], QStringLiteral("  ") +
                                                QString::fromStdString(all[k].toString()));
        if (all.size() > std::size_t(MaxShownErrors))
            out.problems << PanelEntry{QDateTime(), PanelEntry::Error,
                                       QStringLiteral("  and %1 more (trenvik_softplc --headless "
                                                      "lists them all)")
                                           .arg(all.size() - std::size_t(MaxShownErrors))};
        return out;
    }
    // An empty file (or comments only) would silently replace the program.
    if (!hasInstructions(std::get<Program>(r))) {
        out.error = QStringLiteral("not loaded: %1: no instructions").arg(name);
        return out;
    }
    out.program = std::make_shared<Program>(std::get<Program>(std::move(r)));
    return out;
}

void SoftPlc::install(std::shared_ptr<Program> program, const QStringList& paths,
                      const QStringList& files) {
    const QString name = programName(paths);
    const QString path = paths.value(0);
    const QStringList sources = files.isEmpty() ? paths : files;
    post([this, program, path, name, sources] {
        std::string why;
        auto outline = std::make_shared<Program>();
        outline->fileName = program->fileName;
        outline->mnemonics = program->mnemonics;
        outline->dataBlocks = program->dataBlocks;
        outline->sources = program->sources;
        outline->givenNumbers = program->givenNumbers;
        const std::vector<std::string> given = program->givenNumbers;
        if (!cpu_.load(std::move(*program), &why)) {
            addEntry(PanelEntry::Error,
                     QStringLiteral("%1 not loaded: %2").arg(name, QString::fromStdString(why)));
            return;
        }
        {
            std::lock_guard l(ioMutex_);
            snap_.programFile = path;
            snap_.programFiles = sources;
            snap_.hasProgram = true;
            outline_ = std::move(outline);
        }
        addEntry(PanelEntry::Info, QStringLiteral("program %1 loaded").arg(name));
        // Blocks named by symbols the table does not define: their numbers.
        if (!given.empty()) {
            QStringList numbers;
            for (const std::string& g : given)
                numbers << QString::fromStdString(g);
            addEntry(PanelEntry::Info,
                     QStringLiteral("numbers given: %1").arg(numbers.join(QStringLiteral(", "))));
        }
    });
}

bool SoftPlc::loadFiles(const QStringList& paths) {
    chosen_ = paths;
    Prepared p = prepare(paths, opt_.parse, opt_.maxFileBytes, opt_.symbolFiles);
    if (!p.program) {
        addRefused(p);
        return false;
    }
    install(std::move(p.program), paths, p.files);
    return true;
}

bool SoftPlc::setClockMemoryByte(int n) {
    if (n < -1 || n >= Cpu::MarkerBytes) {
        addEntry(PanelEntry::Error,
                 QStringLiteral("clock memory: MB %1 is outside the marker area (MB 0 to MB %2)")
                     .arg(n)
                     .arg(Cpu::MarkerBytes - 1));
        return false;
    }
    if (n == clockByte_)
        return true;
    clockByte_ = n;
    post([this, n] {
        cpu_.setClockMemoryByte(n);
        addEntry(PanelEntry::Info, n < 0 ? QStringLiteral("clock memory off")
                                         : QStringLiteral("clock memory in MB %1").arg(n));
    });
    return true;
}

void SoftPlc::setCpuFamily(int family) {
    if ((family != 300 && family != 400) || family == opt_.cpuFamily)
        return;
    opt_.cpuFamily = family;
    opt_.parse.fourAccumulators = family == 400;
    post([this, family] {
        cpu_.setFamily(family);
        addEntry(PanelEntry::Info, family == 400
                                       ? QStringLiteral("CPU family S7-400: four accumulators")
                                       : QStringLiteral("CPU family S7-300: two accumulators"));
    });
}

void SoftPlc::setForces(const Forces& f) {
    post([this, f] {
        cpu_.setForces(f);
        {
            std::lock_guard l(ioMutex_);
            snap_.forcing = f.active();
            forces_ = f;
        }
        addEntry(PanelEntry::State, f.active() ? QStringLiteral("force job active (FRCE)")
                                               : QStringLiteral("forcing ended"));
    });
}

Forces SoftPlc::forces() const {
    std::lock_guard l(ioMutex_);
    return forces_;
}

void SoftPlc::withCpu(std::function<void(Cpu&)> f) {
    post([this, f = std::move(f)] { f(cpu_); });
}

std::shared_ptr<const Program> SoftPlc::programOutline() const {
    std::lock_guard l(ioMutex_);
    return outline_;
}

bool SoftPlc::reload() {
    if (chosen_.isEmpty()) {
        addEntry(PanelEntry::Error, QStringLiteral("no program file chosen yet"));
        return false;
    }
    return loadFiles(chosen_);
}

void SoftPlc::setMonitoring(bool on, std::uint32_t triggerLine) {
    cpu_.monitor().setTrigger(triggerLine);
    cpu_.monitor().setEnabled(on);
    if (on)
        post([] {}); // a command ends a rest; the cycle after it is monitored
}

void SoftPlc::setMonitoredLines(std::uint32_t first, std::uint32_t last) {
    cpu_.monitor().setLines(first, last);
    if (cpu_.monitor().enabled())
        post([] {});
}

bool SoftPlc::resting() const {
    std::lock_guard l(cmdMutex_);
    return resting_;
}

} // namespace softplc
