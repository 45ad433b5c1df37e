#pragma once
// Windows BMP images, written and read byte for byte by our own code (Qt's
// BMP writer lays the file out differently).
//
// Writer: uncompressed, 14-byte file header "BM" whose total size equals the
// file's length, 40-byte info header, pixel rows bottom-up, each padded to a
// multiple of 4 bytes. An indexed image (QImage::Format_Indexed8, or any
// 1-bit format) is written with 8 bits per pixel and a 256-entry colour
// table, pixels at offset 1078; every other image with 24 bits per pixel and
// no colour table, pixels at offset 54. Resolution fields are written as 0.
//
// Reader: takes one BMP laid out contiguously (file header, info header as
// long as its own size field says, colour table, pixel data) and consumes
// exactly its bytes. It accepts uncompressed images of 1, 4, 8, 16, 24 and
// 32 bits per pixel, bottom-up or top-down, and refuses everything else with
// an error naming the field and its offset: a type other than "BM", a total
// size or pixel offset that disagrees with the layout, absurd dimensions,
// compression, or data that ends early. It never reads past the image and
// never allocates more than the image's own bytes need.
// Images of up to 8 bits per pixel come back as Format_Indexed8 with a
// 256-entry colour table (padded with black); deeper ones as Format_RGB32.

#include <QByteArray>
#include <QImage>
#include <QString>

class QIODevice;

namespace platform {

// Largest width or height the reader accepts.
constexpr int MaxBmpDimension = 16384;
// Largest pixel-data block the reader accepts, in bytes.
constexpr qint64 MaxBmpPixelBytes = 64 * 1024 * 1024;

// True when the image is written with 8 bits per pixel.
bool bmpIsIndexed(const QImage& image);
// Length in bytes of the BMP the writer makes of this image.
qint64 bmpEncodedSize(const QImage& image);
// The complete BMP file image. A null image gives a valid 0 x 0 BMP.
QByteArray encodeBmp(const QImage& image);
// Writes encodeBmp(image) to the device; false when the device refuses bytes.
bool writeBmp(QIODevice& device, const QImage& image);

// Reads one BMP from the device's current position, consuming exactly its
// bytes. On failure returns false and sets *error; the device position is
// then somewhere inside the image. A 0 x 0 image reads back as a null image.
// *length (when given) receives the number of bytes consumed.
bool readBmp(QIODevice& device, QImage* image, QString* error, qint64* length = nullptr);
// Decodes a buffer that holds exactly one BMP (no bytes left over).
bool decodeBmp(const QByteArray& bytes, QImage* image, QString* error);

} // namespace platform
