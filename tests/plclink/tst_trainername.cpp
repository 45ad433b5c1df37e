// The trainer names itself in its Hello so that our PLC can take its I/O
// list: the server learns the name; a PLC of an earlier version, which
// hangs up on a Hello longer than the plain one, is greeted the old way.

#include "linkprotocol.h"
#include "linkserver.h"
#include "linktestutil.h"
#include "s7prosim.h"

#include <QTemporaryDir>
#include <QTest>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace linkproto;
using namespace linktest;

namespace {

// A PLC that speaks only the plain Hello: it hangs up on any other
// greeting, and welcomes the plain one with its state.
class EarlierPlc {
public:
    explicit EarlierPlc(const QString& path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un a = address(path);
        ::bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a);
        ::listen(fd_, 4);
        thread_ = std::thread([this] { serve(); });
    }
    ~EarlierPlc() {
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    int greetings = 0; // Hellos seen

private:
    void serve() {
        for (int i = 0; i < 2; ++i) {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0)
                return;
            QByteArray f;
            if (readFrame(c, f)) {
                ++greetings;
                if (f == hello()) {
                    const QByteArray w = welcome() + stateNotice("RUN");
                    (void)!::send(c, w.constData(), std::size_t(w.size()), MSG_NOSIGNAL);
                    waitHangUp(c);
                }
            }
            ::close(c);
        }
    }
    int fd_ = -1;
    std::thread thread_;
};

} // namespace

class TestTrainerName : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void serverLearnsTheName_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("named") << QByteArray("trenvik_app1");
        QTest::newRow("plain Hello") << QByteArray();
    }
    void serverLearnsTheName() {
        QFETCH(QByteArray, name);
        ScriptedPlc plc;
        ServerThread server(plc);
        const QString path = dir.filePath(QStringLiteral("named.sock"));
        QVERIFY(server.listen(path));
        SocketS7Engine engine(path);
        engine.setTrainerName(name);
        QCOMPARE(engine.connect(), StatusOk);
        QString heard;
        server.run([&] { heard = server.server->trainerName(); });
        QCOMPARE(heard, QString::fromLatin1(name));
        engine.disconnect();
    }

    void earlierPlcGreetedTheOldWay() {
        const QString path = dir.filePath(QStringLiteral("earlier.sock"));
        EarlierPlc plc(path);
        SocketS7Engine engine(path);
        engine.setTrainerName("trenvik_app2");
        QCOMPARE(engine.connect(), StatusOk);
        QCOMPARE(plc.greetings, 2);
        engine.disconnect();
    }
};

QTEST_MAIN(TestTrainerName)
#include "tst_trainername.moc"
