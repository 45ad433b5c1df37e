#pragma once
// The PLC's end of the local link. A simulated PLC plugs its CPU in through
// PlcPort and runs a LinkServer on the thread that owns the CPU:
//
//   class Cpu : public PlcPort { ... };
//   Cpu cpu;
//   LinkServer server(cpu);
//   if (!server.listen())              // default socket path
//       fail(server.errorString());
//   ...
//   cpu goes from STOP to RUN  ->  server.stateChanged();
//
// The server serves one trainer at a time; another one is refused with
// StatusBusy, unless the one served has sent nothing for SilenceLimit (a
// trainer asks every 25 ms: it is stopped, hung or gone), in which case it
// is dropped and the newcomer served. A client that does not say Hello
// within HelloDeadline is dropped, so it cannot hold the place either. A
// trainer that sends anything malformed, or hangs up in the middle of a
// request, is dropped and the server goes on listening. Every
// method runs on the thread the server lives in (its socket notifiers
// deliver there); the port is called on that thread too.

#include "linkprotocol.h"

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <sys/types.h>

class QSocketNotifier;
class QTimer;

// What the PLC offers the link.
class PlcPort {
public:
    using Image = std::array<std::uint8_t, linkproto::ImageSize>;
    virtual ~PlcPort() = default;
    // Copies the output image (AB0..AB15). Returns 0, or a status code the
    // trainer shows (for example 0x80040212 while the CPU is powered off).
    virtual std::int32_t readOutputs(Image& out) = 0;
    // Stores bytes into the input image from byte first (EB first ...);
    // first + bytes.size() <= 16 always. Returns 0 or a status code.
    virtual std::int32_t writeInputs(int first, std::span<const std::uint8_t> bytes) = 0;
    // The operating state: "STOP", "RUN" or "RUNP".
    virtual QString stateText() = 0;
};

class LinkServer : public QObject {
    Q_OBJECT

public:
    explicit LinkServer(PlcPort& plc, QObject* parent = nullptr);
    ~LinkServer() override;

    // Creates the socket (mode 0600) and starts accepting. An empty path
    // means linkproto::defaultSocketPath(). A socket file left by a crashed
    // PLC is replaced; a live PLC on the path, or a file that is not a
    // socket, makes listen fail and is left alone.
    bool listen(const QString& path = {});
    // Drops the trainer, stops listening and removes the socket file.
    void close();
    bool isListening() const { return listenFd_ >= 0; }
    QString socketPath() const { return path_; }
    QString errorString() const { return error_; }

    // The program name the trainer gave in its Hello (empty if none).
    QString trainerName() const { return trainerName_; }
    // A trainer has said hello and is being served.
    bool hasTrainer() const { return trainerFd_ >= 0 && greeted_; }
    // A client holds the trainer's place (greeted or not yet).
    bool hasClient() const { return trainerFd_ >= 0; }
    // Tells the trainer the PLC's operating state (PlcPort::stateText()).
    void stateChanged();

    static constexpr qint64 HelloDeadlineMs = 1000;
    static constexpr qint64 SilenceLimitMs = 2000;
    // The monotonic clock in milliseconds the deadlines are measured on
    // (tests put their own in; by default a steady clock).
    void setClock(std::function<qint64()> clock);
    // Drops a client that has not said Hello within the deadline. A timer
    // calls it; tests call it after moving their clock.
    void checkDeadlines();

signals:
    void trainerConnected();
    void trainerDropped(const QString& reason);
    void trainerRefused(const QString& reason);

private:
    void acceptPending();
    void serviceTrainer();
    bool handle(const linkproto::Message& m);
    bool sendToTrainer(const QByteArray& frame);
    void dropTrainer(const QString& reason);
    bool fail(const QString& why);
    qint64 now() const;

    PlcPort& plc_;
    QString path_;
    QString error_;
    int listenFd_ = -1;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    QSocketNotifier* listenNotifier_ = nullptr;
    int trainerFd_ = -1;
    bool greeted_ = false;
    QString trainerName_;
    QSocketNotifier* trainerNotifier_ = nullptr;
    linkproto::Decoder decoder_{linkproto::Side::FromTrainer};
    std::function<qint64()> clock_;
    qint64 acceptedAt_ = 0;
    qint64 lastHeard_ = 0;
    QTimer* helloTimer_ = nullptr;
};
