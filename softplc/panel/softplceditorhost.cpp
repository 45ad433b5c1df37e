#include "softplceditorhost.h"

#include "panelsettings.h"
#include "softplcmodel.h"
#include "softplcpanel.h"
#include "source/symbols.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace softplc {

ParseOptions SoftPlcEditorHost::parseOptionsFor(const QString& path) const {
    ParseOptions o = plc_.options().parse;
    o.mnemonics = path.isEmpty() ? panel_.ChosenMnemonics()
                                 : storedMnemonics(path).value_or(panel_.ChosenMnemonics());
    o.fourAccumulators = plc_.cpuFamily() == 400;
    return o;
}

std::vector<std::string> SoftPlcEditorHost::symbolFilesFor(const QString& path) const {
    std::vector<std::string> files = plc_.options().symbolFiles;
    const std::string beside = findSymbolFileBeside(QFile::encodeName(path).toStdString());
    if (!beside.empty() && std::find(files.begin(), files.end(), beside) == files.end())
        files.push_back(beside);
    return files;
}

Mode SoftPlcEditorHost::mode() const {
    return plc_.snapshot().mode;
}

void SoftPlcEditorHost::switchToRunP() {
    panel_.TurnSwitch(KeySwitch::RunP);
}

void SoftPlcEditorHost::download(const QString& path,
                                 std::function<void(bool, const QString&)> done) {
    SoftPlc& plc = plc_;
    panel_.LoadProgram(path, [&plc, done = std::move(done)](bool loaded) {
        const auto entries = plc.entries();
        done(loaded, loaded || entries.isEmpty() ? QString() : entries.first().text);
    });
}

QString SoftPlcEditorHost::loadedFile() const {
    const SoftPlc::Snapshot s = plc_.snapshot();
    return s.hasProgram ? s.programFile : QString();
}

Monitor& SoftPlcEditorHost::monitor() {
    return plc_.monitor();
}

void SoftPlcEditorHost::setMonitoring(bool on) {
    plc_.setMonitoring(on, 0);
}

void SoftPlcEditorHost::setMonitoredLines(std::uint32_t first, std::uint32_t last) {
    plc_.setMonitoredLines(first, last);
}

QList<editor::TrainerTemplate> SoftPlcEditorHost::trainers() const {
    // The I/O lists beside the program (the build) or in the installed data folder.
    const QString bin = QCoreApplication::applicationDirPath();
    const QStringList folders{bin, QDir(bin).filePath(QStringLiteral("../share/trenvik")),
                              QStringLiteral("/usr/share/trenvik")};
    const std::pair<const char*, const char*> known[] = {
        {"trenvik_app1.io", "Basic trainer (trenvik_app1)"},
        {"trenvik_app2.io", "Mixing and spraying line (trenvik_app2)"}};
    QList<editor::TrainerTemplate> out;
    for (const auto& [file, title] : known)
        for (const QString& f : folders)
            if (const QString p = QDir(f).filePath(QLatin1String(file)); QFileInfo::exists(p)) {
                out.append({QString::fromLatin1(title), QFileInfo(p).canonicalFilePath()});
                break;
            }
    return out;
}

} // namespace softplc
