#include "s7prosim.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace linkproto;

namespace {

constexpr std::int32_t InvType = std::int32_t(0x80040206u);

QString sysError(const char* what) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

// ---------------------------------------------------------------------------
// SocketS7Engine

SocketS7Engine::SocketS7Engine(QString socketPath) : path_(std::move(socketPath)) {}

SocketS7Engine::~SocketS7Engine() {
    delete notifier_;
    notifier_ = nullptr;
    closeSocket();
}

void SocketS7Engine::closeSocket() {
    if (notifier_) {
        notifier_->setEnabled(false);
        // May run inside the notifier's own signal.
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    decoder_.reset();
    lastSnapshotByte_ = -1;
}

std::int32_t SocketS7Engine::fault(const QString& why) {
    lastError_ = why;
    closeSocket();
    reportConnectionError(StatusFail);
    return StatusFail;
}

std::uint16_t SocketS7Engine::nextId() {
    if (++lastId_ == 0)
        lastId_ = 1;
    return lastId_;
}

std::int32_t SocketS7Engine::connect() {
    if (fd_ >= 0)
        return StatusOk;
    if (trainerName_.isEmpty())
        return connectWith(hello());
    // A PLC of an earlier version knows only the plain Hello and hangs up
    // on one naming the trainer: then greet it the old way.
    const std::int32_t r = connectWith(hello(Version, trainerName_));
    if (r != StatusFail || !helloRejected_)
        return r;
    return connectWith(hello());
}

std::int32_t SocketS7Engine::connectWith(const QByteArray& helloFrame) {
    helloRejected_ = false;
    peerClosed_ = false;
    QString path = path_;
    if (path.isEmpty()) {
        QString why;
        path = defaultSocketPath(&why);
        if (path.isEmpty()) {
            lastError_ = why;
            return StatusFail;
        }
    }
    const QByteArray native = path.toLocal8Bit();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (std::size_t(native.size()) >= sizeof(addr.sun_path)) {
        lastError_ = QStringLiteral("socket path %1 is too long").arg(path);
        return StatusFail;
    }
    std::memcpy(addr.sun_path, native.constData(), std::size_t(native.size()));

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        lastError_ = sysError("socket");
        return StatusFail;
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        // Nobody listening (no file, a stale socket, a full queue).
        lastError_ = QStringLiteral("no PLC at %1 (%2)")
                         .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        ::close(fd);
        return StatusFail;
    }
    fd_ = fd;
    decoder_.reset();

    const auto deadline = Clock::now() + timeout_;
    Message m;
    // A PLC that refuses may hang up before our Hello is out; its Refused
    // is still there to read.
    const bool sent = sendAll(helloFrame, deadline);
    const QString sendError = lastError_;
    if (!receive(m, deadline) || (!sent && m.type != Type::Refused)) {
        if (!sent)
            lastError_ = sendError;
        // Our Hello went out and the PLC answered nothing before it hung up.
        helloRejected_ = sent && peerClosed_;
        closeSocket();
        return StatusFail;
    }
    if (m.type == Type::Refused) {
        lastError_ = QStringLiteral("the PLC refused the link: %1").arg(QString::fromUtf8(m.data));
        closeSocket();
        return m.status != StatusOk ? m.status : StatusFail;
    }
    if (m.type != Type::Welcome) {
        lastError_ = QStringLiteral("%1 where Welcome was expected").arg(typeName(m.type));
        closeSocket();
        return StatusFail;
    }
    if (m.version != Version) {
        lastError_ = QStringLiteral("the PLC speaks link version %1, expected %2")
                         .arg(m.version)
                         .arg(Version);
        closeSocket();
        return StatusVersion;
    }
    if (QCoreApplication::instance()) {
        notifier_ = new QSocketNotifier(qintptr(fd_), QSocketNotifier::Read);
        QObject::connect(notifier_, &QSocketNotifier::activated, notifier_,
                         [this] { serviceIdle(); });
    }
    lastError_.clear();
    // A state notice that came in the same read as the Welcome is already
    // in the decoder, where no socket notice would announce it: report it now.
    serviceIdle();
    if (fd_ < 0)
        return StatusFail;
    return StatusOk;
}

std::int32_t SocketS7Engine::disconnect() {
    closeSocket();
    return StatusOk;
}

bool SocketS7Engine::sendAll(const QByteArray& bytes, Clock::time_point deadline) {
    const char* p = bytes.constData();
    std::size_t left = std::size_t(bytes.size());
    while (left > 0) {
        const ssize_t n = ::send(fd_, p, left, MSG_NOSIGNAL);
        if (n > 0) {
            p += n;
            left -= std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd pfd{fd_, POLLOUT, 0};
            if (ms.count() > 0 && ::poll(&pfd, 1, int(ms.count())) > 0)
                continue;
            lastError_ =
                QStringLiteral("the PLC took no request within %1 ms").arg(timeout_.count());
            return false;
        }
        lastError_ = sysError("sending to the PLC");
        return false;
    }
    return true;
}

// Next message that is not a state notice; notices met on the way are
// reported. False with lastError_ set on timeout, end of stream or garbage.
bool SocketS7Engine::receive(Message& out, Clock::time_point deadline) {
    char buf[512];
    for (;;) {
        for (;;) {
            const auto r = decoder_.next(out);
            if (r == Decoder::Error) {
                lastError_ = decoder_.errorString();
                return false;
            }
            if (r == Decoder::NeedMore)
                break;
            if (out.type != Type::State)
                return true;
            reportState(QString::fromLatin1(out.data));
        }
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n > 0) {
            decoder_.append(buf, std::size_t(n));
            continue;
        }
        if (n == 0) {
            lastError_ = QStringLiteral("the PLC closed the link");
            peerClosed_ = true;
            return false;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            peerClosed_ = errno == ECONNRESET;
            lastError_ = sysError("receiving from the PLC");
            return false;
        }
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd pfd{fd_, POLLIN, 0};
        if (ms.count() <= 0 || ::poll(&pfd, 1, int(ms.count())) == 0) {
            lastError_ =
                QStringLiteral("no answer from the PLC within %1 ms").arg(timeout_.count());
            return false;
        }
    }
}

std::int32_t SocketS7Engine::call(const QByteArray& request, std::uint16_t id, Type replyType,
                                  Message& reply) {
    const auto deadline = Clock::now() + timeout_;
    if (!sendAll(request, deadline) || !receive(reply, deadline))
        return fault(lastError_);
    if (reply.type != replyType || reply.id != id)
        return fault(QStringLiteral("%1 %2 in answer to request %3, expected %4")
                         .arg(typeName(reply.type))
                         .arg(reply.id)
                         .arg(id)
                         .arg(typeName(replyType)));
    return StatusOk;
}

std::int32_t SocketS7Engine::writeInputByte(int byteIndex, std::uint8_t value) {
    return writeInputBlock(byteIndex, std::span<const std::uint8_t>(&value, 1));
}

std::int32_t SocketS7Engine::writeInputBlock(int first, std::span<const std::uint8_t> data) {
    if (fd_ < 0)
        return StatusNotConnected;
    lastSnapshotByte_ = -1;
    const std::uint16_t id = nextId();
    Message reply;
    if (const auto r =
            call(linkproto::writeInputs(id, std::uint8_t(first), data), id, Type::Status, reply);
        r != StatusOk)
        return r;
    return reply.status;
}

std::int32_t SocketS7Engine::readOutputByte(int byteIndex, std::uint8_t& value) {
    if (fd_ < 0)
        return StatusNotConnected;
    if (lastSnapshotByte_ >= 0 && byteIndex > lastSnapshotByte_) {
        lastSnapshotByte_ = byteIndex;
        value = snapshot_[std::size_t(byteIndex)];
        return StatusOk;
    }
    lastSnapshotByte_ = -1;
    const std::uint16_t id = nextId();
    Message reply;
    if (const auto r = call(linkproto::readOutputs(id, 0, ImageSize), id, Type::Outputs, reply);
        r != StatusOk)
        return r;
    if (reply.status != StatusOk)
        return reply.status;
    if (reply.data.size() != ImageSize)
        return fault(QStringLiteral("Outputs reply with %1 bytes, expected %2")
                         .arg(reply.data.size())
                         .arg(ImageSize));
    std::memcpy(snapshot_.data(), reply.data.constData(), snapshot_.size());
    lastSnapshotByte_ = byteIndex;
    value = snapshot_[std::size_t(byteIndex)];
    return StatusOk;
}

void SocketS7Engine::serviceIdle() {
    if (fd_ < 0)
        return;
    char buf[512];
    for (;;) {
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n > 0) {
            decoder_.append(buf, std::size_t(n));
            continue;
        }
        if (n == 0) {
            fault(QStringLiteral("the PLC closed the link"));
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            break;
        fault(sysError("receiving from the PLC"));
        return;
    }
    Message m;
    for (;;) {
        const auto r = decoder_.next(m);
        if (r == Decoder::NeedMore)
            return;
        if (r == Decoder::Error) {
            fault(decoder_.errorString());
            return;
        }
        if (m.type != Type::State) {
            fault(
                QStringLiteral("%1 from the PLC while no call was waiting").arg(typeName(m.type)));
            return;
        }
        reportState(QString::fromLatin1(m.data));
    }
}

// ---------------------------------------------------------------------------
// ScriptedS7Engine

void ScriptedS7Engine::answer(int dispid, int nth, std::int32_t result) {
    scripted_.append({dispid, nth, result});
}

void ScriptedS7Engine::answerAll(int dispid, std::int32_t result) {
    scripted_.append({dispid, 0, result});
}

int ScriptedS7Engine::count(int dispid) const {
    int n = 0;
    for (const auto& c : calls)
        n += c.dispid == dispid;
    return n;
}

std::int32_t ScriptedS7Engine::result(int dispid) {
    const int nth = count(dispid);
    for (const auto& s : scripted_)
        if (s[0] == dispid && (s[1] == 0 || s[1] == nth))
            return s[2];
    if (dispid == DispConnect)
        return listening ? StatusOk : StatusFail;
    if (dispid != DispDisconnect && !connected_)
        return StatusNotConnected;
    return StatusOk;
}

std::int32_t ScriptedS7Engine::connect() {
    calls.append({DispConnect, -1, {}});
    const auto r = result(DispConnect);
    connected_ = connected_ || r == StatusOk;
    return r;
}

std::int32_t ScriptedS7Engine::disconnect() {
    calls.append({DispDisconnect, -1, {}});
    connected_ = false;
    return result(DispDisconnect);
}

std::int32_t ScriptedS7Engine::writeInputByte(int byteIndex, std::uint8_t value) {
    calls.append({DispWriteInputByte, byteIndex, QByteArray(1, char(value))});
    const auto r = result(DispWriteInputByte);
    if (r >= 0)
        inputs[std::size_t(byteIndex)] = value;
    return r;
}

std::int32_t ScriptedS7Engine::readOutputByte(int byteIndex, std::uint8_t& value) {
    calls.append({DispReadOutputByte, byteIndex, {}});
    const auto r = result(DispReadOutputByte);
    value = outputs[std::size_t(byteIndex)];
    return r;
}

std::int32_t ScriptedS7Engine::writeInputBlock(int first, std::span<const std::uint8_t> data) {
    calls.append({DispWriteInputBlock, first,
                  QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()))});
    const auto r = result(DispWriteInputBlock);
    if (r == StatusOk)
        std::copy(data.begin(), data.end(), inputs.begin() + first);
    return r;
}

// ---------------------------------------------------------------------------
// TS7ProSim

TS7ProSim::TS7ProSim(QObject* parent) : QObject(parent) {
    setEngine(std::make_unique<SocketS7Engine>());
}

TS7ProSim::~TS7ProSim() {
    if (engine_)
        engine_->setEvents(nullptr);
}

void TS7ProSim::setEngine(std::unique_ptr<S7Engine> engine) {
    if (engine_)
        engine_->setEvents(nullptr);
    engine_ = std::move(engine);
    engine_->setEvents(this);
    engine_->setCallTimeout(timeout_);
    pending_.clear();
    stateReported_ = false;
}

void TS7ProSim::setCallTimeout(std::chrono::milliseconds t) {
    timeout_ = t;
    engine_->setCallTimeout(t);
}

std::int32_t TS7ProSim::Connect() {
    // Connecting again keeps the connection and what it has reported.
    if (isConnected())
        return 0;
    // Whatever was still queued belongs to an earlier connection.
    pending_.clear();
    stateReported_ = false;
    const std::int32_t r = engine_->connect();
    if (r != 0) {
        pending_.clear(); // nothing of a failed connection is reported
        stateReported_ = false;
    }
    return r;
}

std::int32_t TS7ProSim::Disconnect() {
    pending_.clear();
    stateReported_ = false;
    return engine_->disconnect();
}

std::int32_t TS7ProSim::WriteInputByte(std::int32_t byteIndex, std::int32_t bitIndex,
                                       std::uint8_t value) {
    if (byteIndex < 0 || byteIndex >= ImageSize)
        return StatusInvByteIndex;
    if (bitIndex != 0)
        return InvType;
    return engine_->writeInputByte(byteIndex, value);
}

std::int32_t TS7ProSim::ReadOutputByte(std::int32_t byteIndex, std::int32_t bitIndex,
                                       std::int32_t dataType, std::uint8_t& value) {
    if (byteIndex < 0 || byteIndex >= ImageSize)
        return StatusInvByteIndex;
    if (bitIndex != 0 || dataType != 2)
        return InvType;
    return engine_->readOutputByte(byteIndex, value);
}

std::int32_t TS7ProSim::WriteInputBlock(std::int32_t startIndex,
                                        std::span<const std::uint8_t> data) {
    if (startIndex < 0 || data.empty() || std::size_t(startIndex) + data.size() > ImageSize)
        return StatusInvByteCount;
    return engine_->writeInputBlock(startIndex, data);
}

void TS7ProSim::engineStateChanged(const QString& newState) {
    stateReported_ = true;
    queue({false, newState, 0});
}

void TS7ProSim::engineConnectionError(const QString& engine, std::int32_t code) {
    queue({true, engine, code});
}

void TS7ProSim::queue(Event e) {
    pending_.push_back(std::move(e));
    if (!deliveryPosted_) {
        deliveryPosted_ = true;
        QMetaObject::invokeMethod(this, &TS7ProSim::deliverEvents, Qt::QueuedConnection);
    }
}

void TS7ProSim::deliverEvents() {
    deliveryPosted_ = false;
    // A handler may show a box whose event loop delivers further events or
    // closes the link (which clears the queue): take one at a time.
    while (!pending_.empty()) {
        Event e = std::move(pending_.front());
        pending_.pop_front();
        if (!enabled_)
            continue;
        if (e.connectionError)
            emit ConnectionError(e.text, e.code);
        else
            emit PLCSimStateChanged(e.text);
    }
}
