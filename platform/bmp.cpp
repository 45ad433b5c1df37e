/*
 * Serialises QImages to the BMP byte layout and parses that layout back, using little-endian
 * put/get helpers over raw byte arrays. encodeBmp picks an 8-bit indexed or a 24-bit layout from
 * bmpIsIndexed, sizes one zeroed buffer, then fills in the headers, the colour table and the
 * bottom-up rows. bmpEncodedSize repeats the same size arithmetic without encoding, and writeBmp
 * only writes the encoded buffer. readBmp reads the file header, the info-header size field and
 * the rest of the header in that order, checks every field against the layout they imply, then
 * reads the table and pixels and unpacks each row into an Indexed8 or RGB32 image. decodeBmp wraps
 * a byte array in a buffer and also requires that readBmp consumed all of it.
 */
#include "bmp.h"

#include <QBuffer>
#include <QIODevice>
#include <algorithm>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

constexpr int FileHeaderSize = 14;
constexpr int InfoHeaderSize = 40;
constexpr int MaxInfoHeaderSize = 124; // BITMAPV5HEADER
constexpr quint32 BI_RGB = 0;

// Little-endian store into an existing array; the caller must have sized it so that at and at+1
// are in range.
void put16(QByteArray& b, int at, quint32 v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}
void put32(QByteArray& b, int at, quint32 v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}
// Each byte passes through quint8 before widening, so a char holding 0xFF reads as 255 instead of
// sign-extending into the high bits.
quint32 get16(const char* p) {
    return quint32(quint8(p[0])) | (quint32(quint8(p[1])) << 8);
}
quint32 get32(const char* p) {
    return get16(p) | (get16(p + 2) << 16);
}

// Row length in bytes, rounded up to a 4-byte boundary: width 2 at 24 bits gives (48 + 31) / 32 =
// 2 words, so 8 bytes; width 10 at 1 bit gives 1 word, so 4 bytes.
qint64 stride(qint64 width, int bits) {
    return ((width * bits + 31) / 32) * 4;
}

// Reads exactly n bytes, in bounded chunks so that a short stream fails
// before a large claimed size is allocated.
bool readExact(QIODevice& dev, qint64 n, QByteArray* out) {
    // Returns false as soon as a read yields nothing, leaving the bytes read so far in *out; an n
    // of 0 returns true with an empty array.
    out->clear();
    constexpr qint64 Chunk = 1 << 20;
    while (out->size() < n) {
        const qint64 want = std::min(Chunk, n - out->size());
        const QByteArray part = dev.read(want);
        if (part.isEmpty())
            return false;
        out->append(part);
    }
    return true;
}

// Error text with the byte offset of the offending field appended, counted from the start of the
// bitmap.
QString at(qint64 offset, const QString& what) {
    return QStringLiteral("%1 (offset %2 of the bitmap)").arg(what).arg(offset);
}

} // namespace

// Only the 8-bit and 1-bit formats count as indexed; a null image has an invalid format and so is
// treated as 24-bit.
bool bmpIsIndexed(const QImage& image) {
    switch (image.format()) {
    case QImage::Format_Indexed8:
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return true;
    default:
        return false;
    }
}

// Must match encodeBmp's layout: 14 + 40 header bytes, a full 256-entry table when indexed, then
// padded rows; a 3 x 2 RGB image gives 54 + 12 * 2 = 78.
qint64 bmpEncodedSize(const QImage& image) {
    const bool indexed = bmpIsIndexed(image);
    const int bits = indexed ? 8 : 24;
    return FileHeaderSize + InfoHeaderSize + (indexed ? 256 * 4 : 0) +
           stride(image.width(), bits) * image.height();
}

QByteArray encodeBmp(const QImage& source) {
    const bool indexed = bmpIsIndexed(source);
    const int bits = indexed ? 8 : 24;
    // Converting first leaves the row loop below only two cases: one index byte per pixel, or one
    // QRgb per pixel.
    const QImage img = source.isNull() ? QImage()
                       : indexed       ? source.convertToFormat(QImage::Format_Indexed8)
                                       : source.convertToFormat(QImage::Format_RGB32);
    const int w = img.width();
    const int h = img.height();
    const qint64 rowBytes = stride(w, bits);
    const int tableBytes = indexed ? 256 * 4 : 0;
    const qint64 offBits = FileHeaderSize + InfoHeaderSize + tableBytes;
    const qint64 total = offBits + rowBytes * h;

    // The buffer starts zero-filled, so the resolution, colour-count, reserved and row-padding
    // bytes need no explicit writes.
    QByteArray b(int(total), '\0');
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, quint32(total));
    put32(b, 10, quint32(offBits));
    put32(b, 14, InfoHeaderSize);
    put32(b, 18, quint32(w));
    // A positive height marks bottom-up rows, which is why the row loop writes image row y into
    // file row h-1-y.
    put32(b, 22, quint32(h));
    put16(b, 26, 1);
    put16(b, 28, quint32(bits));
    put32(b, 30, BI_RGB);
    put32(b, 34, quint32(rowBytes * h));
    // 38, 42: resolution 0; 46: colours used 0 (= 256); 50: important 0.
    if (indexed) {
        // Entries beyond the image's own colour table are written black, and the fourth byte of
        // every entry stays zero.
        const QList<QRgb> table = img.colorTable();
        for (int i = 0; i < 256; ++i) {
            const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
            const int o = FileHeaderSize + InfoHeaderSize + i * 4;
            b[o] = char(qBlue(c));
            b[o + 1] = char(qGreen(c));
            b[o + 2] = char(qRed(c));
        }
    }
    char* data = b.data() + offBits;
    for (int y = 0; y < h; ++y) {
        // With h of 3, image row 0 goes to file row 2, so the top of the picture ends up last in
        // the file.
        char* row = data + qint64(h - 1 - y) * rowBytes;
        const uchar* line = img.constScanLine(y);
        if (indexed) {
            // Only w bytes are copied; the padding up to rowBytes stays zero from the buffer's
            // initialisation.
            std::memcpy(row, line, size_t(w));
        } else {
            const QRgb* px = reinterpret_cast<const QRgb*>(line);
            for (int x = 0; x < w; ++x) {
                // BMP stores each pixel as blue, green, red; the alpha byte of the source is
                // dropped.
                row[3 * x] = char(qBlue(px[x]));
                row[3 * x + 1] = char(qGreen(px[x]));
                row[3 * x + 2] = char(qRed(px[x]));
            }
        }
    }
    return b;
}

bool writeBmp(QIODevice& device, const QImage& image) {
    const QByteArray b = encodeBmp(image);
    // A partial write counts as a failure.
    return device.write(b) == b.size();
}

bool readBmp(QIODevice& dev, QImage* image, QString* error, qint64* length) {
    // Stores the message only when error is non-null, and always yields false, so each check can
    // return its result directly.
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    QByteArray fh;
    // Reading in stages lets a short stream be reported at the field where it ends.
    if (!readExact(dev, FileHeaderSize, &fh))
        return fail(at(0, QStringLiteral("stream ends inside the bitmap file header")));
    if (fh[0] != 'B' || fh[1] != 'M')
        return fail(at(0, QStringLiteral("bitmap type is not \"BM\"")));
    // The info header's size field is read on its own because it decides how many header bytes
    // follow.
    QByteArray sizeField;
    if (!readExact(dev, 4, &sizeField))
        return fail(at(14, QStringLiteral("stream ends inside the bitmap info header")));
    fh += sizeField;
    const quint32 fileSize = get32(fh.constData() + 2);
    const quint32 offBits = get32(fh.constData() + 10);
    const quint32 infoSize = get32(fh.constData() + 14);
    // Holding infoSize to 40..124 bounds the next read and guarantees that every field read
    // through ih below lies inside info.
    if (infoSize < InfoHeaderSize || infoSize > MaxInfoHeaderSize)
        return fail(at(14, QStringLiteral("unsupported info header size %1").arg(infoSize)));

    QByteArray rest;
    // Subtracts 4 because the size field itself is already in fh.
    if (!readExact(dev, infoSize - 4, &rest))
        return fail(at(18, QStringLiteral("stream ends inside the bitmap info header")));
    // fh.mid(14) is the 4-byte size field, so info holds the whole info header from its own offset
    // 0, and ih + 4 is the width.
    const QByteArray info = fh.mid(14) + rest;
    const char* ih = info.constData();
    const qint32 width = qint32(get32(ih + 4));
    const qint32 rawHeight = qint32(get32(ih + 8));
    const quint32 planes = get16(ih + 12);
    const quint32 bits = get16(ih + 14);
    const quint32 compression = get32(ih + 16);
    const quint32 sizeImage = get32(ih + 20);
    const quint32 clrUsed = get32(ih + 32);

    if (width < 0 || width > MaxBmpDimension)
        return fail(at(18, QStringLiteral("width %1 out of range").arg(width)));
    if (rawHeight < -MaxBmpDimension || rawHeight > MaxBmpDimension)
        return fail(at(22, QStringLiteral("height %1 out of range").arg(rawHeight)));
    // A negative height means top-down rows; the magnitude is taken in 64 bits.
    const qint64 height = rawHeight < 0 ? -qint64(rawHeight) : rawHeight;
    if (planes != 1)
        return fail(at(26, QStringLiteral("plane count %1, expected 1").arg(planes)));
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return fail(at(28, QStringLiteral("unsupported bit count %1").arg(bits)));
    if (compression != BI_RGB)
        return fail(at(
            30,
            QStringLiteral("compressed bitmaps are not supported (method %1)").arg(compression)));

    qint64 colours = 0;
    if (bits <= 8) {
        // With 4 bits and clrUsed 0 the table has 16 entries; a clrUsed of 20 is refused.
        const qint64 maxColours = qint64(1) << bits;
        if (clrUsed > maxColours)
            return fail(at(46, QStringLiteral("%1 colours used, at most %2 possible")
                                   .arg(clrUsed)
                                   .arg(maxColours)));
        colours = clrUsed ? clrUsed : maxColours;
    }
    const qint64 rowBytes = stride(width, int(bits));
    const qint64 needed = rowBytes * height;
    // A sizeImage of 0 means the size of the rows; a larger sizeImage is accepted, and its extra
    // bytes are read with the pixels and never used.
    const qint64 pixelBytes = sizeImage ? qint64(sizeImage) : needed;
    if (pixelBytes < needed)
        return fail(at(34, QStringLiteral("image size %1 is smaller than its rows (%2 bytes)")
                               .arg(pixelBytes)
                               .arg(needed)));
    // Checked before anything is allocated for the pixels, so this limit bounds the largest read.
    if (pixelBytes > MaxBmpPixelBytes)
        return fail(at(34, QStringLiteral("image size %1 is too large").arg(pixelBytes)));
    // The pixels must directly follow the table: 8 bits, a 40-byte header and 256 colours give 14
    // + 40 + 1024 = 1078, the writer's offset.
    const qint64 layoutOff = FileHeaderSize + qint64(infoSize) + colours * 4;
    if (offBits != layoutOff)
        return fail(at(10, QStringLiteral("pixel offset %1 does not follow the headers (%2)")
                               .arg(offBits)
                               .arg(layoutOff)));
    const qint64 total = layoutOff + pixelBytes;
    // The stated file size must equal exactly this, so the reader consumes precisely fileSize
    // bytes.
    if (fileSize != total)
        return fail(at(2, QStringLiteral("file size %1 does not match the bitmap's length %2")
                              .arg(fileSize)
                              .arg(total)));

    QByteArray table;
    if (!readExact(dev, colours * 4, &table))
        return fail(
            at(FileHeaderSize + infoSize, QStringLiteral("stream ends inside the colour table")));
    QByteArray pixels;
    if (!readExact(dev, pixelBytes, &pixels))
        return fail(at(layoutOff, QStringLiteral("stream ends inside the pixel data")));

    // Set only after every read has succeeded; a 0-sized image still reports the bytes it
    // consumed.
    if (length)
        *length = total;
    if (width == 0 || height == 0) {
        *image = QImage();
        return true;
    }
    const bool topDown = rawHeight < 0;
    QImage img;
    if (bits <= 8) {
        img = QImage(width, int(height), QImage::Format_Indexed8);
        // Always 256 entries, so any index byte is within the table; indices past the stored
        // colours map to black.
        QList<QRgb> ct(256, qRgb(0, 0, 0));
        for (qint64 i = 0; i < colours; ++i) {
            const char* e = table.constData() + i * 4;
            // File table entries are stored as blue, green, red, reserved.
            ct[int(i)] = qRgb(quint8(e[2]), quint8(e[1]), quint8(e[0]));
        }
        img.setColorTable(ct);
    } else {
        img = QImage(width, int(height), QImage::Format_RGB32);
    }
    // The QImage is null when its pixel memory could not be allocated.
    if (img.isNull())
        return fail(
            at(18, QStringLiteral("no memory for a %1 x %2 bitmap").arg(width).arg(height)));
    for (int y = 0; y < height; ++y) {
        // Bottom-up files supply image row y from file row height-1-y; top-down files are read in
        // order.
        const qint64 fileRow = topDown ? y : height - 1 - y;
        const uchar* src = reinterpret_cast<const uchar*>(pixels.constData()) + fileRow * rowBytes;
        uchar* dst = img.scanLine(y);
        QRgb* dstRgb = reinterpret_cast<QRgb*>(dst);
        for (int x = 0; x < width; ++x) {
            switch (bits) {
            case 1:
                // The most significant bit is the leftmost pixel: x 10 reads byte 1 and shifts it
                // by 5.
                dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
                break;
            case 4:
                // The high nibble comes first: x 3 reads the low nibble of byte 1.
                dst[x] = (src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
                break;
            case 8:
                dst[x] = src[x];
                break;
            case 16: {
                const quint32 v = get16(reinterpret_cast<const char*>(src + 2 * x));
                const int r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
                // Reads 5-5-5 pixels, bit 15 ignored; each channel is widened by repeating its top
                // bits, so 31 becomes 255 and 16 becomes 132.
                dstRgb[x] = qRgb(r << 3 | r >> 2, g << 3 | g >> 2, b << 3 | b >> 2);
                break;
            }
            case 24:
                dstRgb[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
                break;
            default:
                // 32 bits per pixel: blue, green, red, and the fourth byte is ignored.
                dstRgb[x] = qRgb(src[4 * x + 2], src[4 * x + 1], src[4 * x]);
                break;
            }
        }
    }
    *image = img;
    return true;
}

bool decodeBmp(const QByteArray& bytes, QImage* image, QString* error) {
    // QBuffer needs a non-const QByteArray pointer, hence the local copy.
    QByteArray copy = bytes;
    QBuffer buf(&copy);
    buf.open(QIODevice::ReadOnly);
    if (!readBmp(buf, image, error))
        return false;
    // readBmp stops at the end of the image, so any trailing bytes are caught here.
    if (buf.pos() != copy.size()) {
        if (error)
            *error =
                QStringLiteral("%1 bytes left over after the bitmap").arg(copy.size() - buf.pos());
        return false;
    }
    return true;
}

} // namespace platform
