// The timing diagram shown (offscreen, events processed): the edges drawn
// sit in the pixel columns of the recorded changes, a bus row shows its
// value, faulted signals are marked, and the cursor readout gives time,
// values and the interval.

#include "faultfile.h"
#include "timingdiagram.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

using namespace trace;

namespace {

const char* const kList = "E6.1  C1_EXTENDED     C1 extended                  field model\n"
                          "E6.2  C2_RETRACTED    C2 retracted                 field model\n"
                          "A9.2  C1_EXTEND       C1 extend                    field model\n";

// Ten minutes of ticks: E6.1 high during [1000, 2000) ms and from 599000 ms,
// A9.2 toggling every second, EB6 counting through E6.1/E6.2.
TraceBuffer tenMinutes() {
    TraceBuffer b;
    for (std::int64_t n = 0; n < TraceBuffer::DefaultCapacity; ++n) {
        Sample s;
        s.timeMs = n * 25;
        const bool e61 = (s.timeMs >= 1000 && s.timeMs < 2000) || s.timeMs >= 599000;
        const bool e62 = s.timeMs >= 1500;
        s.inputs[6] = std::uint8_t((e61 << 1) | (e62 << 2));
        s.outputs[9] = (s.timeMs / 1000) % 2 ? 0x04 : 0;
        b.record(s);
    }
    return b;
}

bool isTrace(QRgb c) {
    return qGreen(c) > 150 && qRed(c) < 100;
}

} // namespace

class TstTimingDiagram : public QObject {
    Q_OBJECT
private:
    TraceBuffer m_buf = tenMinutes();
    IoSymbols m_symbols = IoSymbols::parse(QString::fromLatin1(kList));
    FaultSet m_faults;

private slots:
    void edgesWhereTheChangesAre_data() {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<double>("msPerPixel");
        QTest::newRow("first seconds, 5 ms a pixel") << qint64(0) << 5.0;
        QTest::newRow("two pixels a tick") << qint64(500) << 12.5;
        QTest::newRow("the whole ten minutes") << qint64(0) << 1000.0;
    }
    void edgesWhereTheChangesAre() {
        QFETCH(qint64, start);
        QFETCH(double, msPerPixel);
        TimingDiagram d(&m_buf, &m_symbols, &m_faults);
        d.resize(1200, 400);
        d.choose({WaveRow::bit({false, 6, 1}), WaveRow::bit({true, 9, 2}),
                  WaveRow::bus(WaveRow::Byte, false, 6)});
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        WaveView* w = d.wave();
        w->setFollow(false);
        w->setView(start, msPerPixel);
        QCoreApplication::processEvents();
        const QImage img = w->grab().toImage();
        // Every pixel column of the E6.1 row: high exactly where the trace
        // holds 1 at the time of that column.
        const int hi = w->rowTop(0) + WaveView::HighOffset;
        const int lo = w->rowTop(0) + WaveView::LowOffset;
        int checked = 0;
        for (int x = WaveView::NameWidth + 1; x < w->width() - 1; ++x) {
            const std::int64_t t0 = w->msAt(x), t1 = w->msAt(x + 1) - 1;
            if (t1 > 599975)
                break;
            const bool v0 = m_buf.value({false, 6, 1}, m_buf.tickAt(t0));
            const bool v1 = m_buf.value({false, 6, 1}, m_buf.tickAt(t1));
            if (v0 != v1 || m_buf.value({false, 6, 1}, m_buf.tickAt(w->msAt(x - 1))) != v0)
                continue; // an edge in or next to this column
            QVERIFY2(isTrace(img.pixel(x, v0 ? hi : lo)) && !isTrace(img.pixel(x, v0 ? lo : hi)),
                     qPrintable(QStringLiteral("column %1 (%2 ms)").arg(x).arg(t0)));
            ++checked;
        }
        QVERIFY(checked > 100);
        // The edges themselves: a vertical line in the column of the change.
        for (std::int64_t edge : {1000, 2000}) {
            const int x = w->xOf(edge);
            if (x <= WaveView::NameWidth || x >= w->width())
                continue;
            QVERIFY2(isTrace(img.pixel(x, (hi + lo) / 2)), qPrintable(QString::number(edge)));
        }
    }

    void cursorReadout() {
        TimingDiagram d(&m_buf, &m_symbols, &m_faults);
        d.resize(1200, 400);
        d.choose({WaveRow::bit({false, 6, 1}), WaveRow::bit({true, 9, 2}),
                  WaveRow::bus(WaveRow::Byte, false, 6), WaveRow::bus(WaveRow::Word, false, 6)});
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        WaveView* w = d.wave();
        w->setFollow(false);
        w->setView(0, 10.0);
        // Clicks put the cursors: left A, right B.
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->xOf(1510), 40));
        QTest::mouseClick(w, Qt::RightButton, {}, QPoint(w->xOf(2760), 40));
        QCOMPARE(*w->cursorA(), qint64(1510));
        QCOMPARE(*w->cursorB(), qint64(2760));
        QCOMPARE(d.readoutLabel()->text(),
                 QStringLiteral("A 1.510 s: C1_EXTENDED=1 C1_EXTEND=1 EB6=0x06 EW6=0x0600 | "
                                "B 2.760 s | B-A 1.250 s"));
    }

    void followKeepsTheNewestTickAtTheRight() {
        TraceBuffer b(100);
        TimingDiagram d(&b, &m_symbols, &m_faults);
        d.resize(800, 300);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        for (int n = 0; n < 300; ++n) {
            Sample s;
            s.timeMs = n * 25;
            b.record(s);
            d.Recorded();
        }
        WaveView* w = d.wave();
        QCOMPARE(w->viewStart() + w->spanMs(), qint64(299 * 25));
        // Paused, the view stays where it is while ticks arrive.
        w->setFollow(false);
        const qint64 kept = w->viewStart();
        Sample s;
        s.timeMs = 300 * 25;
        b.record(s);
        d.Recorded();
        QCOMPARE(w->viewStart(), kept);
    }

    // Opened, the diagram already shows every bit that changed in the last
    // minute of the recording (E6.1 at 599 s, A9.2 every second), not the
    // ones that changed only earlier (E6.2 at 1.5 s); an empty recording
    // shows none.
    void opensWithTheLastMinutesChanges() {
        TimingDiagram d(&m_buf, &m_symbols, &m_faults);
        QCOMPARE(d.wave()->rows(),
                 (std::vector<WaveRow>{WaveRow::bit({false, 6, 1}), WaveRow::bit({true, 9, 2})}));
        QCOMPARE(d.signalList()->item(1)->checkState(), Qt::Unchecked); // E6.2
        const TraceBuffer empty;
        TimingDiagram none(&empty, &m_symbols, &m_faults);
        QVERIFY(none.wave()->rows().empty());
    }

    // An export is written beside and renamed: a failed one (the file size
    // limit stands in for a full disk) leaves the old file whole and no
    // temporary file behind.
    void exportFailureKeepsTheOldFile_data() {
        QTest::addColumn<bool>("vcd");
        QTest::newRow("VCD") << true;
        QTest::newRow("CSV") << false;
    }
    void exportFailureKeepsTheOldFile() {
        QFETCH(bool, vcd);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("trace.out"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old contents\n") > 0);
        old.close();
        TimingDiagram d(&m_buf, &m_symbols, &m_faults);
        rlimit saved{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 512;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool written = vcd ? d.exportVcdTo(path) : d.exportCsvTo(path);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &saved), 0);
        QVERIFY(!written);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old contents\n"));
        old.close();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("trace.out")});
        // Without the limit the export replaces the file.
        QVERIFY(vcd ? d.exportVcdTo(path) : d.exportCsvTo(path));
        QVERIFY(QFileInfo(path).size() > 512);
    }

    void signalListAndFaultMarks() {
        FaultSet faults;
        faults.set(parseFaults(QStringLiteral("C1_EXTENDED stuck at 0 at 2"), m_symbols).faults);
        TimingDiagram d(&m_buf, &m_symbols, &faults);
        // Bits by address, symbol and meaning; then the buses.
        QCOMPARE(d.signalList()->item(0)->text(), QStringLiteral("E6.1  C1_EXTENDED  C1 extended"));
        QVERIFY(!d.signalList()
                     ->findItems(QStringLiteral("AW8  word as bus value"), Qt::MatchExactly)
                     .isEmpty());
        d.choose({});
        d.signalList()->item(0)->setCheckState(Qt::Checked);
        QCOMPARE(d.wave()->rows(), (std::vector<WaveRow>{WaveRow::bit({false, 6, 1})}));
        d.resize(1000, 300);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        WaveView* w = d.wave();
        w->setFollow(false);
        w->setView(0, 10.0);
        const QImage img = w->grab().toImage();
        // The row is shaded from the fault's start on, not before.
        const int y = w->rowTop(0) + WaveView::RowHeight / 2;
        QVERIFY(qRed(img.pixel(w->xOf(2500), y)) > qRed(img.pixel(w->xOf(1500), y)) + 30);
    }
};

QTEST_MAIN(TstTimingDiagram)
#include "tst_timingdiagram.moc"
