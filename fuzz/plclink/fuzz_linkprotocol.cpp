// The link decoder fed anything, on both ends and in pieces of any size.
// Every message it accepts must encode back to exactly the bytes it was
// taken from; anything else must end in an error, never a crash.

#include "linkprotocol.h"

#include <cstdlib>

using namespace linkproto;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const Side side = (data[0] & 1) ? Side::FromPlc : Side::FromTrainer;
    const std::size_t piece = 1 + data[1] % 23;
    data += 2;
    size -= 2;

    Decoder d(side);
    QByteArray seen; // bytes given to the decoder and not yet taken
    std::size_t at = 0;
    for (;;) {
        const std::size_t n = std::min(piece, size - at);
        if (n > 0) {
            d.append(reinterpret_cast<const char*>(data + at), n);
            seen.append(reinterpret_cast<const char*>(data + at), qsizetype(n));
            at += n;
        }
        Message m;
        Decoder::Result r;
        while ((r = d.next(m)) == Decoder::Ok) {
            const QByteArray again = encode(m);
            if (!seen.startsWith(again))
                std::abort(); // accepted bytes that do not encode back
            seen.remove(0, again.size());
            if (std::size_t(seen.size()) != d.pending())
                std::abort();
        }
        if (r == Decoder::Error) {
            if (d.errorString().isEmpty())
                std::abort();
            return 0;
        }
        if (at == size)
            return 0;
    }
}
