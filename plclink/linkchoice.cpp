#include "linkchoice.h"

namespace {

const QString Usage =
    QStringLiteral("use --link=embedded, --link=softplc or --link=modbus[:HOST[:PORT]]");

} // namespace

std::optional<LinkChoice> parseLinkChoice(const QStringList& args, QString* error) {
    LinkChoice choice;
    const QString prefix = QStringLiteral("--link=");
    // --with-plc starts the simulated PLC program beside the trainer: the
    // link to it, unless a --link says otherwise.
    for (qsizetype i = 1; i < args.size(); ++i)
        if (args[i] == QLatin1String("--with-plc") ||
            args[i].startsWith(QLatin1String("--with-plc=")))
            choice.kind = LinkChoice::Kind::SoftPlc;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--link")) {
            *error = QStringLiteral("--link needs a value: %1").arg(Usage);
            return std::nullopt;
        }
        if (!arg.startsWith(prefix))
            continue;
        const QString value = arg.mid(prefix.size());
        choice = LinkChoice{};
        if (value == QLatin1String("embedded"))
            continue;
        if (value == QLatin1String("softplc")) {
            choice.kind = LinkChoice::Kind::SoftPlc;
            continue;
        }
        if (value != QLatin1String("modbus") && !value.startsWith(QLatin1String("modbus:"))) {
            *error = QStringLiteral("unknown link \"%1\": %2").arg(value, Usage);
            return std::nullopt;
        }
        choice.kind = LinkChoice::Kind::Modbus;
        QString rest = value.mid(6);
        if (rest.isEmpty())
            continue;
        rest.remove(0, 1); // the colon
        QString host, port;
        if (rest.startsWith(QLatin1Char('['))) {
            const qsizetype close = rest.indexOf(QLatin1Char(']'));
            if (close < 0 || (close + 1 < rest.size() && rest[close + 1] != QLatin1Char(':'))) {
                *error = QStringLiteral("malformed address \"%1\" in --link: %2").arg(rest, Usage);
                return std::nullopt;
            }
            host = rest.mid(1, close - 1);
            port = rest.mid(close + 2);
        } else {
            const qsizetype colon = rest.indexOf(QLatin1Char(':'));
            host = colon < 0 ? rest : rest.left(colon);
            port = colon < 0 ? QString() : rest.mid(colon + 1);
            if (colon >= 0 && port.isEmpty()) {
                *error =
                    QStringLiteral("missing port after \"%1:\" in --link: %2").arg(host, Usage);
                return std::nullopt;
            }
        }
        if (host.isEmpty()) {
            *error = QStringLiteral("missing host in --link=%1: %2").arg(value, Usage);
            return std::nullopt;
        }
        choice.host = host;
        choice.hostGiven = true;
        if (!port.isEmpty()) {
            bool ok = false;
            const uint n = port.toUInt(&ok);
            if (!ok || n < 1 || n > 65535) {
                *error = QStringLiteral("port \"%1\" in --link is not a number from 1 to 65535")
                             .arg(port);
                return std::nullopt;
            }
            choice.port = quint16(n);
        }
    }
    return choice;
}
