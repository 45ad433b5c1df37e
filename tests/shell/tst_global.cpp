// The process image and its four bit operations.

#include "global.h"

#include <QTest>

using namespace global;

class TestGlobal : public QObject {
    Q_OBJECT
private slots:
    void init() { Reset(); }

    void startState() {
        for (int n = 0; n < ImageSize; ++n) {
            QCOMPARE(int(InputImage[n]), 0);
            QCOMPARE(int(OutputImage[n]), 0);
        }
        QCOMPARE(int(PlcState), 0);
        QVERIFY(!Connected && !PowerOn && !EmergencyStop && !RefreshLeds);
        QVERIFY(FirstActivation);
        QVERIFY(ProgramBaseName.isEmpty());
    }

    // GIVEN a sequence of set/clear operations WHEN applied THEN the byte holds the value.
    void bitOperations_data() {
        QTest::addColumn<QString>("ops"); // "s3.5 c3.5" ...
        QTest::addColumn<int>("byteNo");
        QTest::addColumn<int>("expected");
        QTest::newRow("set 3.5") << "s3.5" << 3 << 32;
        QTest::newRow("set twice") << "s3.5 s3.5" << 3 << 32;
        QTest::newRow("clear clear bit") << "c2.1" << 2 << 0;
        QTest::newRow("clear one of two") << "s0.0 s0.1 c0.0" << 0 << 2;
        QTest::newRow("byte 15 bit 7") << "s15.7" << 15 << 128;
        QTest::newRow("all bits") << "s9.0 s9.1 s9.2 s9.3 s9.4 s9.5 s9.6 s9.7" << 9 << 255;
    }
    void bitOperations() {
        QFETCH(QString, ops);
        QFETCH(int, byteNo);
        QFETCH(int, expected);
        for (const QString& op : ops.split(QLatin1Char(' '))) {
            const int b = op.mid(1, op.indexOf(QLatin1Char('.')) - 1).toInt();
            const int bit = op.mid(op.indexOf(QLatin1Char('.')) + 1).toInt();
            if (op[0] == QLatin1Char('s'))
                SetInputBit(b, bit);
            else
                ClearInputBit(b, bit);
        }
        QCOMPARE(int(InputImage[byteNo]), expected);
        for (int n = 0; n < ImageSize; ++n) {
            if (n != byteNo)
                QCOMPARE(int(InputImage[n]), 0);
            QCOMPARE(int(OutputImage[n]), 0);
        }
        for (int bit = 0; bit < 8; ++bit)
            QCOMPARE(InputBit(byteNo, bit), bool(expected & (1 << bit)));
    }

    void outputBitReadsOutputImageOnly() {
        SetInputBit(3, 5);
        QVERIFY(InputBit(3, 5));
        QVERIFY(!OutputBit(3, 5));
        OutputImage[3] = 32;
        QVERIFY(OutputBit(3, 5));
    }

    void outOfRangeIsRefused_data() {
        QTest::addColumn<int>("byteNo");
        QTest::addColumn<int>("bitNo");
        QTest::newRow("byte 16") << 16 << 0;
        QTest::newRow("byte -1") << -1 << 0;
        QTest::newRow("bit 8") << 0 << 8;
        QTest::newRow("bit -1") << 0 << -1;
    }
    void outOfRangeIsRefused() {
        QFETCH(int, byteNo);
        QFETCH(int, bitNo);
        QVERIFY_THROWS_EXCEPTION(AddressError, SetInputBit(byteNo, bitNo));
        QVERIFY_THROWS_EXCEPTION(AddressError, ClearInputBit(byteNo, bitNo));
        QVERIFY_THROWS_EXCEPTION(AddressError, InputBit(byteNo, bitNo));
        QVERIFY_THROWS_EXCEPTION(AddressError, OutputBit(byteNo, bitNo));
        for (int n = 0; n < ImageSize; ++n)
            QCOMPARE(int(InputImage[n]), 0);
    }
};

QTEST_APPLESS_MAIN(TestGlobal)
#include "tst_global.moc"
