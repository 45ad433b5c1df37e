// Hand-run helper: serves an STL program over the local link in real time
// (one cycle every 10 ms), for trying the trainer and taking screenshots
// without the windowed simulated PLC.
//   sample_plc [program.awl]      (default: the basic trainer's sample)

#include "cpu.h"
#include "linkserver.h"
#include "program.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

class RealTimePlc : public PlcPort {
public:
    softplc::SteadyClock clock;
    softplc::Cpu cpu{clock};
    std::int32_t readOutputs(Image& out) override {
        std::copy_n(cpu.outputs().begin(), out.size(), out.begin());
        return 0;
    }
    std::int32_t writeInputs(int first, std::span<const std::uint8_t> bytes) override {
        std::copy(bytes.begin(), bytes.end(), cpu.inputs().begin() + first);
        return 0;
    }
    QString stateText() override {
        return cpu.mode() == softplc::Mode::Stop ? QStringLiteral("STOP") : QStringLiteral("RUN");
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QStringLiteral(TRENVIK_EXAMPLES_DIR "/basic_trainer.awl");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    const QByteArray text = f.readAll();
    auto parsed = softplc::parseProgram(
        std::string_view(text.constData(), std::size_t(text.size())), path.toStdString());
    if (auto* e = std::get_if<softplc::ParseError>(&parsed)) {
        std::fprintf(stderr, "%s\n", e->toString().c_str());
        return 2;
    }
    RealTimePlc plc;
    std::string why;
    if (!plc.cpu.load(std::get<softplc::Program>(std::move(parsed)), &why) ||
        !plc.cpu.setMode(softplc::Mode::Run, &why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 2;
    }
    LinkServer server(plc);
    if (!server.listen()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.errorString()));
        return 1;
    }
    QTimer cycle;
    QObject::connect(&cycle, &QTimer::timeout, [&] {
        if (!plc.cpu.runCycle()) {
            std::fprintf(stderr, "STOP: %s\n",
                         plc.cpu.diagnostics().empty()
                             ? ""
                             : plc.cpu.diagnostics().back().toString().c_str());
            server.stateChanged();
            cycle.stop();
        }
    });
    cycle.start(10);
    std::printf("serving %s on %s\n", qPrintable(path), qPrintable(server.socketPath()));
    std::fflush(stdout);
    return app.exec();
}
