// Frame collections and the stored-value filers they are read and written
// through.

#include "dsprite.h"

#include "bmp.h"

#include <QBuffer>
#include <QFile>
#include <algorithm>

namespace sprites {

using platform::TColor;

TdIndexError::TdIndexError(int index)
    : TdError(QStringLiteral("List index out of bounds (%1)").arg(index)) {}

// ---------------------------------------------------------------- filers

void TdValueWriter::DefineBinaryProperty(const QString& name, const Reader&, const Writer& write,
                                         bool hasData) {
    if (!hasData)
        return;
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    write(buf);
    values.append({name, bytes});
}

void TdValueReader::DefineBinaryProperty(const QString& name, const Reader& read, const Writer&,
                                         bool) {
    for (const auto& [key, bytes] : values) {
        if (key != name)
            continue;
        QByteArray copy = bytes;
        QBuffer buf(&copy);
        buf.open(QIODevice::ReadOnly);
        read(buf);
        return;
    }
}

// ---------------------------------------------------------------- TdPersistent

void TdPersistent::EndUpdate() {
    if (m_updateCount > 0)
        --m_updateCount;
    Changed();
}

void TdPersistent::Changed() {
    if (m_updateCount == 0 && OnChange)
        OnChange(this);
}

bool TdPersistent::AssignTo(TdPersistent*) const {
    return false;
}
void TdPersistent::DefineProperties(TdFiler&) {}
void TdPersistent::Assign(const TdPersistent* source) {
    if (source)
        source->AssignTo(this);
}

// ---------------------------------------------------------------- TdBitmaps

namespace {

quint32 le32(const QByteArray& b) {
    const auto* p = reinterpret_cast<const uchar*>(b.constData());
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

QByteArray le32Bytes(quint32 v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// The name as it is stored: Latin-1 bytes, checked.
QByteArray storedName(const QString& name) {
    if (name.size() > TdBitmaps::MaxNameLength)
        throw TdError(QStringLiteral("Frame name too long: %1 characters, at most %2")
                          .arg(name.size())
                          .arg(TdBitmaps::MaxNameLength));
    for (const QChar c : name) {
        if (c.unicode() == 0)
            throw TdError(QStringLiteral("Frame name \"%1\" holds a zero character")
                              .arg(QString(name).replace(QChar(0), QChar('?'))));
        if (c.unicode() > 0xFF)
            throw TdError(QStringLiteral("Frame name \"%1\" is not an 8-bit name").arg(name));
    }
    return name.toLatin1();
}

} // namespace

TdBitmaps::~TdBitmaps() {
    OnChange = nullptr;
    m_frames.clear();
    m_names.clear();
}

const QImage& TdBitmaps::Items(int index) const {
    if (index < 0 || index >= m_frames.size())
        throw TdIndexError(index);
    return m_frames[index];
}

int TdBitmaps::Add(const QString& name, const QImage& bitmap) {
    storedName(name);
    // QImage shares pixels until either side writes: a later change by the
    // caller detaches its copy, so the stored frame stays as it was.
    m_frames.append(bitmap);
    m_names.append(name);
    Changed();
    return Count() - 1;
}

void TdBitmaps::Clear() {
    TdUpdateBracket bracket(*this);
    m_frames.clear();
    m_names.clear();
}

void TdBitmaps::Assign(const TdPersistent* source) {
    if (!source) {
        Clear();
        return;
    }
    if (source == this)
        return;
    const auto* other = dynamic_cast<const TdBitmaps*>(source);
    if (!other)
        return;
    TdUpdateBracket bracket(*this);
    Clear();
    for (int i = 0; i < other->Count(); ++i)
        Add(other->m_names[i], other->m_frames[i]);
}

void TdBitmaps::DefineProperties(TdFiler& filer) {
    filer.DefineBinaryProperty(
        QStringLiteral("Bitmaps"), [this](QIODevice& d) { ReadData(d); },
        [this](QIODevice& d) { WriteData(d); }, Count() > 0);
}

void TdBitmaps::LoadFromStream(QIODevice& stream) {
    qint64 offset = 0; // from the start of this collection stream
    auto readField = [&](qint64 n, const QString& what) {
        const QByteArray b = stream.read(n);
        if (b.size() != n)
            throw TdError(QStringLiteral("Stream read error: the stream ends inside %1 (offset %2)")
                              .arg(what)
                              .arg(offset));
        offset += n;
        return b;
    };

    {
        const QByteArray sig = stream.read(4);
        if (sig.size() != 4 || le32(sig) != Signature)
            throw TdError(QStringLiteral("Invalid file format"));
        offset = 4;
    }
    const qint32 count = qint32(le32(readField(4, QStringLiteral("the frame count"))));
    for (qint32 i = 0; i < count; ++i) {
        const qint64 recordStart = offset;
        const qint32 len =
            qint32(le32(readField(4, QStringLiteral("the name length of frame %1").arg(i))));
        if (len < 1 || len > MaxNameLength + 1)
            throw TdError(QStringLiteral("Invalid name length %1 of frame %2 (offset %3)")
                              .arg(len)
                              .arg(i)
                              .arg(recordStart));
        const QByteArray raw = readField(len, QStringLiteral("the name of frame %1").arg(i));
        const int zero = raw.indexOf('\0');
        const QByteArray nameBytes = zero < 0 ? raw : raw.left(zero);
        if (nameBytes.size() > MaxNameLength)
            throw TdError(QStringLiteral("Name of frame %1 is not terminated (offset %2)")
                              .arg(i)
                              .arg(recordStart + 4));
        const QString name = QString::fromLatin1(nameBytes);
        QImage frame;
        QString err;
        qint64 length = 0;
        if (!platform::readBmp(stream, &frame, &err, &length))
            throw TdError(QStringLiteral("Invalid bitmap in frame %1 \"%2\" at offset %3: %4")
                              .arg(i)
                              .arg(name)
                              .arg(offset)
                              .arg(err));
        offset += length;
        Add(name, frame);
    }
}

void TdBitmaps::SaveToStream(QIODevice& stream) const {
    QByteArray out = le32Bytes(Signature) + le32Bytes(quint32(Count()));
    for (int i = 0; i < Count(); ++i) {
        const QByteArray name = storedName(m_names[i]);
        out += le32Bytes(quint32(name.size() + 1));
        out += name;
        out += '\0';
        out += platform::encodeBmp(m_frames[i]);
    }
    if (stream.write(out) != out.size())
        throw TdError(QStringLiteral("Stream write error: %1").arg(stream.errorString()));
}

void TdBitmaps::LoadFromFile(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw TdError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
    LoadFromStream(f);
}

void TdBitmaps::SaveToFile(const QString& fileName) const {
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw TdError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, f.errorString()));
    SaveToStream(f);
}

void TdBitmaps::ReadData(QIODevice& stream) {
    TdUpdateBracket bracket(*this);
    Clear();
    LoadFromStream(stream);
}

void TdBitmaps::WriteData(QIODevice& stream) {
    TdUpdateBracket bracket(*this);
    SaveToStream(stream);
}

QByteArray TdBitmaps::toStreamBytes() const {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    SaveToStream(buf);
    return bytes;
}

void TdBitmaps::loadFromBytes(const QByteArray& bytes) {
    QByteArray copy = bytes;
    QBuffer buf(&copy);
    buf.open(QIODevice::ReadOnly);
    LoadFromStream(buf);
}

} // namespace sprites
