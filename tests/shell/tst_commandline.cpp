// The trainers' command line as a whole: what is accepted, what is refused
// with exit status 2 and a message naming the argument (short and
// printable), and the help listing every option on a line of its own.

#include "commandline.h"

#include <QRegularExpression>
#include <QTest>
#include <QTextStream>

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void arguments_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitStatus"); // -1: the program goes on
        QTest::addColumn<QString>("err");
        QTest::newRow("none") << QStringList{} << -1 << "";
        QTest::newRow("every option")
            << QStringList{"--with-plc=x.awl", "--link=modbus:0.0.0.0:5020",
                           "--trace=r.vcd",    "--faults",
                           "f.faults",         "--check"}
            << -1 << "";
        QTest::newRow("with-plc alone, trace with its file apart")
            << QStringList{"--with-plc", "--trace", "r.vcd"} << -1 << "";
        QTest::newRow("help") << QStringList{"--check", "--help"} << 0 << "";
        QTest::newRow("-h") << QStringList{"-h"} << 0 << "";
        QTest::newRow("unknown option") << QStringList{"--check", "--tarce=r.vcd"} << 2
                                        << "trenvik_app1: unknown option '--tarce=r.vcd'\n"
                                           "Try 'trenvik_app1 --help' for the options.\n";
        QTest::newRow("a file") << QStringList{"prog.awl"} << 2
                                << "trenvik_app1: unexpected argument 'prog.awl' (the trainer "
                                   "takes no files)\n";
        QTest::newRow("trace without its file")
            << QStringList{"--trace"} << 2 << "trenvik_app1: option '--trace' needs a file\n";
        QTest::newRow("link without a value")
            << QStringList{"--link"} << 2 << "trenvik_app1: option '--link' needs a value";
        QTest::newRow("check with a value")
            << QStringList{"--check=yes"} << 2 << "trenvik_app1: unknown option '--check=yes'\n";
        QTest::newRow("long, binary option is quoted short")
            << QStringList{"--" + QString(200, 'x') + "\x1b[2J"} << 2
            << "trenvik_app1: unknown option '--" + QString(78, 'x') + "...'\n";
        QTest::newRow("control characters escaped")
            << QStringList{"--a\x1b[2J"} << 2 << "trenvik_app1: unknown option '--a\\x1b[2J'\n";
    }
    void arguments() {
        QFETCH(QStringList, args);
        QFETCH(int, exitStatus);
        QFETCH(QString, err);
        QString outText, errText;
        QTextStream out(&outText), errs(&errText);
        const auto r = trenvik::checkTrainerArguments(QStringList{"trenvik_app1"} + args,
                                                      QStringLiteral("trenvik_app1"), out, errs);
        QCOMPARE(r.value_or(-1), exitStatus);
        QVERIFY2(err.isEmpty() ? errText.isEmpty() : errText.startsWith(err), qPrintable(errText));
        QCOMPARE(outText.isEmpty(), exitStatus != 0);
        if (exitStatus == 0)
            QCOMPARE(outText, trenvik::trainerHelp(QStringLiteral("trenvik_app1")));
    }

    // One line per option, each option the trainer reads named once.
    void helpListsEveryOption() {
        const QStringList lines = trenvik::trainerHelp(QStringLiteral("trenvik_app2"))
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.first(), QStringLiteral("usage: trenvik_app2 [OPTION]..."));
        QStringList options;
        static const QRegularExpression option(QStringLiteral("^  (--[a-z-]+)"));
        for (const QString& l : lines.mid(1)) {
            const auto m = option.match(l);
            QVERIFY2(m.hasMatch(), qPrintable(l));
            options << m.captured(1);
        }
        QCOMPARE(options,
                 (QStringList{"--help", "--with-plc", "--link", "--trace", "--faults", "--check"}));
    }
};

QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
