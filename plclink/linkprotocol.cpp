#include "linkprotocol.h"

#include <cstring>

namespace linkproto {

namespace {

void putU16(QByteArray& b, std::uint16_t v) {
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}

void putI32(QByteArray& b, std::int32_t v) {
    const auto u = std::uint32_t(v);
    for (int i = 0; i < 4; ++i)
        b.append(char((u >> (8 * i)) & 0xFF));
}

std::uint16_t getU16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}

std::int32_t getI32(const std::uint8_t* p) {
    return std::int32_t(std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) |
                        (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24));
}

QByteArray frame(Type t, std::uint16_t id, const QByteArray& payload) {
    QByteArray b;
    b.reserve(HeaderSize + payload.size());
    putU16(b, std::uint16_t(3 + payload.size()));
    b.append(char(t));
    putU16(b, id);
    b.append(payload);
    return b;
}

QString hex(unsigned v, int width) {
    return QStringLiteral("0x%1").arg(v, width, 16, QLatin1Char('0'));
}

bool printableAscii(const std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] < 0x20 || p[i] > 0x7E)
            return false;
    return true;
}

} // namespace

QString typeName(Type t) {
    switch (t) {
    case Type::Hello:
        return QStringLiteral("Hello");
    case Type::ReadOutputs:
        return QStringLiteral("ReadOutputs");
    case Type::WriteInputs:
        return QStringLiteral("WriteInputs");
    case Type::Welcome:
        return QStringLiteral("Welcome");
    case Type::Refused:
        return QStringLiteral("Refused");
    case Type::Status:
        return QStringLiteral("Status");
    case Type::Outputs:
        return QStringLiteral("Outputs");
    case Type::State:
        return QStringLiteral("State");
    }
    return QStringLiteral("type ") + hex(unsigned(t), 2);
}

QByteArray encode(const Message& m) {
    QByteArray p;
    switch (m.type) {
    case Type::Hello:
        p.append(Magic, 4);
        p.append(char(m.version));
        p.append(m.data.left(MaxTrainerName));
        break;
    case Type::Welcome:
        p.append(Magic, 4);
        p.append(char(m.version));
        break;
    case Type::ReadOutputs:
        p.append(char(m.first));
        p.append(char(m.count));
        break;
    case Type::WriteInputs:
        p.append(char(m.first));
        p.append(m.data);
        break;
    case Type::Refused:
    case Type::Status:
    case Type::Outputs:
        putI32(p, m.status);
        p.append(m.data);
        break;
    case Type::State:
        p.append(m.data);
        break;
    }
    return frame(m.type, m.id, p);
}

QByteArray hello(std::uint8_t version, const QByteArray& trainer) {
    Message m;
    m.type = Type::Hello;
    m.version = version;
    m.data = trainer;
    return encode(m);
}

QByteArray welcome(std::uint8_t version) {
    Message m;
    m.type = Type::Welcome;
    m.version = version;
    return encode(m);
}

QByteArray refused(std::int32_t status, const QByteArray& reason) {
    Message m;
    m.type = Type::Refused;
    m.status = status;
    m.data = reason.left(MaxReasonText);
    return encode(m);
}

QByteArray readOutputs(std::uint16_t id, std::uint8_t first, std::uint8_t count) {
    Message m;
    m.type = Type::ReadOutputs;
    m.id = id;
    m.first = first;
    m.count = count;
    return encode(m);
}

QByteArray writeInputs(std::uint16_t id, std::uint8_t first, std::span<const std::uint8_t> data) {
    Message m;
    m.type = Type::WriteInputs;
    m.id = id;
    m.first = first;
    m.data = QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
    return encode(m);
}

QByteArray statusReply(std::uint16_t id, std::int32_t status) {
    Message m;
    m.type = Type::Status;
    m.id = id;
    m.status = status;
    return encode(m);
}

QByteArray outputsReply(std::uint16_t id, std::int32_t status, std::span<const std::uint8_t> data) {
    Message m;
    m.type = Type::Outputs;
    m.id = id;
    m.status = status;
    m.data = QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
    return encode(m);
}

QByteArray stateNotice(const QByteArray& text) {
    Message m;
    m.type = Type::State;
    m.data = text;
    return encode(m);
}

QString parseBody(Side side, std::span<const std::uint8_t> body, Message& out) {
    if (body.size() < 3)
        return QStringLiteral("frame body of %1 bytes is shorter than type and id")
            .arg(body.size());
    const auto type = Type(body[0]);
    const std::uint16_t id = getU16(body.data() + 1);
    const std::uint8_t* p = body.data() + 3;
    const std::size_t n = body.size() - 3;
    const QString name = typeName(type);

    const bool fromTrainer =
        type == Type::Hello || type == Type::ReadOutputs || type == Type::WriteInputs;
    const bool fromPlc = type == Type::Welcome || type == Type::Refused || type == Type::Status ||
                         type == Type::Outputs || type == Type::State;
    if (!fromTrainer && !fromPlc)
        return QStringLiteral("unknown message type %1").arg(hex(body[0], 2));
    if (side == Side::FromTrainer && !fromTrainer)
        return QStringLiteral("%1 is not a message a trainer sends").arg(name);
    if (side == Side::FromPlc && !fromPlc)
        return QStringLiteral("%1 is not a message a PLC sends").arg(name);

    Message m;
    m.type = type;
    m.id = id;
    auto badLength = [&](const char* expected) {
        return QStringLiteral("%1 payload of %2 bytes, expected %3")
            .arg(name)
            .arg(n)
            .arg(QLatin1String(expected));
    };
    auto needZeroId = [&]() -> QString {
        if (id != 0)
            return QStringLiteral("%1 carries id %2, expected 0").arg(name).arg(id);
        return {};
    };

    switch (type) {
    case Type::Hello:
    case Type::Welcome: {
        // A Hello may name the trainer after the version.
        const std::size_t most = type == Type::Hello ? 5 + MaxTrainerName : 5;
        if (n < 5 || n > most)
            return badLength(type == Type::Hello ? "5 to 37" : "5");
        if (std::memcmp(p, Magic, 4) != 0)
            return QStringLiteral("%1 without the TRVK mark").arg(name);
        if (QString e = needZeroId(); !e.isEmpty())
            return e;
        m.version = p[4];
        for (std::size_t i = 5; i < n; ++i) {
            const char c = char(p[i]);
            const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '_' || c == '-';
            if (!ok)
                return QStringLiteral("%1 names the trainer with byte %2 at %3")
                    .arg(name, hex(p[i], 2))
                    .arg(i);
        }
        m.data = QByteArray(reinterpret_cast<const char*>(p) + 5, qsizetype(n - 5));
        break;
    }
    case Type::ReadOutputs:
        if (n != 2)
            return badLength("2");
        m.first = p[0];
        m.count = p[1];
        if (m.count < 1 || int(m.first) + int(m.count) > ImageSize)
            return QStringLiteral("ReadOutputs of %1 bytes from byte %2 reaches past byte 15")
                .arg(m.count)
                .arg(m.first);
        break;
    case Type::WriteInputs:
        if (n < 2 || n > 1 + ImageSize)
            return badLength("2..17");
        m.first = p[0];
        if (int(m.first) + int(n - 1) > ImageSize)
            return QStringLiteral("WriteInputs of %1 bytes from byte %2 reaches past byte 15")
                .arg(n - 1)
                .arg(m.first);
        m.data = QByteArray(reinterpret_cast<const char*>(p + 1), qsizetype(n - 1));
        break;
    case Type::Refused:
        if (n < 4 || n > 4 + MaxReasonText)
            return badLength("4..52");
        if (QString e = needZeroId(); !e.isEmpty())
            return e;
        m.status = getI32(p);
        m.data = QByteArray(reinterpret_cast<const char*>(p + 4), qsizetype(n - 4));
        break;
    case Type::Status:
        if (n != 4)
            return badLength("4");
        m.status = getI32(p);
        break;
    case Type::Outputs:
        if (n < 4 || n > 4 + ImageSize)
            return badLength("4..20");
        m.status = getI32(p);
        m.data = QByteArray(reinterpret_cast<const char*>(p + 4), qsizetype(n - 4));
        break;
    case Type::State:
        if (n < 1 || n > MaxStateText)
            return badLength("1..16");
        if (QString e = needZeroId(); !e.isEmpty())
            return e;
        if (!printableAscii(p, n))
            return QStringLiteral("State text holds a character outside printable ASCII");
        m.data = QByteArray(reinterpret_cast<const char*>(p), qsizetype(n));
        break;
    }
    out = std::move(m);
    return {};
}

void Decoder::append(const char* bytes, std::size_t n) {
    if (failed_ || n == 0)
        return;
    // Drop what has been taken before growing the buffer.
    if (pos_ > 0 && pos_ == std::size_t(buf_.size())) {
        offset_ += pos_;
        buf_.clear();
        pos_ = 0;
    } else if (pos_ > 4096) {
        offset_ += pos_;
        buf_.remove(0, qsizetype(pos_));
        pos_ = 0;
    }
    buf_.append(bytes, qsizetype(n));
}

Decoder::Result Decoder::next(Message& out) {
    if (failed_)
        return Error;
    const std::size_t avail = std::size_t(buf_.size()) - pos_;
    if (avail < 2)
        return NeedMore;
    const auto* p = reinterpret_cast<const std::uint8_t*>(buf_.constData()) + pos_;
    const std::uint16_t len = getU16(p);
    if (len < 3 || len > MaxBody)
        return fail(QStringLiteral("frame length %1 outside 3..%2").arg(len).arg(MaxBody));
    if (avail < std::size_t(2 + len))
        return NeedMore;
    const QString e = parseBody(side_, std::span<const std::uint8_t>(p + 2, len), out);
    if (!e.isEmpty())
        return fail(e);
    pos_ += 2 + len;
    return Ok;
}

Decoder::Result Decoder::fail(const QString& what) {
    failed_ = true;
    error_ = QStringLiteral("link message at byte %1: %2").arg(offset_ + pos_).arg(what);
    return Error;
}

void Decoder::reset() {
    buf_.clear();
    pos_ = 0;
    offset_ = 0;
    failed_ = false;
    error_.clear();
}

} // namespace linkproto

// ---------------------------------------------------------------------------

#include <QStandardPaths>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace linkproto {

QString defaultSocketPath(QString* error) {
    const QByteArray env = qgetenv(SocketEnv);
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) {
        // No runtime folder: keep a private one of our own under /tmp.
        dir = QStringLiteral("/tmp/trenvik-%1").arg(::getuid());
        const QByteArray d = dir.toLocal8Bit();
        if (::mkdir(d.constData(), 0700) != 0 && errno != EEXIST) {
            if (error)
                *error = QStringLiteral("cannot create %1: %2")
                             .arg(dir, QString::fromLocal8Bit(std::strerror(errno)));
            return {};
        }
        struct stat st {};
        if (::lstat(d.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
            (st.st_mode & 077) != 0) {
            if (error)
                *error = QStringLiteral("%1 is not a private folder of this user").arg(dir);
            return {};
        }
    }
    return dir + QLatin1Char('/') + QLatin1String(SocketName);
}

} // namespace linkproto
