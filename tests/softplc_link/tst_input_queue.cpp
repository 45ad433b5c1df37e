// The input queue between the link and the CPU: which image each cycle
// reads for the images a trainer wrote between cycle starts, and what a
// client that floods the link costs.

#include "inputqueue.h"

#include <QtTest>

using softplc::InputQueue;

namespace {

// Byte 0 in hex, then every other byte that is not 0: "01+15:80".
QString show(const InputQueue::Image& img) {
    QString s = QStringLiteral("%1").arg(img[0], 2, 16, QLatin1Char('0'));
    for (int k = 1; k < InputQueue::Bytes; ++k)
        if (img[std::size_t(k)])
            s += QStringLiteral("+%1:%2").arg(k).arg(img[std::size_t(k)], 2, 16, QLatin1Char('0'));
    return s;
}

} // namespace

class TestInputQueue : public QObject {
    Q_OBJECT

private slots:
    void imagesReadPerCycle_data();
    void imagesReadPerCycle();
    void floodStaysBoundedAndInOrder();
};

void TestInputQueue::imagesReadPerCycle_data() {
    // What happens, in order: "NN" writes byte 0 = 0xNN, "k:NN" byte k;
    // "|" is a cycle start; "R" a restart from STOP (the CPU's image as the
    // last cycle read it), "M" a restart after a memory reset (image 0).
    QTest::addColumn<QString>("events");
    // The image each cycle read, as show() writes it.
    QTest::addColumn<QString>("cycles");

    auto row = [](const char* name, const char* events, const char* cycles) {
        QTest::newRow(name) << QString(events) << QString(cycles);
    };
    row("nothing written", "| |", "00 00");
    row("a write is read at the next cycle start", "01 | |", "01 01");
    row("changes that hide nothing: the newest at once", "01 03 | 02 |", "03 02");
    row("repeated images add nothing", "01 01 01 | 00 00 |", "01 00");
    row("click inside a cycle: pressed for one cycle", "01 00 | | |", "01 00 00");
    row("release and press again inside a cycle", "01 | 00 01 | |", "01 00 01");
    row("double click", "01 00 01 00 | | | | |", "01 00 01 00 00");
    row("click, then pressed and held", "01 00 01 | | | |", "01 00 01 01");
    row("another button pressed after the click is not delayed", "01 00 02 | | |", "01 02 02");
    row("A pressed, B pressed, A released", "01 03 02 | |", "03 02");
    row("written while the click is read", "01 00 | 02 | |", "01 02 02");
    row("click on the last byte", "15:80 15:00 | |", "00+15:80 00");
    row("bits of different bytes together", "01 15:80 14:01 |", "01+14:01+15:80");
    row("clicks in STOP are not replayed", "01 | 00 01 00 R | |", "01 00 00");
    row("click right after a restart", "01 | 00 R 01 | | |", "01 00 01 01");
    row("memory reset: the signals are read again", "01 | M | |", "01 01 01");
    row("memory reset, then a release before the cycle", "01 | M 00 | |", "01 01 00");
}

void TestInputQueue::imagesReadPerCycle() {
    QFETCH(QString, events);
    QFETCH(QString, cycles);
    InputQueue q;
    InputQueue::Image last{};
    QStringList read;
    for (const QString& e : events.split(' ', Qt::SkipEmptyParts)) {
        if (e == "|") {
            last = q.take();
            read << show(last);
        } else if (e == "R") {
            q.restart(last);
        } else if (e == "M") {
            last = {};
            q.restart(last);
        } else {
            const QStringList kv = e.split(':');
            const std::uint8_t v[1] = {std::uint8_t(kv.last().toInt(nullptr, 16))};
            q.write(kv.size() == 2 ? kv.first().toInt() : 0, v);
        }
    }
    QCOMPARE(read.join(' '), cycles);
}

// Three changes of bit 0.0 per cycle, each image numbered in bytes 1..2:
// every one is a change the program would have to see. The queue fills
// and then stays at its capacity; the images come in the order written,
// and once the flood stops the latest arrives within Capacity cycles.
void TestInputQueue::floodStaysBoundedAndInOrder() {
    InputQueue q;
    int written = 0;
    auto number = [](const InputQueue::Image& img) { return img[1] | img[2] << 8; };
    QList<int> read;
    for (int cycle = 0; cycle < 300; ++cycle) {
        for (int i = 0; i < 3; ++i) {
            ++written;
            const std::uint8_t img[3] = {std::uint8_t(written & 1), std::uint8_t(written),
                                         std::uint8_t(written >> 8)};
            q.write(0, img);
            QVERIFY(q.waiting() <= InputQueue::Capacity);
        }
        read << number(q.take());
    }
    QCOMPARE(number(q.latest()), written);
    while (q.waiting() > 0)
        read << number(q.take());
    QCOMPARE(read.size(), 300 + InputQueue::Capacity - 1);
    QCOMPARE(read.last(), written);
    // Until the queue first ran full nothing was lost.
    for (int i = 0; i < InputQueue::Capacity; ++i)
        QCOMPARE(read[i], i + 1);
    for (int i = 1; i < read.size(); ++i)
        QVERIFY2(read[i] > read[i - 1], qPrintable(QString::number(i)));
}

QTEST_APPLESS_MAIN(TestInputQueue)
#include "tst_input_queue.moc"
