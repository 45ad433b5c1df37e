#pragma once
// The simulated PLC on the local link: a LinkServer on a thread of its own,
// serving the SoftPlc's process image to one trainer at a time.
//
//   softplc::SoftPlcLink link(plc);
//   if (!link.listen())              // default socket path or $TRENVIK_PLC_SOCKET
//       show(link.errorString());
//
// Every change of the PLC's operating state is pushed to the trainer in the
// order it happened; the current state is pushed when a trainer connects.
// Neither the CPU's cycles nor the window ever wait for the link, and the
// link never waits for a cycle. Destroying the object (or close()) drops the
// trainer, which then sees its connection error, and removes the socket.

#include "softplcmodel.h"

#include <QObject>
#include <QString>
#include <QThread>

class LinkServer;

namespace softplc {

// The installed I/O list of the trainer with this program name
// (name + ".io") in the first of `folders` that has it; empty if none.
QString trainerIoList(const QString& trainerName, const QStringList& folders);

class SoftPlcLink : public QObject {
    Q_OBJECT

public:
    explicit SoftPlcLink(SoftPlc& plc, QObject* parent = nullptr);
    ~SoftPlcLink() override;

    // Starts the link thread and listens. An empty path: the default.
    bool listen(const QString& path = {});
    void close();
    bool isListening() const;
    QString socketPath() const { return path_; }
    QString errorString() const { return error_; }
    bool hasTrainer() const;

    // Returns when the link thread has handled everything queued to it so
    // far (state notices in particular). For tests and orderly shutdown.
    void sync() const;

signals:
    // Emitted on the link thread; connect with a queued connection.
    void trainerChanged(bool connected);
    // A trainer connected that named itself (its program name, e.g.
    // trenvik_app1); emitted on the link thread before trainerChanged.
    void trainerNamed(const QString& name);

private:
    class Port;
    void runOnLink(const std::function<void()>& f) const;

    SoftPlc& plc_;
    QThread thread_;
    QObject* ctx_ = nullptr;       // lives on the link thread
    Port* port_ = nullptr;         // touched on the link thread only
    LinkServer* server_ = nullptr; // likewise
    QString path_;
    QString error_;
    bool listening_ = false;
};

} // namespace softplc
