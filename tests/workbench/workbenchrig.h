#pragma once
// Small programs for the embedded PLC's tests, written to a temporary
// folder, and an EmbeddedPlc loaded with one of them and in RUN.

#include "embeddedplc.h"

#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace wbtest {

// OB 1 around the statements given.
inline QByteArray ob1(const QByteArray& body) {
    return "ORGANIZATION_BLOCK OB 1\nBEGIN\nNETWORK\n" + body + "\nEND_ORGANIZATION_BLOCK\n";
}

inline QString writeProgram(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    f.write(text);
    return path;
}

// Loaded and in RUN; null (with a warning) when the program is refused.
inline std::unique_ptr<workbench::EmbeddedPlc> runningPlc(const QString& path,
                                                          softplc::SoftPlc::Options o = {}) {
    auto plc = std::make_unique<workbench::EmbeddedPlc>(std::move(o));
    if (!plc->plc().loadFile(path)) {
        const auto e = plc->plc().entries();
        qWarning("%s", qPrintable(e.isEmpty() ? QStringLiteral("load failed") : e.first().text));
        return nullptr;
    }
    plc->plc().setSwitch(softplc::KeySwitch::Run);
    return plc;
}

} // namespace wbtest
