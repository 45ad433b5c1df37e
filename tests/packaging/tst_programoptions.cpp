// The programs as a user starts them: --help lists the options and exits
// 0; an unknown option is refused with a message and the usage status
// before any window opens (2 for the trainers, 1 for the simulated PLC,
// whose 2 means a program with errors); a trace file that cannot be
// written fails a trainer's --check.

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestProgramOptions : public QObject {
    Q_OBJECT

    struct Run {
        int status = -1;
        QString out, err;
    };
    static Run run(const QString& exe, const QStringList& args, const QString& folder = {}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        if (!folder.isEmpty())
            p.setWorkingDirectory(folder);
        p.start(exe, args);
        Run r;
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }

private slots:
    void helpAndUnknownOptions_data() {
        QTest::addColumn<QString>("exe");
        QTest::addColumn<int>("usageStatus");
        QTest::addColumn<QStringList>("listed");
        const QStringList trainer{"--help",  "--with-plc", "--link",
                                  "--trace", "--faults",   "--check"};
        QTest::newRow("trenvik_app1") << TRENVIK_APP1_EXE << 2 << trainer;
        QTest::newRow("trenvik_app2") << TRENVIK_APP2_EXE << 2 << trainer;
        QTest::newRow("trenvik_softplc")
            << TRENVIK_SOFTPLC_EXE << 1
            << QStringList{"--headless", "--run", "--force", "--symbols", "--vartable"};
    }
    void helpAndUnknownOptions() {
        QFETCH(QString, exe);
        QFETCH(int, usageStatus);
        QFETCH(QStringList, listed);
        const Run help = run(exe, {QStringLiteral("--help")});
        QCOMPARE(help.status, 0);
        for (const QString& o : listed)
            QVERIFY2(help.out.contains(o), qPrintable(o));
        const Run bad = run(exe, {QStringLiteral("--no-such-option")});
        QCOMPARE(bad.status, usageStatus);
        QVERIFY2(bad.err.contains(QStringLiteral("--no-such-option")), qPrintable(bad.err));
        QVERIFY(bad.out.isEmpty());
    }

    // A full disk behind --trace is said at start, and the check fails.
    void checkFailsOnAnUnwritableTrace() {
        QTemporaryDir folder;
        const Run ok = run(TRENVIK_APP1_EXE, {QStringLiteral("--check")}, folder.path());
        const Run full =
            run(TRENVIK_APP1_EXE, {QStringLiteral("--check"), QStringLiteral("--trace=/dev/full")},
                folder.path());
        QCOMPARE(full.status, 1);
        QVERIFY2(full.err.contains(QStringLiteral("/dev/full")), qPrintable(full.err));
        QVERIFY2(full.err.contains(QStringLiteral("No space left on device")),
                 qPrintable(full.err));
        QVERIFY2(ok.status == 0, qPrintable(ok.err)); // the same check without the trace
    }
};

QTEST_GUILESS_MAIN(TestProgramOptions)
#include "tst_programoptions.moc"
