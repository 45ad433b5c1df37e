// trenvik_softplc: the simulated PLC. With --headless it runs an STL
// program on a simulated clock and exits with a status that tells how the
// program ended; the windowed mode plugs in at runWindowed().

#include "headless.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

int runWindowed(const softplc::HeadlessOptions& /*options*/, int /*argc*/, char** /*argv*/) {
    std::cerr << "trenvik_softplc: the windowed mode is not built yet; use --headless\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = softplc::parseCommandLine(args, error);
    if (!options) {
        std::cerr << "trenvik_softplc: " << error << "\n" << softplc::usageText();
        return softplc::ExitUsage;
    }
    if (options->help) {
        std::cout << softplc::usageText();
        return softplc::ExitOk;
    }
    if (options->headless)
        return softplc::runHeadless(*options, std::cout, std::cerr);
    return runWindowed(*options, argc, argv);
}
