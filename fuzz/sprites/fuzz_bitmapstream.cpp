// Feeds arbitrary bytes to the frame-collection reader. Whatever it accepts
// must write back and read again to the same frames.
#include "dsprite.h"

#include <QBuffer>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    sprites::TdBitmaps b;
    try {
        b.LoadFromStream(buf);
    } catch (const sprites::TdError&) {
        // refused with a message; the frames before the error stay
    }
    try {
        sprites::TdBitmaps again;
        again.loadFromBytes(b.toStreamBytes());
        if (again.Names() != b.Names())
            std::abort();
        for (int i = 0; i < b.Count(); ++i)
            if (again.Items(i) != b.Items(i))
                std::abort();
    } catch (const sprites::TdError&) {
        std::abort(); // what was read must write back readable
    }
    return 0;
}
