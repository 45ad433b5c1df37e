#include "commandline.h"

#include <QTextStream>
#include <cstring>

namespace trenvik {

namespace {

// Options followed by a value, given as --opt=VALUE or as --opt VALUE.
const char* const kWithValue[] = {"--trace", "--faults"};
// Options given as --opt=VALUE only.
const char* const kWithEquals[] = {"--link", "--with-plc"};
// Options without a value.
const char* const kPlain[] = {"--help", "-h", "--with-plc", "--check"};

// An argument as it may be echoed: at most 80 characters, control
// characters escaped.
QString quoted(const QString& a) {
    QString shown;
    for (const QChar c : a.left(80))
        shown += c.isPrint() ? QString(c)
                             : QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    if (a.size() > 80)
        shown += QStringLiteral("...");
    return QLatin1Char('\'') + shown + QLatin1Char('\'');
}

} // namespace

QString trainerHelp(const QString& program) {
    return QStringLiteral(
               "usage: %1 [OPTION]...\n"
               "  --help                           show this help and exit\n"
               "  --with-plc[=PROGRAM]             start the simulated PLC with PROGRAM (default: "
               "the sample) in RUN beside the trainer\n"
               "  --link=embedded|softplc|modbus[:HOST[:PORT]]  the PLC behind the link: the "
               "simulated PLC inside the trainer (default), the simulated PLC program, or serve "
               "Modbus TCP masters from the start\n"
               "  --trace=FILE.vcd                 record the inputs and outputs from program "
               "start to exit as a VCD file\n"
               "  --faults=FILE                    arm the instructor faults of FILE at start\n"
               "  --check                          check the installation without a screen: a few "
               "scan cycles, exit status 1 on a warning\n")
        .arg(program);
}

std::optional<int> checkTrainerArguments(const QStringList& arguments, const QString& program,
                                         QTextStream& out, QTextStream& err) {
    auto refuse = [&](const QString& why) {
        err << program << ": " << why << "\n"
            << "Try '" << program << " --help' for the options.\n";
        err.flush();
        return std::optional<int>(ExitUsage);
    };
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QStringLiteral("--help") || a == QStringLiteral("-h")) {
            out << trainerHelp(program);
            out.flush();
            return 0;
        }
        bool known = false;
        for (const char* o : kPlain)
            known = known || a == QLatin1String(o);
        for (const char* o : kWithEquals)
            known = known || a.startsWith(QLatin1String(o) + QLatin1Char('='));
        for (const char* o : kWithValue) {
            if (a.startsWith(QLatin1String(o) + QLatin1Char('='))) {
                known = true;
            } else if (a == QLatin1String(o)) {
                if (i + 1 >= arguments.size())
                    return refuse(QStringLiteral("option %1 needs a file").arg(quoted(a)));
                ++i;
                known = true;
            }
        }
        if (a == QStringLiteral("--link"))
            return refuse(QStringLiteral("option '--link' needs a value: --link=embedded, "
                                         "--link=softplc or --link=modbus[:HOST[:PORT]]"));
        if (!known)
            return refuse(a.startsWith(QLatin1Char('-'))
                              ? QStringLiteral("unknown option %1").arg(quoted(a))
                              : QStringLiteral("unexpected argument %1 (the trainer takes no "
                                               "files)")
                                    .arg(quoted(a)));
    }
    return std::nullopt;
}

bool helpAsked(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return true;
    return false;
}

} // namespace trenvik
