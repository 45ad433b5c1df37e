// The link server's deadlines over the real socket, on a clock the test
// moves: a client that never says Hello loses the trainer's place after 1 s,
// and a served trainer that has been silent for 2 s gives way to a trainer
// that connects, while one that talks keeps its place.

#include "linktestutil.h"
#include "s7prosim.h"

#include <QTemporaryDir>
#include <QTest>
#include <atomic>

using namespace linktest;

class TestLinkServer : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString path_;
    std::atomic<qint64> clock_{100000};
    ScriptedPlc plc_;
    std::unique_ptr<ServerThread> srv_;

    // Lets the server's thread take what is pending on its sockets.
    bool serverHasClient() {
        for (int i = 0; i < 1000; ++i) {
            bool has = false;
            srv_->run([&] { has = srv_->server->hasClient(); });
            if (has)
                return true;
        }
        return false;
    }
    void checkDeadlines() {
        srv_->run([&] { srv_->server->checkDeadlines(); });
    }

private slots:
    void init() {
        path_ = dir_.filePath(QStringLiteral("plc.sock"));
        qputenv(linkproto::SocketEnv, QFile::encodeName(path_));
        srv_ = std::make_unique<ServerThread>(plc_);
        QVERIFY(srv_->listen(path_));
        srv_->run([&] { srv_->server->setClock([this] { return clock_.load(); }); });
    }
    void cleanup() { srv_.reset(); }

    void silentClientLosesThePlace() {
        const int fd = rawConnect(path_);
        QVERIFY(fd >= 0);
        QVERIFY(serverHasClient());
        clock_ += LinkServer::HelloDeadlineMs - 1;
        checkDeadlines();
        TS7ProSim early;
        QCOMPARE(early.Connect(), linkproto::StatusBusy); // still held
        clock_ += 1;
        checkDeadlines();
        TS7ProSim trainer;
        QCOMPARE(trainer.Connect(), 0);
        QVERIFY(srv_->hasTrainer());
        // The silent client finds its connection closed.
        char c;
        QCOMPARE(::recv(fd, &c, 1, 0), ssize_t(0));
        ::close(fd);
    }

    void silentTrainerGivesWay_data() {
        QTest::addColumn<qint64>("silentMs");
        QTest::addColumn<bool>("newcomerServed");
        QTest::newRow("talking (1.999 s)") << qint64(1999) << false;
        QTest::newRow("silent for 2 s") << qint64(2000) << true;
        QTest::newRow("stopped for a minute") << qint64(60000) << true;
    }
    void silentTrainerGivesWay() {
        QFETCH(qint64, silentMs);
        QFETCH(bool, newcomerServed);
        TS7ProSim first;
        QCOMPARE(first.Connect(), 0);
        std::uint8_t v = 0;
        QCOMPARE(first.ReadOutputByte(0, 0, 2, v), 0); // it talked at the start
        clock_ += silentMs;
        TS7ProSim second;
        QCOMPARE(second.Connect(), newcomerServed ? 0 : linkproto::StatusBusy);
        QVERIFY(srv_->hasTrainer());
        // The one served can call; the other one cannot.
        TS7ProSim& served = newcomerServed ? second : first;
        QCOMPARE(served.ReadOutputByte(0, 0, 2, v), 0);
    }
};

QTEST_GUILESS_MAIN(TestLinkServer)
#include "tst_linkserver.moc"
