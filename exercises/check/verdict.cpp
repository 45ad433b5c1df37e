#include "verdict.h"

#include <QFileInfo>

namespace exercises {

QJsonObject Verdict::toJson() const {
    return {{"program", program},
            {"scenario", scenario},
            {"file", file},
            {"passed", passed},
            {"failMs", double(failMs)},
            {"line", line},
            {"expectation", expectation},
            {"seen", seen},
            {"message", message},
            {"vcd", vcd},
            {"seconds", seconds}};
}

Verdict Verdict::fromJson(const QJsonObject& o) {
    Verdict v;
    v.program = o.value(QStringLiteral("program")).toString();
    v.scenario = o.value(QStringLiteral("scenario")).toString();
    v.file = o.value(QStringLiteral("file")).toString();
    v.passed = o.value(QStringLiteral("passed")).toBool();
    v.failMs = std::int64_t(o.value(QStringLiteral("failMs")).toDouble(-1));
    v.line = o.value(QStringLiteral("line")).toInt();
    v.expectation = o.value(QStringLiteral("expectation")).toString();
    v.seen = o.value(QStringLiteral("seen")).toString();
    v.message = o.value(QStringLiteral("message")).toString();
    v.vcd = o.value(QStringLiteral("vcd")).toString();
    v.seconds = o.value(QStringLiteral("seconds")).toDouble();
    return v;
}

QString programLabel(const QString& program) {
    QFileInfo fi(program);
    return fi.fileName().isEmpty() ? QFileInfo(fi.absolutePath()).fileName() : fi.fileName();
}

} // namespace exercises
