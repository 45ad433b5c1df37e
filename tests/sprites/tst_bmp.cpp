// The BMP writer's byte layout and the reader's acceptance of the layouts
// it does not write itself (top-down, 1/4/32-bit, short colour tables).
#include "bmp.h"

#include <QBuffer>
#include <QTest>

namespace {

// Two bytes, low byte first.
QByteArray le16(quint16 v) {
    return QByteArray(1, char(v & 0xFF)) + char(v >> 8);
}
// 32 bits as two 16-bit halves, low half first; for example 70 gives 46 00 00 00.
QByteArray le32(qint32 v) {
    return le16(quint16(quint32(v) & 0xFFFF)) + le16(quint16(quint32(v) >> 16));
}

// A hand-made BMP: headers, colour table and rows as given.
QByteArray bmp(int w, int h, int bits, const QByteArray& table, const QByteArray& rows) {
    // Pixels follow the 14-byte file header, the 40-byte info header and the table. The image size
    // and resolution fields are 0, and the colours-used field is table.size() / 4.
    const int off = 14 + 40 + table.size();
    return "BM" + le32(off + rows.size()) + le32(0) + le32(off) + le32(40) + le32(w) + le32(h) +
           le16(1) + le16(quint16(bits)) + le32(0) + le32(0) + le32(0) + le32(0) +
           le32(table.size() / 4) + le32(0) + table + rows;
}

} // namespace

class TestBmp : public QObject {
    Q_OBJECT
private slots:
    void writerLayout_data();
    void writerLayout();
    void roundTrip();
    void readerLayouts_data();
    void readerLayouts();
    void consumesExactlyItsBytes();
};

void TestBmp::writerLayout_data() {
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("rowBytes");
    // i8 has only two colours, yet its expected pixel offset is 1078, the offset for a full
    // 256-entry table.
    QImage i8(5, 3, QImage::Format_Indexed8);
    i8.setColorTable({qRgb(1, 2, 3), qRgb(4, 5, 6)});
    i8.fill(1);
    // 3 pixels take 9 bytes, padded to 12, while 4 pixels take exactly 12; ARGB32 is also written
    // as 24-bit.
    QTest::newRow("24-bit, 3 px rows pad to 12")
        << QImage(3, 2, QImage::Format_RGB32) << 24 << 54 << 12;
    QTest::newRow("24-bit, 4 px rows need no pad")
        << QImage(4, 2, QImage::Format_ARGB32) << 24 << 54 << 12;
    QTest::newRow("8-bit, 5 px rows pad to 8") << i8 << 8 << 1078 << 8;
    // A mono image is written as 8-bit: 9 pixels take 9 bytes, padded to 12.
    QTest::newRow("1-bit written as 8-bit") << QImage(9, 1, QImage::Format_Mono) << 8 << 1078 << 12;
    // A null image still gets the 54 header bytes and no rows.
    QTest::newRow("empty") << QImage() << 24 << 54 << 0;
}

void TestBmp::writerLayout() {
    QFETCH(QImage, image);
    QFETCH(int, bits);
    QFETCH(int, offset);
    QFETCH(int, rowBytes);
    const QByteArray b = platform::encodeBmp(image);
    // Total size is the pixel offset plus one padded row per line, and bmpEncodedSize must predict
    // it exactly.
    QCOMPARE(b.size(), offset + rowBytes * image.height());
    QCOMPARE(qint64(b.size()), platform::bmpEncodedSize(image));
    QCOMPARE(b.left(2), QByteArray("BM"));
    QCOMPARE(b.mid(2, 4), le32(b.size()));
    QCOMPARE(b.mid(10, 4), le32(offset));
    QCOMPARE(b.mid(14, 4), le32(40));
    QCOMPARE(b.mid(28, 2), le16(quint16(bits)));
    QCOMPARE(b.mid(30, 4), le32(0)); // uncompressed
    // The image size field holds the padded pixel bytes.
    QCOMPARE(b.mid(34, 4), le32(rowBytes * image.height()));
}

void TestBmp::roundTrip() {
    // bottom-up rows: the first row in the file is the image's last
    QImage rgb(3, 2, QImage::Format_RGB32);
    rgb.setPixel(0, 0, qRgb(10, 20, 30));
    rgb.setPixel(0, 1, qRgb(40, 50, 60));
    const QByteArray b = platform::encodeBmp(rgb);
    // Pixel (0, 1) lies in the last image row, so it is written first at offset 54, blue first:
    // 60, 50, 40.
    QCOMPARE(b.mid(54, 3), QByteArray("\x3c\x32\x28", 3));
    QImage back;
    QString err;
    QVERIFY2(platform::decodeBmp(b, &back, &err), qPrintable(err));
    QCOMPARE(back, rgb);

    QImage idx(5, 3, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table << qRgb(i, i / 2, 255 - i);
    idx.setColorTable(table);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            idx.setPixel(x, y, uint(x * 50 + y));
    QVERIFY(platform::decodeBmp(platform::encodeBmp(idx), &back, &err));
    QCOMPARE(back.format(), QImage::Format_Indexed8);
    QCOMPARE(back, idx);
    // Re-encoding the decoded image gives the same bytes.
    QCOMPARE(platform::encodeBmp(back), platform::encodeBmp(idx));
}

void TestBmp::readerLayouts_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<QRgb>("topLeft");
    QTest::addColumn<QRgb>("bottomRight");
    // Table entries are 4 bytes: blue, green, red and a zero. left(8) keeps two of them, black and
    // qRgb(0x30, 0x20, 0x10).
    const QByteArray two = QByteArray::fromHex("000000001020300000000000"); // 2 entries + pad
    // Rows are 4 bytes each and bottom-up. The first row, all zero bits, is the bottom one; the
    // second has its top bit set, so the top-left pixel takes entry 1.
    QTest::newRow("1-bit, 2 colours")
        << bmp(3, 2, 1, two.left(8),
               QByteArray::fromHex("00000000"
                                   "80000000"))
        << QImage::Format_Indexed8 << qRgb(0x30, 0x20, 0x10) << qRgb(0, 0, 0);
    // In the byte 0x10 the high nibble, 1, is the first pixel and the low nibble, 0, the second.
    QTest::newRow("4-bit") << bmp(2, 1, 4, two.left(8), QByteArray::fromHex("10000000"))
                           << QImage::Format_Indexed8 << qRgb(0x30, 0x20, 0x10) << qRgb(0, 0, 0);
    // The first row, 01 02 03, is the bottom pixel, read blue first as qRgb(3, 2, 1).
    QTest::newRow("32-bit") << bmp(1, 2, 32, {},
                                   QByteArray::fromHex("01020300"
                                                       "04050600"))
                            << QImage::Format_RGB32 << qRgb(6, 5, 4) << qRgb(3, 2, 1);
    // A negative height puts the first row on top; each 3-byte row is padded to 4.
    QTest::newRow("24-bit top-down") << bmp(1, -2, 24, {},
                                            QByteArray::fromHex("01020300"
                                                                "04050600"))
                                     << QImage::Format_RGB32 << qRgb(3, 2, 1) << qRgb(6, 5, 4);
}

void TestBmp::readerLayouts() {
    QFETCH(QByteArray, bytes);
    QFETCH(QImage::Format, format);
    QFETCH(QRgb, topLeft);
    QFETCH(QRgb, bottomRight);
    QImage img;
    QString err;
    QVERIFY2(platform::decodeBmp(bytes, &img, &err), qPrintable(err));
    QCOMPARE(img.format(), format);
    // Images with 1 or 4 bits still come back with a 256-entry table.
    if (format == QImage::Format_Indexed8)
        QCOMPARE(img.colorCount(), 256);
    QCOMPARE(img.pixel(0, 0), topLeft);
    QCOMPARE(img.pixel(img.width() - 1, img.height() - 1), bottomRight);
}

void TestBmp::consumesExactlyItsBytes() {
    QByteArray two = platform::encodeBmp(QImage(2, 2, QImage::Format_RGB32)) +
                     platform::encodeBmp(QImage(1, 1, QImage::Format_RGB32)) + "tail";
    QBuffer buf(&two);
    buf.open(QIODevice::ReadOnly);
    QImage img;
    QString err;
    qint64 length = 0;
    // readBmp stops at the end of one bitmap. The 2 x 2 frame is 54 + 2 * 8 = 70 bytes, and the 1
    // x 1 frame follows it, leaving "tail" unread.
    QVERIFY(platform::readBmp(buf, &img, &err, &length));
    QCOMPARE(length, 70);
    QCOMPARE(buf.pos(), 70);
    QVERIFY(platform::readBmp(buf, &img, &err, &length));
    QCOMPARE(img.size(), QSize(1, 1));
    QCOMPARE(buf.readAll(), QByteArray("tail"));
    // trailing bytes are refused by the whole-buffer decoder
    QVERIFY(!platform::decodeBmp(platform::encodeBmp(QImage(1, 1, QImage::Format_RGB32)) + "x",
                                 &img, &err));
    QCOMPARE(err, QStringLiteral("1 bytes left over after the bitmap"));
}

QTEST_MAIN(TestBmp)
#include "tst_bmp.moc"
