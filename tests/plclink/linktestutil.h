#pragma once
// Test fixtures for the local link: a scripted PLC behind a LinkServer on a
// thread of its own (the trainer's calls block the test thread), and a raw
// peer that plays a PLC byte by byte to produce the faults a real server
// never makes.

#include "linkprotocol.h"
#include "linkserver.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace linktest {

// A PLC whose images and state the test sets; safe to touch from the test
// thread while the server thread serves.
class ScriptedPlc : public PlcPort {
public:
    std::int32_t readOutputs(Image& out) override {
        QMutexLocker l(&mutex);
        ++reads;
        out = outputs;
        return readResult;
    }
    std::int32_t writeInputs(int first, std::span<const std::uint8_t> bytes) override {
        QMutexLocker l(&mutex);
        ++writes;
        if (writeResult == 0)
            std::copy(bytes.begin(), bytes.end(), inputs.begin() + first);
        return writeResult;
    }
    QString stateText() override {
        QMutexLocker l(&mutex);
        return state;
    }

    template <typename F> auto locked(F f) {
        QMutexLocker l(&mutex);
        return f();
    }

    QMutex mutex;
    Image outputs{};
    Image inputs{};
    QString state = QStringLiteral("RUN");
    std::int32_t readResult = 0;
    std::int32_t writeResult = 0;
    int reads = 0;
    int writes = 0;
};

// A LinkServer running on its own thread, as the PLC program would run it.
class ServerThread {
public:
    explicit ServerThread(PlcPort& plc) : plc_(plc) {
        thread_.start();
        ctx_.moveToThread(&thread_);
    }
    ~ServerThread() {
        kill();
        QMetaObject::invokeMethod(
            &ctx_, [this] { ctx_.moveToThread(QCoreApplication::instance()->thread()); },
            Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    // Runs f on the server's thread and waits for it.
    void run(const std::function<void()>& f) {
        QMetaObject::invokeMethod(&ctx_, f, Qt::BlockingQueuedConnection);
    }
    bool listen(const QString& path) {
        bool ok = false;
        run([&] {
            if (!server)
                server = new LinkServer(plc_);
            ok = server->listen(path);
            error = server->errorString();
        });
        return ok;
    }
    // The PLC program ends: its sockets close.
    void kill() {
        run([&] {
            delete server;
            server = nullptr;
        });
    }
    bool hasTrainer() {
        bool b = false;
        run([&] { b = server && server->hasTrainer(); });
        return b;
    }
    void pushState(const QString& s, ScriptedPlc& plc) {
        plc.locked([&] { plc.state = s; });
        run([&] { server->stateChanged(); });
    }

    LinkServer* server = nullptr; // touched only on the server thread
    QString error;

private:
    PlcPort& plc_;
    QThread thread_;
    QObject ctx_;
};

inline sockaddr_un address(const QString& path) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const QByteArray n = path.toLocal8Bit();
    std::memcpy(a.sun_path, n.constData(), std::min<std::size_t>(n.size(), sizeof a.sun_path - 1));
    return a;
}

// Blocking read of one whole frame (or false on end / 5 s guard).
inline bool readFrame(int fd, QByteArray& frame) {
    frame.clear();
    auto readN = [&](int n) {
        while (n > 0) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0)
                return false;
            char c[64];
            const ssize_t r = ::recv(fd, c, std::min<std::size_t>(sizeof c, std::size_t(n)), 0);
            if (r <= 0)
                return false;
            frame.append(c, r);
            n -= int(r);
        }
        return true;
    };
    if (!readN(2))
        return false;
    const int len = std::uint8_t(frame[0]) | (std::uint8_t(frame[1]) << 8);
    return readN(len);
}

// Waits (5 s guard) until the other end hangs up.
inline bool waitHangUp(int fd) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            return false;
        char c[64];
        const ssize_t r = ::recv(fd, c, sizeof c, 0);
        if (r <= 0)
            return true;
    }
}

// A PLC played byte by byte on a thread: it answers Hello with onHello's
// bytes, then each request with onRequest's bytes (nothing: stay silent;
// a null QByteArray: hang up), until the trainer hangs up.
class RawPeer {
public:
    using Script = std::function<QByteArray(const linkproto::Message&)>;

    RawPeer(const QString& path, QByteArray onHello, Script onRequest) : path_(path) {
        ::unlink(QFile::encodeName(path).constData());
        listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un a = address(path);
        ::bind(listenFd_, reinterpret_cast<const sockaddr*>(&a), sizeof a);
        ::listen(listenFd_, 2);
        thread_ = std::thread([this, hello = std::move(onHello), script = std::move(onRequest)] {
            pollfd p{listenFd_, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0)
                return;
            const int fd = ::accept(listenFd_, nullptr, nullptr);
            QByteArray f;
            if (readFrame(fd, f)) {
                if (!hello.isNull())
                    ::send(fd, hello.constData(), std::size_t(hello.size()), MSG_NOSIGNAL);
                while (!hello.isNull() && readFrame(fd, f)) {
                    linkproto::Decoder d(linkproto::Side::FromTrainer);
                    d.append(f);
                    linkproto::Message m;
                    if (d.next(m) != linkproto::Decoder::Ok)
                        break;
                    const QByteArray reply = script(m);
                    if (reply.isNull())
                        break;
                    ::send(fd, reply.constData(), std::size_t(reply.size()), MSG_NOSIGNAL);
                }
            }
            ::close(fd);
        });
    }
    ~RawPeer() {
        thread_.join();
        ::close(listenFd_);
        ::unlink(QFile::encodeName(path_).constData());
    }

private:
    QString path_;
    int listenFd_ = -1;
    std::thread thread_;
};

// A trainer played by hand: connects and sends raw bytes.
inline int rawConnect(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un a = address(path);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Lets the event loop deliver socket notices and queued events. Nothing is
// waited for: only what has already arrived is handled.
inline void settle() {
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

} // namespace linktest
