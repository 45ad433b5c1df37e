// trenvik_check as an instructor runs it: verdicts, exit status, traces of
// failed runs, JUnit XML and the class table, with its checker processes.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

const QString Bin = QStringLiteral(TRENVIK_BIN_DIR);
const QString Src = QStringLiteral(TRENVIK_SOURCE_DIR);

struct Run {
    int status = -1;
    QString out, err;
};

Run check(const QStringList& args, const QString& cwd) {
    QProcess p;
    p.setWorkingDirectory(cwd);
    p.start(Bin + QStringLiteral("/trenvik_check"), args);
    Run r;
    if (!p.waitForFinished(120'000))
        return r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// A class: the reference, a copy without the overload check, and a file
// that is not a program.
void writeClass(const QString& folder) {
    QDir().mkpath(folder);
    QFile ref(Src + QStringLiteral("/examples/exercises/basic-motor.awl"));
    QVERIFY(ref.open(QIODevice::ReadOnly));
    const QByteArray good = ref.readAll();
    QByteArray broken = good;
    broken.replace("      UN    E      0.4          // overload relay M4 not tripped\n", "");
    QVERIFY(broken != good);
    const std::pair<const char*, QByteArray> files[] = {
        {"anna.awl", good},
        {"ben.awl", broken},
        {"carl.awl", "ORGANIZATION_BLOCK OB 1\nBEGIN\n  U E 99.9\n"}};
    for (const auto& [name, text] : files) {
        QFile f(QDir(folder).filePath(QLatin1String(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
}

} // namespace

class TestTrenvikCheck : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void initTestCase() { writeClass(dir.filePath(QStringLiteral("class"))); }

    // Exit status: 0 only when everything passed, 1 when a verdict failed,
    // 2 when nothing could be checked.
    void exitStatus_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says");
        QTest::newRow("reference passes")
            << QStringList{"basic-motor", "class/anna.awl"} << 0 << "3 of 3 passed";
        QTest::newRow("exercise as a folder")
            << QStringList{Src + "/exercises/tasks/basic-motor", "class/anna.awl"} << 0
            << "PASS  anna.awl  start and stop";
        QTest::newRow("broken program")
            << QStringList{"basic-motor", "class/ben.awl"} << 1
            << "FAIL  ben.awl  overload trips and blocks the start: at 1.100 s: expect: A 8.6 == 0 "
               "within 100ms (line 11): seen A8.6 = 1";
        QTest::newRow("program that does not load")
            << QStringList{"basic-motor", "class/carl.awl"} << 1 << "the program does not load: ";
        QTest::newRow("missing file")
            << QStringList{"basic-motor", "class/nobody.awl"} << 1 << "the program does not load";
        QTest::newRow("unknown exercise") << QStringList{"no-such-exercise", "class/anna.awl"} << 2
                                          << "no exercise 'no-such-exercise'";
        QTest::newRow("no program") << QStringList{"basic-motor"} << 2 << "usage";
        QTest::newRow("bad jobs") << QStringList{"--jobs", "0", "basic-motor", "class/anna.awl"}
                                  << 2 << "--jobs";
    }
    void exitStatus() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, says);
        const Run r = check(args, dir.path());
        QVERIFY2(r.status == status, qPrintable(r.out + r.err));
        QVERIFY2((r.out + r.err).contains(says), qPrintable(r.out + r.err));
    }

    // A program that does not parse: a failed verdict per scenario with the
    // parser's file:line, no crash, and the other programs still graded.
    void parserMessage() {
        const Run r = check({"basic-motor", "class/carl.awl"}, dir.path());
        QCOMPARE(r.out.count(QStringLiteral("FAIL  carl.awl")), 3);
        QVERIFY2(r.out.contains(QStringLiteral("carl.awl:3:5: expected a bit address")),
                 qPrintable(r.out));
        QVERIFY(!r.out.contains(QStringLiteral("crash")));
    }

    // A class folder in parallel: every program, in order; the failed runs'
    // traces as VCD; JUnit XML with the required elements and counts; the
    // class table.
    void classInParallel() {
        const QString junit = dir.filePath(QStringLiteral("class.xml"));
        const QString csv = dir.filePath(QStringLiteral("class.csv"));
        const QString traces = dir.filePath(QStringLiteral("traces"));
        const Run r = check({"--jobs", "2", "--junit", junit, "--csv", csv, "--traces", traces,
                             "basic-motor", "class"},
                            dir.path());
        QCOMPARE(r.status, 1);
        const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 10);
        for (int i = 0; i < 9; ++i)
            QVERIFY2(lines[i].contains(QStringLiteral("  %1.awl  ")
                                           .arg(i < 3   ? "anna"
                                                : i < 6 ? "ben"
                                                        : "carl")),
                     qPrintable(lines[i]));
        QCOMPARE(lines.last(), QStringLiteral("5 of 9 passed (3 programs, 3 scenario runs each)"));

        const QString vcd =
            QDir(traces).filePath(QStringLiteral("ben.overload_trips_and_blocks_the_start.vcd"));
        QFile v(vcd);
        QVERIFY2(v.open(QIODevice::ReadOnly), qPrintable(r.out));
        const QByteArray dump = v.readAll();
        QVERIFY(dump.startsWith("$date") || dump.contains("$timescale"));
        QVERIFY(dump.contains("M4_OVERLOAD") && dump.contains("M4_RUN"));
        QVERIFY(r.out.contains(vcd));

        // JUnit: testsuites > testsuite (per program) > testcase (per
        // scenario) > failure; the counts add up.
        QFile x(junit);
        QVERIFY(x.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&x);
        QStringList suites;
        int cases = 0, failures = 0;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto a = xml.attributes();
            if (xml.name() == u"testsuites") {
                QCOMPARE(a.value("tests").toInt(), 9);
                QCOMPARE(a.value("failures").toInt(), 4);
                QCOMPARE(a.value("name").toString(), QStringLiteral("basic-motor"));
            } else if (xml.name() == u"testsuite") {
                for (const char* must : {"name", "tests", "failures", "errors", "time", "timestamp",
                                         "hostname", "id", "package"})
                    QVERIFY2(a.hasAttribute(QLatin1String(must)), must);
                suites << a.value("name").toString();
                QCOMPARE(a.value("tests").toInt(), 3);
            } else if (xml.name() == u"testcase") {
                ++cases;
                for (const char* must : {"name", "classname", "time"})
                    QVERIFY2(a.hasAttribute(QLatin1String(must)), must);
                QVERIFY(a.value("classname").startsWith(u"basic-motor."));
            } else if (xml.name() == u"failure") {
                ++failures;
                QVERIFY(a.hasAttribute("message") && a.hasAttribute("type"));
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(suites, (QStringList{"anna.awl", "ben.awl", "carl.awl"}));
        QCOMPARE(cases, 9);
        QCOMPARE(failures, 4);

        QFile c(csv);
        QVERIFY(c.open(QIODevice::ReadOnly));
        const QStringList rows = QString::fromUtf8(c.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 4);
        QVERIFY(rows[0].startsWith(
            QStringLiteral("program,start and stop,overload trips and blocks the start,")));
        QVERIFY(rows[1].startsWith(QStringLiteral("anna.awl,PASS,PASS,PASS,3,3,")));
        QVERIFY(rows[2].startsWith(QStringLiteral("ben.awl,PASS,FAIL,PASS,2,3,")));
        QVERIFY(rows[3].startsWith(QStringLiteral("carl.awl,FAIL,FAIL,FAIL,0,3,")));
    }
};

QTEST_GUILESS_MAIN(TestTrenvikCheck)
#include "tst_trenvik_check.moc"
