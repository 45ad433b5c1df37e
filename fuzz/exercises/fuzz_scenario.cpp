// The scenario reader on arbitrary bytes, for both trainers' vocabularies:
// bad input gives errors naming file and line, never a crash, and a file
// with errors gives no steps.

#include "scenarioreader.h"

#include <QByteArray>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    for (exercises::Trainer t : {exercises::Trainer::Basic, exercises::Trainer::Spraying}) {
        const exercises::ScenarioRead r =
            exercises::readScenario(text, QStringLiteral("fuzz.yaml"), exercises::vocabulary(t));
        if (!r.ok() && (!r.scenario.steps.empty() || !r.errors.first().startsWith(u"fuzz.yaml:")))
            std::abort();
    }
    return 0;
}
