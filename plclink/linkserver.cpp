#include "linkserver.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace linkproto;

namespace {

QString errnoText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// " (trenvik_softplc, process 1234)": who listens at the other end of a
// connected local socket, as far as the kernel tells; empty if unknown.
QString describePeer(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.pid <= 0)
        return {};
    QFile comm(QStringLiteral("/proc/%1/comm").arg(cred.pid));
    QString name;
    if (comm.open(QIODevice::ReadOnly))
        name = QString::fromLocal8Bit(comm.read(64)).trimmed();
    return name.isEmpty() ? QStringLiteral(" (process %1)").arg(cred.pid)
                          : QStringLiteral(" (%1, process %2)").arg(name).arg(cred.pid);
}

bool makeAddress(const QByteArray& native, sockaddr_un& addr) {
    addr = sockaddr_un{};
    addr.sun_family = AF_UNIX;
    if (std::size_t(native.size()) >= sizeof(addr.sun_path))
        return false;
    std::memcpy(addr.sun_path, native.constData(), std::size_t(native.size()));
    return true;
}

// Printable ASCII, at most MaxStateText characters: what a State notice may carry.
QByteArray stateBytes(const QString& s) {
    QByteArray out;
    for (QChar c : s) {
        if (c.unicode() >= 0x20 && c.unicode() <= 0x7E)
            out.append(char(c.unicode()));
        if (out.size() == MaxStateText)
            break;
    }
    return out;
}

} // namespace

LinkServer::LinkServer(PlcPort& plc, QObject* parent) : QObject(parent), plc_(plc) {
    helloTimer_ = new QTimer(this);
    helloTimer_->setSingleShot(true);
    connect(helloTimer_, &QTimer::timeout, this, &LinkServer::checkDeadlines);
}

void LinkServer::setClock(std::function<qint64()> clock) {
    clock_ = std::move(clock);
}

qint64 LinkServer::now() const {
    if (clock_)
        return clock_();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void LinkServer::checkDeadlines() {
    if (trainerFd_ < 0 || greeted_)
        return;
    // Whatever it sent meanwhile is judged first.
    serviceTrainer();
    if (trainerFd_ >= 0 && !greeted_ && now() - acceptedAt_ >= HelloDeadlineMs)
        dropTrainer(QStringLiteral("a client connected but never greeted: dropped"));
}

LinkServer::~LinkServer() {
    close();
}

bool LinkServer::fail(const QString& why) {
    error_ = why;
    return false;
}

bool LinkServer::listen(const QString& path) {
    close();
    error_.clear();
    path_ = path;
    if (path_.isEmpty()) {
        QString why;
        path_ = defaultSocketPath(&why);
        if (path_.isEmpty())
            return fail(why);
    }
    const QByteArray native = path_.toLocal8Bit();
    sockaddr_un addr;
    if (!makeAddress(native, addr))
        return fail(QStringLiteral("socket path %1 is too long").arg(path_));

    // Something already there: replace it only if it is a socket that no
    // PLC listens on any more (left behind by a crash).
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode))
            return fail(
                QStringLiteral("%1 exists and is not a socket; it was left alone").arg(path_));
        const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (probe < 0)
            return fail(QStringLiteral("socket: %1").arg(errnoText()));
        const int r = ::connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        const int err = errno;
        const QString who = r == 0 ? describePeer(probe) : QString();
        ::close(probe);
        if (r == 0)
            return fail(QStringLiteral("another PLC is already serving on %1%2").arg(path_, who));
        if (err != ECONNREFUSED)
            return fail(QStringLiteral("cannot check %1: %2")
                            .arg(path_, QString::fromLocal8Bit(std::strerror(err))));
        struct stat again {};
        if (::lstat(native.constData(), &again) == 0 && again.st_dev == st.st_dev &&
            again.st_ino == st.st_ino && S_ISSOCK(again.st_mode))
            ::unlink(native.constData());
    } else if (errno != ENOENT) {
        return fail(QStringLiteral("cannot check %1: %2").arg(path_, errnoText()));
    }

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return fail(QStringLiteral("socket: %1").arg(errnoText()));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        const QString e = errnoText();
        ::close(fd);
        return fail(QStringLiteral("cannot create %1: %2").arg(path_, e));
    }
    // Owner only. Nobody can connect before listen(), so setting the mode
    // after bind leaves no gap.
    if (::chmod(native.constData(), 0600) != 0 || ::lstat(native.constData(), &st) != 0 ||
        ::listen(fd, 4) != 0) {
        const QString e = errnoText();
        ::close(fd);
        ::unlink(native.constData());
        return fail(QStringLiteral("cannot listen on %1: %2").arg(path_, e));
    }
    listenFd_ = fd;
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    listenNotifier_ = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(listenNotifier_, &QSocketNotifier::activated, this, &LinkServer::acceptPending);
    return true;
}

void LinkServer::close() {
    if (trainerFd_ >= 0)
        dropTrainer(QStringLiteral("the PLC closed the link"));
    if (listenNotifier_) {
        listenNotifier_->setEnabled(false);
        listenNotifier_->deleteLater();
        listenNotifier_ = nullptr;
    }
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        // Remove the socket file only if it is still ours.
        const QByteArray native = path_.toLocal8Bit();
        struct stat st {};
        if (::lstat(native.constData(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == dev_ &&
            st.st_ino == ino_)
            ::unlink(native.constData());
    }
}

void LinkServer::acceptPending() {
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return; // EAGAIN: all taken; anything else: try again at the next notice
        // The trainer we serve may have hung up just before this one came
        // (a reconnect): look at what it sent before judging.
        if (trainerFd_ >= 0)
            serviceTrainer();
        if (trainerFd_ >= 0)
            checkDeadlines();
        // A trainer asks every 25 ms; one silent this long is stopped, hung
        // or gone, and must not keep the newcomer out.
        if (trainerFd_ >= 0 && greeted_ && now() - lastHeard_ >= SilenceLimitMs)
            dropTrainer(QStringLiteral("the trainer sent nothing for %1 s and another asked")
                            .arg(SilenceLimitMs / 1000));
        if (trainerFd_ >= 0) {
            const QByteArray f = refused(StatusBusy, "another trainer is connected");
            (void)::send(fd, f.constData(), std::size_t(f.size()), MSG_NOSIGNAL);
            ::close(fd);
            emit trainerRefused(QStringLiteral("another trainer is connected"));
            continue;
        }
        trainerFd_ = fd;
        greeted_ = false;
        decoder_.reset();
        acceptedAt_ = lastHeard_ = now();
        helloTimer_->start(int(HelloDeadlineMs));
        trainerNotifier_ = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
        connect(trainerNotifier_, &QSocketNotifier::activated, this, &LinkServer::serviceTrainer);
    }
}

void LinkServer::serviceTrainer() {
    if (trainerFd_ < 0)
        return;
    char buf[512];
    bool ended = false;
    for (;;) {
        const ssize_t n = ::recv(trainerFd_, buf, sizeof buf, 0);
        if (n > 0) {
            decoder_.append(buf, std::size_t(n));
            lastHeard_ = now();
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    Message m;
    for (;;) {
        const auto r = decoder_.next(m);
        if (r == Decoder::Error) {
            dropTrainer(decoder_.errorString());
            return;
        }
        if (r == Decoder::NeedMore)
            break;
        if (!handle(m))
            return;
    }
    if (ended)
        dropTrainer(decoder_.pending() > 0 ? QStringLiteral("the trainer hung up inside a message")
                                           : QStringLiteral("the trainer hung up"));
}

// Answers one message; false when the trainer was dropped.
bool LinkServer::handle(const Message& m) {
    if (!greeted_) {
        if (m.type != Type::Hello) {
            dropTrainer(QStringLiteral("%1 before Hello").arg(typeName(m.type)));
            return false;
        }
        if (m.version != Version) {
            sendToTrainer(refused(StatusVersion, QByteArray("link version ") +
                                                     QByteArray::number(Version) + " expected"));
            dropTrainer(QStringLiteral("trainer speaks link version %1").arg(m.version));
            return false;
        }
        greeted_ = true;
        trainerName_ = QString::fromLatin1(m.data);
        helloTimer_->stop();
        if (!sendToTrainer(welcome()))
            return false;
        emit trainerConnected();
        // The trainer learns the state only from notices: tell it at once.
        stateChanged();
        return trainerFd_ >= 0;
    }
    switch (m.type) {
    case Type::ReadOutputs: {
        PlcPort::Image img{};
        const std::int32_t st = plc_.readOutputs(img);
        const auto data = st == StatusOk
                              ? std::span<const std::uint8_t>(img).subspan(m.first, m.count)
                              : std::span<const std::uint8_t>();
        return sendToTrainer(outputsReply(m.id, st, data));
    }
    case Type::WriteInputs: {
        const auto* p = reinterpret_cast<const std::uint8_t*>(m.data.constData());
        const std::int32_t st =
            plc_.writeInputs(m.first, std::span<const std::uint8_t>(p, std::size_t(m.data.size())));
        return sendToTrainer(statusReply(m.id, st));
    }
    default:
        dropTrainer(QStringLiteral("a second Hello"));
        return false;
    }
}

bool LinkServer::sendToTrainer(const QByteArray& frame) {
    if (trainerFd_ < 0)
        return false;
    // Replies are a few bytes; a trainer whose socket is full does not read
    // them and is dropped rather than waited for.
    const ssize_t n =
        ::send(trainerFd_, frame.constData(), std::size_t(frame.size()), MSG_NOSIGNAL);
    if (n != ssize_t(frame.size())) {
        dropTrainer(n < 0 ? QStringLiteral("sending to the trainer: %1").arg(errnoText())
                          : QStringLiteral("the trainer does not read its replies"));
        return false;
    }
    return true;
}

void LinkServer::dropTrainer(const QString& reason) {
    if (trainerFd_ < 0)
        return;
    trainerName_.clear();
    if (trainerNotifier_) {
        trainerNotifier_->setEnabled(false);
        trainerNotifier_->deleteLater();
        trainerNotifier_ = nullptr;
    }
    ::close(trainerFd_);
    trainerFd_ = -1;
    greeted_ = false;
    decoder_.reset();
    emit trainerDropped(reason);
}

void LinkServer::stateChanged() {
    if (!hasTrainer())
        return;
    const QByteArray text = stateBytes(plc_.stateText());
    if (!text.isEmpty())
        sendToTrainer(stateNotice(text));
}
