// Frame collections: the stream format byte for byte, the reader's refusals,
// the collection's own operations, and every stored frame set.
#include "bmp.h"
#include "dsprite.h"
#include "framesets.h"
#include "resources.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

using namespace sprites;

namespace {

// Builds the four little-endian bytes of v, low byte first; for example 306 (0x132) gives 32 01 00
// 00. A negative value such as -5 keeps its two's-complement bits through the cast to quint32.
QByteArray le32(qint32 v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((quint32(v) >> (8 * i)) & 0xFF);
    return b;
}

QImage solid(int w, int h, QRgb c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// Makes an 8-bit image with a full 256-entry colour table and every pixel set to index, so the
// encoder writes it as an 8-bit BMP with a 1024-byte table.
QImage indexed(int w, int h, int index) {
    QImage img(w, h, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table.append(qRgb(i, 255 - i, i / 2));
    img.setColorTable(table);
    img.fill(uint(index));
    return img;
}

// One stream record: a 32-bit length that counts the zero terminator, the name bytes, the zero,
// then the BMP bytes. For example "ab" gives 03 00 00 00 'a' 'b' 00, seven bytes before the
// bitmap.
QByteArray record(const QByteArray& name, const QByteArray& bmp) {
    return le32(name.size() + 1) + name + '\0' + bmp;
}

// Stream header: four fixed signature bytes followed by the frame count as a little-endian 32-bit
// value, eight bytes in all.
QByteArray header(qint32 count) {
    return QByteArray::fromHex("23311200") + le32(count);
}

// Replaces 4 bytes at offset with a little-endian value.
QByteArray patched(QByteArray b, int offset, qint32 v) {
    b.replace(offset, 4, le32(v));
    return b;
}

// Result of one load attempt. The count is read after the exception is caught, so it shows how
// many frames the reader kept before failing.
struct Loaded {
    int count = 0;
    QString error; // empty: no error
};

// Loads into a fresh collection and turns a TdError into its message instead of letting it leave
// the test.
Loaded loadBytes(const QByteArray& bytes) {
    TdBitmaps b;
    Loaded r;
    try {
        b.loadFromBytes(bytes);
    } catch (const TdError& e) {
        r.error = e.message();
    }
    r.count = b.Count();
    return r;
}

} // namespace

class TestBitmaps : public QObject {
    Q_OBJECT
private slots:
    void workedExample();
    void emptyCollection();
    void load_data();
    void load();
    void loadAppendsReadDataReplaces();
    void readDataErrorNotifiesAndEmpties();
    void updateBrackets();
    void assign_data();
    void assign();
    void addKeepsOwnCopyAndChecksNames();
    void itemsIndexError();
    void files();
    void storedFrameSets_data();
    void storedFrameSets();
    void frameContent();
};

void TestBitmaps::workedExample() {
    // GIVEN one 9 x 9 24-bit frame named "hookg"
    TdBitmaps b;
    b.Add("hookg", solid(9, 9, qRgb(1, 2, 3)));
    const QByteArray bytes = b.toStreamBytes();
    // THEN 4 + 4 + 4 + 6 + 306 bytes, laid out as the format says
    QCOMPARE(bytes.size(), 324);
    QCOMPARE(bytes.left(8), header(1));
    QCOMPARE(bytes.mid(8, 4), le32(6));
    QCOMPARE(bytes.mid(12, 6), QByteArray("hookg\0", 6));
    // Each 9-pixel row has 27 bytes padded to 28, so 9 rows give 252 pixel bytes and 54 + 252 =
    // 306; the bitmap starts after 8 header bytes, the 4-byte length and the 6 name bytes.
    const QByteArray bmp = bytes.mid(18);
    QCOMPARE(bmp.left(2), QByteArray("BM"));
    QCOMPARE(bmp.mid(2, 4), le32(306)); // file size = frame length
    QCOMPARE(bmp.mid(10, 4), le32(54)); // pixels right after the headers
    QCOMPARE(bmp.mid(14, 4), le32(40)); // info header
    // Bits per pixel as a 16-bit field: 24.
    QCOMPARE(bmp.mid(28, 2), QByteArray("\x18\x00", 2));
    QCOMPARE(bmp.mid(54, 4), QByteArray("\x03\x02\x01\x03", 4)); // B G R of pixel 0, then pixel 1
    QCOMPARE(bmp.mid(54 + 27, 1), QByteArray(1, '\0'));          // 27 pixel bytes + 1 pad
}

void TestBitmaps::emptyCollection() {
    TdBitmaps b;
    // Even with no frames the full eight-byte header is written, with a count of zero.
    QCOMPARE(b.toStreamBytes(), QByteArray::fromHex("2331120000000000"));
    TdValueWriter none;
    // An empty collection defines no stored value at all, while one frame yields exactly one value
    // named "Bitmaps" holding the same bytes as toStreamBytes.
    b.DefineProperties(none);
    QVERIFY(none.values.isEmpty());

    b.Add("x", indexed(3, 2, 7));
    TdValueWriter one;
    b.DefineProperties(one);
    QCOMPARE(one.values.size(), 1);
    QCOMPARE(one.values[0].first, QStringLiteral("Bitmaps"));
    QCOMPARE(one.values[0].second, b.toStreamBytes());
    // 8-bit frame: 256-entry table, pixels at 1078, 4-byte rows
    const QByteArray bmp = one.values[0].second.mid(8 + 4 + 2);
    // 14 + 40 + 256 * 4 = 1078. Each 3-pixel row takes 3 bytes padded to 4, so two rows add 8.
    QCOMPARE(bmp.mid(10, 4), le32(1078));
    QCOMPARE(bmp.size(), 1078 + 2 * 4);
    QCOMPARE(bmp.mid(2, 4), le32(1078 + 8));
}

void TestBitmaps::load_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("error"); // expected start of the message; empty: none

    // 2 x 2 at 24 bits: 6-byte rows padded to 8 give 54 + 16 = 70; at 8 bits, 2-byte rows padded
    // to 4 give 1078 + 8 = 1086. good is 8 + 7 + 70 = 85.
    const QByteArray bmpA = platform::encodeBmp(solid(2, 2, qRgb(9, 8, 7)));   // 70 bytes
    const QByteArray bmp8 = platform::encodeBmp(indexed(2, 2, 5));             // 1086 bytes
    const QByteArray good = header(1) + record("ab", bmpA);                    // 85 bytes
    const QByteArray two = header(2) + record("ab", bmpA) + record("c", bmp8); //
    // The bitmap of good starts after the 8-byte header, the 4-byte name length and "ab" with its
    // zero, at 15; BMP field offsets below are added to it.
    const int bmpAt = 8 + 4 + 3;

    // ok
    QTest::newRow("count 0") << header(0) << 0 << "";
    // A negative count is read as no frames rather than refused.
    QTest::newRow("count -1") << header(-1) << 0 << "";
    QTest::newRow("one frame") << good << 1 << "";
    QTest::newRow("two frames, 24 and 8 bit") << two << 2 << "";
    // A length of 2 followed by "ab" with no zero still loads; the 256-byte case further down
    // shows a missing zero refused at that length.
    QTest::newRow("name without zero byte") << header(1) + le32(2) + "ab" + bmpA << 1 << "";
    // 255 name bytes plus the zero make a length of 256, which loads; 257 is refused below.
    QTest::newRow("name of 255 + zero")
        << header(1) + record(QByteArray(255, 'n'), bmpA) << 1 << "";
    // past end
    QTest::newRow("empty stream") << QByteArray() << 0 << "Invalid file format";
    QTest::newRow("inside signature") << good.left(2) << 0 << "Invalid file format";
    // 6 bytes end inside the count, which occupies bytes 4 to 7.
    QTest::newRow("inside count") << good.left(6) << 0
                                  << "Stream read error: the stream ends inside the frame count";
    // The count of 3 is not reached: the one frame present is kept, and the error names frame 1,
    // the first missing one.
    QTest::newRow("count promises more")
        << header(3) + record("ab", bmpA) << 1
        << "Stream read error: the stream ends inside the name length of frame 1";
    // 10 bytes end inside the name length at 8 to 11; 13 bytes end inside the name at 12 to 14.
    QTest::newRow("inside name length")
        << good.left(10) << 0 << "Stream read error: the stream ends inside the name length";
    QTest::newRow("inside name") << good.left(13) << 0
                                 << "Stream read error: the stream ends inside the name";
    // bmpAt + 10 ends inside the 14-byte file header and bmpAt + 30 inside the 40-byte info
    // header; the message names the frame index and its quoted name.
    QTest::newRow("inside file header")
        << good.left(bmpAt + 10) << 0 << "Invalid bitmap in frame 0 \"ab\"";
    QTest::newRow("inside info header")
        << good.left(bmpAt + 30) << 0 << "Invalid bitmap in frame 0";
    // The 8-bit record's bitmap starts at 14; the cut keeps its 54 header bytes and only 100 of
    // its 1024 table bytes.
    QTest::newRow("inside colour table")
        << (header(1) + record("c", bmp8)).left(8 + 4 + 2 + 54 + 100) << 0 << "Invalid bitmap";
    QTest::newRow("inside pixels") << good.left(good.size() - 1) << 0 << "Invalid bitmap";
    // The second record loses its last 3 bytes while the first frame stays loaded, so the count is
    // 1.
    QTest::newRow("second frame cut, first stays")
        << two.left(two.size() - 3) << 1 << "Invalid bitmap in frame 1 \"c\"";
    // corrupt
    QTest::newRow("wrong signature") << patched(good, 0, 0x00123124) << 0 << "Invalid file format";
    QTest::newRow("name length 0")
        << patched(good, 8, 0) << 0 << "Invalid name length 0 of frame 0";
    QTest::newRow("name length 257") << patched(good, 8, 257) << 0 << "Invalid name length 257";
    QTest::newRow("name length negative") << patched(good, 8, -5) << 0 << "Invalid name length -5";
    QTest::newRow("name of 256 bytes, no zero")
        << header(1) + le32(256) + QByteArray(256, 'n') + bmpA << 0
        << "Name of frame 0 is not terminated";
    QByteArray notBm = good;
    notBm[bmpAt] = 'X';
    QTest::newRow("type not BM") << notBm << 0 << "Invalid bitmap";
    // Offsets into the BMP: +2 is the file size (70 expected, so 69 and 71 fail), +10 the pixel
    // offset (54 expected), +18 width, +22 height, +30 compression and +34 image size.
    QTest::newRow("compressed") << patched(good, bmpAt + 30, 1) << 0 << "Invalid bitmap";
    QTest::newRow("file size too small") << patched(good, bmpAt + 2, 69) << 0 << "Invalid bitmap";
    QTest::newRow("file size too big") << patched(good, bmpAt + 2, 71) << 0 << "Invalid bitmap";
    QTest::newRow("pixel offset off") << patched(good, bmpAt + 10, 58) << 0 << "Invalid bitmap";
    QTest::newRow("absurd width") << patched(good, bmpAt + 18, 0x7FFFFFFF) << 0 << "Invalid bitmap";
    QTest::newRow("absurd height")
        << patched(good, bmpAt + 22, -0x7FFFFFFF) << 0 << "Invalid bitmap";
    QTest::newRow("huge image size")
        << patched(good, bmpAt + 34, 0x7FFFFFF0) << 0 << "Invalid bitmap";
    // With the count at offset 4 made huge, the single frame present still loads and reading then
    // fails at the end of the stream.
    QTest::newRow("huge count, short stream")
        << patched(good, 4, 0x7FFFFFFF) << 1 << "Stream read error";
}

void TestBitmaps::load() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, count);
    QFETCH(QString, error);
    const Loaded r = loadBytes(bytes);
    QCOMPARE(r.count, count);
    // The error column is compared as a prefix, and the count is checked even when loading failed.
    if (error.isEmpty())
        QCOMPARE(r.error, QString());
    else
        QVERIFY2(r.error.startsWith(error), qPrintable(r.error));
    // For the signature error the whole message must match, not just its start.
    if (error == "Invalid file format")
        QCOMPARE(r.error, error); // the exact text
}

void TestBitmaps::loadAppendsReadDataReplaces() {
    TdBitmaps src;
    src.Add("a", solid(2, 3, qRgb(1, 1, 1)));
    src.Add("b", indexed(5, 1, 3));
    const QByteArray bytes = src.toStreamBytes();

    TdBitmaps b;
    // loadFromBytes appends to what is there, so two loads give each name twice.
    b.loadFromBytes(bytes);
    b.loadFromBytes(bytes);
    QCOMPARE(b.Names(), QStringList({"a", "b", "a", "b"}));

    QByteArray copy = bytes;
    QBuffer buf(&copy);
    buf.open(QIODevice::ReadOnly);
    // ReadData replaces the contents instead, and writing back gives the same bytes.
    b.ReadData(buf);
    QCOMPARE(b.Names(), QStringList({"a", "b"}));
    QCOMPARE(b.toStreamBytes(), bytes);
}

void TestBitmaps::readDataErrorNotifiesAndEmpties() {
    // GIVEN a collection with a frame and a listener
    TdBitmaps b;
    b.Add("keep", solid(1, 1, 0));
    int notified = 0;
    b.OnChange = [&](TdPersistent* s) {
        QCOMPARE(s, &b);
        ++notified;
    };
    // Eight bytes whose first signature byte differs from header(), with a count of 1.
    QByteArray bad = QByteArray::fromHex("2431120001000000");
    QBuffer buf(&bad);
    buf.open(QIODevice::ReadOnly);
    // WHEN the stored value's reader meets a wrong signature
    QVERIFY_THROWS_EXCEPTION(TdError, b.ReadData(buf));
    // THEN it is empty, its brackets are closed and the listener heard once
    QCOMPARE(b.Count(), 0);
    QCOMPARE(b.UpdateCount(), 0);
    QCOMPARE(notified, 1);
    // while LoadFromStream leaves the collection as it was
    b.Add("x", solid(1, 1, 0));
    QVERIFY_THROWS_EXCEPTION(TdError, b.loadFromBytes(bad));
    QCOMPARE(b.Names(), QStringList{"x"});
}

void TestBitmaps::updateBrackets() {
    TdBitmaps b;
    int notified = 0;
    b.OnChange = [&](TdPersistent*) { ++notified; };
    // Nested brackets: the Add and Clear inside them notify nothing until the outermost EndUpdate
    // brings the count back to zero, which notifies once.
    b.BeginUpdate();
    b.BeginUpdate();
    b.Add("a", QImage());
    b.Clear();
    b.EndUpdate();
    QCOMPARE(notified, 0);
    b.EndUpdate();
    QCOMPARE(notified, 1);
    b.EndUpdate(); // never below 0, still notifies
    QCOMPARE(b.UpdateCount(), 0);
    QCOMPARE(notified, 2);
    // Outside any bracket each change notifies at once.
    b.Add("a", QImage());
    QCOMPARE(notified, 3);
}

void TestBitmaps::assign_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("names");
    // source keys: "other" copies from another collection, "self" assigns the collection to
    // itself, "none" passes null, and "kind" passes a TdPersistent that is not a collection.
    QTest::newRow("other collection") << "other" << QStringList{"p", "q"};
    QTest::newRow("itself") << "self" << QStringList{"mine"};
    QTest::newRow("none") << "none" << QStringList{};
    QTest::newRow("another kind") << "kind" << QStringList{"mine"};
}

void TestBitmaps::assign() {
    QFETCH(QString, source);
    QFETCH(QStringList, names);
    TdBitmaps other;
    other.Add("p", solid(1, 2, 5));
    other.Add("q", indexed(3, 1, 4));
    TdPersistent plain;
    TdBitmaps b;
    b.Add("mine", solid(4, 4, 0));
    const TdPersistent* src = source == "other"  ? &other
                              : source == "self" ? static_cast<TdPersistent*>(&b)
                              : source == "kind" ? &plain
                                                 : nullptr;
    // Null clears the collection; itself and a different kind leave "mine" in place, as the rows
    // expect.
    b.Assign(src);
    QCOMPARE(b.Names(), names);
    if (source == "other") {
        // Copied frames write the same bytes and keep their 8-bit format.
        QCOMPARE(b.toStreamBytes(), other.toStreamBytes());
        QCOMPARE(b.Items(1).format(), QImage::Format_Indexed8);
    }
}

void TestBitmaps::addKeepsOwnCopyAndChecksNames() {
    TdBitmaps b;
    QImage img = solid(2, 2, qRgb(10, 20, 30));
    // Add returns the new frame's index.
    QCOMPARE(b.Add("a", img), 0);
    // Changing and then releasing the caller's image leaves the stored frame with its original
    // colour.
    img.setPixel(0, 0, qRgb(255, 0, 0));
    img = QImage();
    QCOMPARE(b.Items(0).pixel(0, 0), qRgb(10, 20, 30));

    // Names of up to 255 characters are accepted. 256 characters, an embedded zero and a character
    // outside Latin-1 each throw, and none of these failed adds changes the count.
    QCOMPARE(b.Add(QString(255, 'x'), img), 1);
    QVERIFY_THROWS_EXCEPTION(TdError, b.Add(QString(256, 'x'), img));
    QVERIFY_THROWS_EXCEPTION(TdError, b.Add(QString::fromLatin1("a\0b", 3), img));
    QVERIFY_THROWS_EXCEPTION(TdError, b.Add(QStringLiteral("\u20ac"), img));
    QCOMPARE(b.Count(), 2);
    // the 255-character name round-trips
    TdBitmaps back;
    back.loadFromBytes(b.toStreamBytes());
    QCOMPARE(back.Names(), b.Names());
    // A null image is stored and read back as null.
    QVERIFY(back.Items(1).isNull());

    // Clear empties both frames and names, and indices restart at 0.
    b.Clear();
    QCOMPARE(b.Count(), 0);
    QVERIFY(b.Names().isEmpty());
    QCOMPARE(b.Add("again", img), 0);
}

void TestBitmaps::itemsIndexError() {
    TdBitmaps b;
    b.Add("a", QImage());
    // Indices below zero and at or past Count throw TdIndexError, and the message includes the
    // index.
    for (int i : {-1, 1, 5}) {
        try {
            b.Items(i);
            QFAIL("no error");
        } catch (const TdIndexError& e) {
            QCOMPARE(e.message(), QStringLiteral("List index out of bounds (%1)").arg(i));
        }
    }
}

void TestBitmaps::files() {
    QTemporaryDir dir;
    const QString path = dir.filePath("set.dbm");
    TdBitmaps b;
    b.Add("one", solid(3, 3, qRgb(7, 7, 7)));
    // Saving twice to one path overwrites the file rather than failing.
    b.SaveToFile(path);
    b.SaveToFile(path); // overwrites
    TdBitmaps r;
    r.Add("before", QImage());
    // LoadFromFile appends like loadFromBytes, so "before" stays first.
    r.LoadFromFile(path);
    QCOMPARE(r.Names(), QStringList({"before", "one"}));
    // A missing file and a missing directory both throw, and the failed load leaves the two frames
    // in place.
    QVERIFY_THROWS_EXCEPTION(TdError, r.LoadFromFile(dir.filePath("missing.dbm")));
    QVERIFY_THROWS_EXCEPTION(TdError, b.SaveToFile(dir.filePath("no/such/dir/x.dbm")));
    QCOMPARE(r.Count(), 2);
}

void TestBitmaps::storedFrameSets_data() {
    QTest::addColumn<QString>("set");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::addColumn<int>("bits");
    // Numbered names with two zero-padded digits; for example seq("gear", 0, 7) gives gear00 to
    // gear07.
    auto seq = [](const QString& prefix, int from, int to) {
        QStringList l;
        for (int i = from; i <= to; ++i)
            l << prefix + QStringLiteral("%1").arg(i, 2, 10, QChar('0'));
        return l;
    };
    auto same = [](QSize s, int n) { return QList<QSize>(n, s); };
    QTest::newRow("GEAR") << "GEAR" << seq("gear", 0, 7) << same({48, 50}, 8) << 24;
    QTest::newRow("CYLINDER_RIGHT")
        << "CYLINDER_RIGHT" << seq("cylinder_left_", 0, 10) << same({96, 16}, 11) << 8;
    QTest::newRow("CYLINDER_LEFT_MIRRORED")
        << "CYLINDER_LEFT_MIRRORED" << seq("cylinder_left_", 0, 10) << same({96, 16}, 11) << 8;
    QTest::newRow("CYLINDER_DOWN")
        << "CYLINDER_DOWN" << seq("cylinder_down_", 0, 10) << same({16, 96}, 11) << 8;
    QTest::newRow("CYLINDER_UP") << "CYLINDER_UP" << seq("cylinder_up_", 0, 10)
                                 << same({16, 96}, 11) << 8;
    QTest::newRow("FLOW") << "FLOW" << seq("flow", 1, 4) << same({12, 32}, 4) << 24;
    QTest::newRow("SPRAY_S") << "SPRAY_S" << seq("spray_s", 1, 5) << same({36, 32}, 5) << 24;
    QTest::newRow("SPRAY_N") << "SPRAY_N" << seq("spray_n", 1, 5) << same({36, 32}, 5) << 24;
    QTest::newRow("FAN2_WEST") << "FAN2_WEST" << seq("fan2_west", 0, 1) << same({48, 48}, 2) << 24;
    QTest::newRow("FAN2") << "FAN2" << seq("fan2_", 0, 1) << same({48, 48}, 2) << 24;
    QTest::newRow("HOOK_CARRIERS")
        << "HOOK_CARRIERS" << QStringList{"hookg", "part01y", "part02y", "part03y"}
        << QList<QSize>{{9, 9}, {96, 16}, {48, 16}, {32, 16}} << 24;
}

void TestBitmaps::storedFrameSets() {
    QFETCH(QString, set);
    QFETCH(QStringList, names);
    QFETCH(QList<QSize>, sizes);
    QFETCH(int, bits);
    QVERIFY(allFrameSets().contains(set));
    TdBitmaps b;
    // The compared names hold only the set's frames, so loading a set must drop this stale frame.
    b.Add("stale", QImage());
    QString err;
    // loaded as a view loads it, in any letter case
    QVERIFY2(loadFrameSet(set.toLower(), b, &err), qPrintable(err));
    QCOMPARE(b.Names(), names);
    const QRgb background = platform::toQRgb(FrameBackground);
    for (int i = 0; i < b.Count(); ++i) {
        const QImage& f = b.Items(i);
        QCOMPARE(f.size(), sizes[i]);
        QCOMPARE(f.format(), bits == 8 ? QImage::Format_Indexed8 : QImage::Format_RGB32);
        if (bits == 8)
            QCOMPARE(f.colorCount(), 256);
        // The bottom-left pixel of every frame is the background colour; OR-ing in 0xFF000000 sets
        // the alpha to opaque before comparing with the converted FrameBackground.
        QCOMPARE(f.pixel(0, f.height() - 1) | 0xFF000000u, background);
    }
    // and written back byte for byte
    QCOMPARE(b.toStreamBytes(), platform::frameSet(set));
    // An unknown set returns false and leaves the collection empty.
    QVERIFY(!loadFrameSet("NO_SUCH_SET", b, &err));
    QCOMPARE(b.Count(), 0);
}

// The pictures show what the plant models rely on: the dial turns
// clockwise, and each cylinder's rod grows towards its side.
void TestBitmaps::frameContent() {
    TdBitmaps gear;
    QVERIFY(loadFrameSet(frameset::Gear, gear));
    // Where the red hand is, per frame: up, up-right, right, ... clockwise.
    const QPoint dir[8] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
    for (int i = 0; i < 8; ++i) {
        const QImage& f = gear.Items(i);
        // The dial centre is (27, 25) in the 48 x 50 frames and the probe sits 8 pixels out; for
        // frame 2 that means red at (35, 25) and strong green at (19, 25).
        const QPoint p = QPoint(27, 25) + dir[i] * 8;
        const QRgb c = f.pixel(p);
        QVERIFY2(qRed(c) > 180 && qGreen(c) < 80 && qBlue(c) < 80, qPrintable(QString::number(i)));
        const QRgb opposite = f.pixel(QPoint(27, 25) - dir[i] * 8);
        QVERIFY(qGreen(opposite) > 150);
    }

    struct Case {
        const char* set;
        bool horizontal;
        bool towardsEnd; // rod grows towards x or y = size - 1
    };
    for (const Case& c :
         {Case{frameset::CylinderRight, true, true},
          Case{frameset::CylinderLeftMirrored, true, false},
          Case{frameset::CylinderDown, false, true}, Case{frameset::CylinderUp, false, false}}) {
        TdBitmaps b;
        QVERIFY(loadFrameSet(c.set, b));
        int last = -1;
        for (int i = 0; i < b.Count(); ++i) {
            const QImage& f = b.Items(i);
            // As in storedFrameSets, the bottom-left pixel serves as the background colour.
            const QRgb bg = f.pixel(0, f.height() - 1);
            const int len = c.horizontal ? f.width() : f.height();
            // extent of the drawing along the stroke, from the far side
            int reach = 0;
            for (int k = 0; k < len; ++k) {
                // k counts from the edge the rod starts at. For rods growing towards 0 the scan
                // runs from len - 1 downwards, so reach is measured from that side in every case.
                const int along = c.towardsEnd ? k : len - 1 - k;
                bool drawn = false;
                for (int j = 0; j < (c.horizontal ? f.height() : f.width()); ++j)
                    drawn |= (c.horizontal ? f.pixel(along, j) : f.pixel(j, along)) != bg;
                // reach ends as one past the farthest line holding any non-background pixel.
                if (drawn)
                    reach = k + 1;
            }
            // Reach must grow strictly from one frame to the next.
            QVERIFY2(reach > last, c.set);
            last = reach;
        }
        QCOMPARE(last, 96); // fully out at frame 10
    }
}

QTEST_MAIN(TestBitmaps)
#include "tst_bitmaps.moc"
