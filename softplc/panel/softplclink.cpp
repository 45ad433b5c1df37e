#include "softplclink.h"

#include <QDir>
#include <QFileInfo>

#include "linkserver.h"

#include <QCoreApplication>

namespace softplc {

// The PLC as the server sees it; called on the link thread.
class SoftPlcLink::Port : public PlcPort {
public:
    explicit Port(SoftPlc& plc) : plc_(plc) {}
    std::int32_t readOutputs(Image& out) override {
        SoftPlc::LinkImage img;
        plc_.readOutputs(img);
        std::copy(img.begin(), img.end(), out.begin());
        return 0;
    }
    std::int32_t writeInputs(int first, std::span<const std::uint8_t> bytes) override {
        plc_.writeInputs(first, bytes);
        return 0;
    }
    // The state last queued to the link, not the CPU's state of this
    // instant: notices then reach the trainer in the order they happened.
    QString stateText() override { return state; }

    QString state = QStringLiteral("STOP");

private:
    SoftPlc& plc_;
};

SoftPlcLink::SoftPlcLink(SoftPlc& plc, QObject* parent) : QObject(parent), plc_(plc) {
    thread_.setObjectName(QStringLiteral("link"));
}

SoftPlcLink::~SoftPlcLink() {
    close();
    if (thread_.isRunning()) {
        runOnLink([this] {
            delete port_;
            port_ = nullptr;
            ctx_->moveToThread(QCoreApplication::instance() ? QCoreApplication::instance()->thread()
                                                            : nullptr);
        });
        thread_.quit();
        thread_.wait();
    }
    delete ctx_;
}

void SoftPlcLink::runOnLink(const std::function<void()>& f) const {
    QMetaObject::invokeMethod(ctx_, f, Qt::BlockingQueuedConnection);
}

bool SoftPlcLink::listen(const QString& path) {
    close();
    if (!thread_.isRunning()) {
        thread_.start();
        ctx_ = new QObject;
        ctx_->moveToThread(&thread_);
    }
    bool ok = false;
    runOnLink([&] {
        if (!port_)
            port_ = new Port(plc_);
        port_->state = linkStateText(plc_.mode());
        server_ = new LinkServer(*port_);
        connect(server_, &LinkServer::trainerConnected, server_, [this] {
            const QString name = server_->trainerName();
            plc_.addEntry(PanelEntry::Link,
                          name.isEmpty() ? QStringLiteral("trainer connected")
                                         : QStringLiteral("trainer connected: %1").arg(name));
            if (!name.isEmpty())
                emit trainerNamed(name);
            emit trainerChanged(true);
        });
        connect(server_, &LinkServer::trainerDropped, server_, [this](const QString& why) {
            plc_.addEntry(PanelEntry::Link, QStringLiteral("trainer disconnected: %1").arg(why));
            emit trainerChanged(false);
        });
        connect(server_, &LinkServer::trainerRefused, server_, [this](const QString& why) {
            plc_.addEntry(PanelEntry::Link, QStringLiteral("second trainer refused: %1").arg(why));
        });
        ok = server_->listen(path);
        path_ = server_->socketPath();
        error_ = server_->errorString();
        if (!ok) {
            delete server_;
            server_ = nullptr;
        }
    });
    listening_ = ok;
    if (!ok)
        return false;
    // From here on every change of state is queued to the link thread with
    // its text, behind whatever the link already has to do.
    plc_.setStateListener([this](Mode m) {
        const QString text = linkStateText(m);
        QMetaObject::invokeMethod(
            ctx_,
            [this, text] {
                if (!port_)
                    return;
                port_->state = text;
                if (server_)
                    server_->stateChanged();
            },
            Qt::QueuedConnection);
    });
    // A change between the first look at the mode and the listener: tell
    // the link the state once more, in order.
    const QString now = linkStateText(plc_.mode());
    QMetaObject::invokeMethod(
        ctx_,
        [this, now] {
            if (port_ && port_->state != now) {
                port_->state = now;
                if (server_)
                    server_->stateChanged();
            }
        },
        Qt::QueuedConnection);
    return true;
}

void SoftPlcLink::close() {
    plc_.setStateListener({});
    if (!thread_.isRunning())
        return;
    runOnLink([this] {
        delete server_; // drops the trainer, removes the socket file
        server_ = nullptr;
    });
    listening_ = false;
}

bool SoftPlcLink::isListening() const {
    return listening_;
}

QString trainerIoList(const QString& trainerName, const QStringList& folders) {
    if (trainerName.isEmpty())
        return {};
    for (const QString& dir : folders) {
        const QFileInfo f(QDir(dir).filePath(trainerName + QStringLiteral(".io")));
        if (f.isFile())
            return f.absoluteFilePath();
    }
    return {};
}

bool SoftPlcLink::hasTrainer() const {
    if (!thread_.isRunning())
        return false;
    bool b = false;
    runOnLink([&] { b = server_ && server_->hasTrainer(); });
    return b;
}

void SoftPlcLink::sync() const {
    if (thread_.isRunning())
        runOnLink([] {});
}

} // namespace softplc
