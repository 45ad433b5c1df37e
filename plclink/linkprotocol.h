#pragma once
// The local link between a trainer and the simulated PLC: a small binary
// protocol over a Unix domain socket. docs/link-protocol.md describes it.
//
// Every message is one frame:
//   u16 length (little-endian): number of bytes that follow, 3..MaxBody
//   u8  type
//   u16 id (little-endian): request id, echoed by the reply; 0 for the rest
//   payload (length - 3 bytes), laid out per type
//
// The decoder is pure: bytes in, messages or one clear error out. It never
// trusts a length it has not checked, so it can be fed anything.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <span>

namespace linkproto {

constexpr std::uint8_t Version = 1;
constexpr char Magic[4] = {'T', 'R', 'V', 'K'};
constexpr int ImageSize = 16;
constexpr int HeaderSize = 5;      // length field + type + id
constexpr int MaxBody = 64;        // largest value of the length field
constexpr int MaxStateText = 16;   // "STOP", "RUN", "RUNP" and room to spare
constexpr int MaxReasonText = 48;  // reason text of a refusal
constexpr int MaxTrainerName = 32; // the trainer's program name in its Hello

// Status codes that travel in replies. 0 is success; the PLC may answer any
// other 32-bit code, which the trainer shows through its error table.
constexpr std::int32_t StatusOk = 0;
constexpr std::int32_t StatusFail = std::int32_t(0x80004005u);         // PLC not reachable
constexpr std::int32_t StatusInvByteIndex = std::int32_t(0x80040201u); // byte index out of range
constexpr std::int32_t StatusInvByteCount = std::int32_t(0x80040202u); // block out of range
constexpr std::int32_t StatusNotConnected = std::int32_t(0x80040211u);
// The PLC already serves another trainer (sent with a refusal).
constexpr std::int32_t StatusBusy = std::int32_t(0x80040220u);
// The two ends speak different protocol versions (sent with a refusal).
constexpr std::int32_t StatusVersion = std::int32_t(0x80040221u);
// Connect of the Modbus TCP engine: the trainer could not listen for masters.
constexpr std::int32_t StatusListen = std::int32_t(0x80040222u);

enum class Type : std::uint8_t {
    // trainer -> PLC
    Hello = 0x01,       // payload: magic[4], u8 version, [trainer name, 1..32 of A-Z a-z 0-9 _ -]
    ReadOutputs = 0x02, // payload: u8 first, u8 count (count >= 1, first + count <= 16)
    WriteInputs = 0x03, // payload: u8 first, data[n] (n >= 1, first + n <= 16)
    // PLC -> trainer
    Welcome = 0x81, // payload: magic[4], u8 version
    Refused = 0x82, // payload: i32 status, reason text (0..48 bytes UTF-8); then the PLC hangs up
    Status = 0x83,  // reply to WriteInputs; payload: i32 status
    Outputs = 0x84, // reply to ReadOutputs; payload: i32 status, data[0..16]
    State = 0x90,   // pushed; payload: state text, 1..16 printable ASCII characters
};

// Which end's messages a decoder accepts: a PLC decodes what trainers send
// and the other way round.
enum class Side { FromTrainer, FromPlc };

struct Message {
    Type type = Type::Hello;
    std::uint16_t id = 0;
    std::uint8_t version = 0; // Hello, Welcome
    std::uint8_t first = 0;   // ReadOutputs, WriteInputs
    std::uint8_t count = 0;   // ReadOutputs
    std::int32_t status = 0;  // Refused, Status, Outputs
    QByteArray data;          // WriteInputs, Outputs: bytes; State, Refused: text; Hello: name

    bool operator==(const Message&) const = default;
};

QString typeName(Type t);

// Environment variable that names the socket instead of the default.
constexpr const char* SocketEnv = "TRENVIK_PLC_SOCKET";
constexpr const char* SocketName = "trenvik-plc.sock";

// The socket the PLC listens on and the trainer connects to: the path in
// TRENVIK_PLC_SOCKET if set, else trenvik-plc.sock in the user's runtime
// folder ($XDG_RUNTIME_DIR, or a private folder under /tmp made with mode
// 0700 and refused if anyone else owns it or may enter it). Empty, with the
// reason in *error, when no such folder can be had.
QString defaultSocketPath(QString* error = nullptr);

// Encoders: each returns one complete frame.
QByteArray encode(const Message& m);
// `trainer`: the trainer's program name (e.g. trenvik_app1), so the PLC can
// find its I/O list; empty for the plain Hello of earlier trainers.
QByteArray hello(std::uint8_t version = Version, const QByteArray& trainer = {});
QByteArray welcome(std::uint8_t version = Version);
QByteArray refused(std::int32_t status, const QByteArray& reason);
QByteArray readOutputs(std::uint16_t id, std::uint8_t first, std::uint8_t count);
QByteArray writeInputs(std::uint16_t id, std::uint8_t first, std::span<const std::uint8_t> data);
QByteArray statusReply(std::uint16_t id, std::int32_t status);
QByteArray outputsReply(std::uint16_t id, std::int32_t status, std::span<const std::uint8_t> data);
QByteArray stateNotice(const QByteArray& text);

// Streaming decoder: append what the socket delivered, then take messages
// with next() until it says NeedMore. After an error the stream is out of
// step; the decoder stays in the error state and the caller hangs up.
class Decoder {
public:
    enum Result { Ok, NeedMore, Error };

    explicit Decoder(Side side) : side_(side) {}

    void append(const char* bytes, std::size_t n);
    void append(const QByteArray& bytes) { append(bytes.constData(), std::size_t(bytes.size())); }
    Result next(Message& out);

    // What was wrong and at which byte offset of the stream.
    const QString& errorString() const { return error_; }
    bool failed() const { return failed_; }
    // Bytes received but not yet taken as a whole message.
    std::size_t pending() const { return buf_.size() - pos_; }
    void reset();

private:
    Result fail(const QString& what);

    Side side_;
    QByteArray buf_;
    std::size_t pos_ = 0;    // start of the next frame in buf_
    std::size_t offset_ = 0; // stream offset of buf_[0]
    bool failed_ = false;
    QString error_;
};

// Checks a whole frame body (type, id, payload) for the given side and fills
// out. Returns an empty text on success, else what is wrong.
QString parseBody(Side side, std::span<const std::uint8_t> body, Message& out);

} // namespace linkproto
