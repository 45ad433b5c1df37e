#pragma once
// TS7ProSim: the control through which the link window talks to the PLC.
// It offers the five operations (by their dispatch numbers: 10 Connect,
// 11 Disconnect, 7 WriteInputByte, 6 ReadOutputByte, 5 WriteInputBlock), the
// Enabled property and two events, with the PLC's 32-bit status codes
// (0 = success).
//
// What lies behind it is an engine: the socket client of our local link
// (SocketS7Engine, the default) or a scripted PLC (ScriptedS7Engine) for
// tests. Every call is synchronous on the caller's thread; a socket call
// never waits longer than the call timeout. Events that arrive during a call
// are queued and delivered from the event loop afterwards, never in the
// middle of a call, and only while Enabled is true.

#include "linkprotocol.h"

#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>

class QSocketNotifier;

// Dispatch numbers of the control's operations.
enum S7Dispid : int {
    DispWriteInputBlock = 5,
    DispReadOutputByte = 6,
    DispWriteInputByte = 7,
    DispConnect = 10,
    DispDisconnect = 11,
};

using S7Image = std::array<std::uint8_t, linkproto::ImageSize>;

// Where an engine reports what the PLC tells it outside a reply.
class S7EngineEvents {
public:
    virtual ~S7EngineEvents() = default;
    virtual void engineStateChanged(const QString& newState) = 0;
    virtual void engineConnectionError(const QString& engine, std::int32_t code) = 0;
};

// One way of reaching a PLC. Arguments arrive already checked by TS7ProSim
// (byte numbers 0..15, blocks inside the image); the engine answers
// "not connected" itself while it has no connection.
class S7Engine {
public:
    virtual ~S7Engine() = default;
    virtual QString name() const = 0;
    virtual bool connected() const = 0;
    virtual std::int32_t connect() = 0;
    // 0 also when there is nothing to close.
    virtual std::int32_t disconnect() = 0;
    virtual std::int32_t writeInputByte(int byteIndex, std::uint8_t value) = 0;
    virtual std::int32_t readOutputByte(int byteIndex, std::uint8_t& value) = 0;
    virtual std::int32_t writeInputBlock(int first, std::span<const std::uint8_t> data) = 0;
    virtual void setCallTimeout(std::chrono::milliseconds) {}
    // Why the last call or the connection failed, for diagnostics.
    virtual QString lastError() const { return {}; }

    void setEvents(S7EngineEvents* events) { events_ = events; }

protected:
    void reportState(const QString& s) {
        if (events_)
            events_->engineStateChanged(s);
    }
    void reportConnectionError(std::int32_t code) {
        if (events_)
            events_->engineConnectionError(name(), code);
    }

private:
    S7EngineEvents* events_ = nullptr;
};

// The client of the local link (docs/link-protocol.md). Output bytes are
// fetched as a whole image at the first read of a run of ascending byte
// reads and the rest of the run is answered from that copy, so a scan tick
// costs one round trip for its 16 reads. Any fault of the connection
// (timeout, lost socket, malformed or unexpected message) closes it: the
// call returns PS_E_FAIL and a connection-error event is queued.
class SocketS7Engine : public S7Engine {
public:
    // An empty path means linkproto::defaultSocketPath(), looked up at
    // each Connect.
    explicit SocketS7Engine(QString socketPath = {});
    ~SocketS7Engine() override;

    QString name() const override { return QStringLiteral("Trenvik local link"); }
    bool connected() const override { return fd_ >= 0; }
    std::int32_t connect() override;
    std::int32_t disconnect() override;
    std::int32_t writeInputByte(int byteIndex, std::uint8_t value) override;
    std::int32_t readOutputByte(int byteIndex, std::uint8_t& value) override;
    std::int32_t writeInputBlock(int first, std::span<const std::uint8_t> data) override;
    void setCallTimeout(std::chrono::milliseconds t) override { timeout_ = t; }
    QString lastError() const override { return lastError_; }
    // The trainer's program name, told in the Hello (linkproto::hello) so
    // the PLC can take the trainer's I/O list; empty: the plain Hello.
    void setTrainerName(const QByteArray& name) { trainerName_ = name; }

    // Reads what the PLC sent while no call was waiting (state notices, or
    // the end of the connection). Runs from the socket notifier; callable
    // directly.
    void serviceIdle();

private:
    using Clock = std::chrono::steady_clock;
    std::int32_t connectWith(const QByteArray& helloFrame);
    std::int32_t call(const QByteArray& request, std::uint16_t id, linkproto::Type replyType,
                      linkproto::Message& reply);
    bool sendAll(const QByteArray& bytes, Clock::time_point deadline);
    bool receive(linkproto::Message& out, Clock::time_point deadline);
    bool takeNotices(linkproto::Message& out, bool& gotOther);
    std::int32_t fault(const QString& why);
    void closeSocket();
    std::uint16_t nextId();

    QString path_;
    QByteArray trainerName_;
    bool helloRejected_ = false;
    bool peerClosed_ = false; // the last receive met the end of the stream
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    linkproto::Decoder decoder_{linkproto::Side::FromPlc};
    std::uint16_t lastId_ = 0;
    std::chrono::milliseconds timeout_{250};
    QString lastError_;
    S7Image snapshot_{};
    int lastSnapshotByte_ = -1; // -1: no usable copy
};

// A PLC played by a script, for tests: it records every call that reaches
// it and answers 0 unless told otherwise.
class ScriptedS7Engine : public S7Engine {
public:
    struct Call {
        int dispid;
        int byteIndex;   // -1 for Connect / Disconnect
        QByteArray data; // written byte(s)
    };

    QString name() const override { return QStringLiteral("scripted PLC"); }
    bool connected() const override { return connected_; }
    std::int32_t connect() override;
    std::int32_t disconnect() override;
    std::int32_t writeInputByte(int byteIndex, std::uint8_t value) override;
    std::int32_t readOutputByte(int byteIndex, std::uint8_t& value) override;
    std::int32_t writeInputBlock(int first, std::span<const std::uint8_t> data) override;

    // The nth call (counted from 1, per dispatch number) answers result.
    void answer(int dispid, int nth, std::int32_t result);
    // Every call of this dispatch number answers result.
    void answerAll(int dispid, std::int32_t result);
    int count(int dispid) const;
    // As the PLC would push them.
    void pushState(const QString& s) { reportState(s); }
    void pushConnectionError(std::int32_t code) { reportConnectionError(code); }

    bool listening = true; // false: Connect answers PS_E_FAIL
    S7Image outputs{};     // what output reads return
    S7Image inputs{};      // what input writes have stored
    QList<Call> calls;

private:
    std::int32_t result(int dispid);

    bool connected_ = false;
    QList<std::array<int, 3>> scripted_; // dispid, nth (0 = every), result
};

class TS7ProSim : public QObject, private S7EngineEvents {
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabled)

public:
    static constexpr std::chrono::milliseconds DefaultCallTimeout{250};

    // Starts with a SocketS7Engine on the default socket path.
    explicit TS7ProSim(QObject* parent = nullptr);
    ~TS7ProSim() override;

    // Replaces the engine (closing nothing: call Disconnect first).
    void setEngine(std::unique_ptr<S7Engine> engine);
    S7Engine& engine() { return *engine_; }

    std::int32_t Connect();    // 10
    std::int32_t Disconnect(); // 11; 0 when there is nothing to close
    // 7: byte 0..15, bit index 0.
    std::int32_t WriteInputByte(std::int32_t byteIndex, std::int32_t bitIndex, std::uint8_t value);
    // 6: byte 0..15, bit index 0, data type 2 (byte).
    std::int32_t ReadOutputByte(std::int32_t byteIndex, std::int32_t bitIndex,
                                std::int32_t dataType, std::uint8_t& value);
    // 5: data.size() bytes from startIndex, inside 0..15.
    std::int32_t WriteInputBlock(std::int32_t startIndex, std::span<const std::uint8_t> data);

    bool Enabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }
    bool isConnected() const { return engine_->connected(); }
    // Whether the PLC has told its state since the connection was made. The
    // local link's PLC does so right after its Welcome, ahead of any reply,
    // so after the first answered call this tells whether the state came
    // with the connection.
    bool StateReported() const { return stateReported_; }

    void setCallTimeout(std::chrono::milliseconds t);
    std::chrono::milliseconds callTimeout() const { return timeout_; }

    // Delivers the events that have arrived (the event loop does this by
    // itself shortly after they arrive).
    void deliverEvents();
    int pendingEvents() const { return int(pending_.size()); }

signals:
    void PLCSimStateChanged(const QString& NewState);
    void ConnectionError(const QString& ControlEngine, qint32 Error);

private:
    struct Event {
        bool connectionError;
        QString text; // state text, or the engine's name
        std::int32_t code;
    };
    void engineStateChanged(const QString& newState) override;
    void engineConnectionError(const QString& engine, std::int32_t code) override;
    void queue(Event e);

    std::unique_ptr<S7Engine> engine_;
    std::chrono::milliseconds timeout_ = DefaultCallTimeout;
    bool enabled_ = true;
    bool stateReported_ = false;
    std::deque<Event> pending_;
    bool deliveryPosted_ = false;
};
