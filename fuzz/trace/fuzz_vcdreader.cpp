// The VCD reader on arbitrary bytes, with the basic trainer's kind of I/O
// list: a dump reads or gives an error, never a crash, and a dump with an
// error gives no samples; times never go back.

#include "vcdreader.h"

#include <QByteArray>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const trace::IoSymbols symbols = trace::IoSymbols::parse(
        QStringLiteral("E0.0  POWER_ON  power\nA8.1  LAMP  lamp\nA8.2  LAMP  lamp again\n"));
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const trace::VcdRead r = trace::readVcd(text, symbols);
    if (!r.ok() && !r.samples.empty())
        std::abort();
    for (std::size_t i = 1; i < r.samples.size(); ++i)
        if (r.samples[i].timeMs <= r.samples[i - 1].timeMs)
            std::abort();
    return 0;
}
