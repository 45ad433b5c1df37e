// Splash, About and I/O list windows, and the JPEG decoding of the splash.

#include "about.h"
#include "global.h"
#include "iolist.h"
#include "msgbox.h"
#include "splash.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestAuxWindows : public QObject {
    Q_OBJECT
private slots:
    void init() { global::Reset(); }

    void splashLayout() {
        TfrmSplash s;
        QCOMPARE(s.windowTitle(), QStringLiteral(" welcome to Zelmat TRENVIK"));
        QCOMPARE(s.size(), QSize(399, 329));
        QCOMPARE(s.Image1->pos(), QPoint(4, 4));
        QCOMPARE(s.Timer1->interval(), 4000);
        QVERIFY(s.Timer1->isActive());
        QVERIFY(!s.Image1->pixmap().isNull());
        QCOMPARE(s.Image1->pixmap().size(), QSize(390, 320));
    }

    void splashCloses_data() {
        QTest::addColumn<int>("key"); // 0: the timer fires
        QTest::addColumn<bool>("closes");
        QTest::newRow("timer") << 0 << true;
        QTest::newRow("escape") << int(Qt::Key_Escape) << true;
        QTest::newRow("enter") << int(Qt::Key_Return) << false;
        QTest::newRow("letter") << int(Qt::Key_A) << false;
    }
    void splashCloses() {
        QFETCH(int, key);
        QFETCH(bool, closes);
        TfrmSplash s;
        s.show();
        if (key)
            QTest::keyClick(&s, Qt::Key(key));
        else
            s.Timer1Timer();
        QCOMPARE(s.isVisible(), !closes);
    }

    void jpegDecoding() {
        QString error;
        QVERIFY(DecodeJpeg(QByteArray("not a jpeg at all"), &error).isNull());
        QVERIFY(!error.isEmpty());
        QVERIFY(DecodeJpeg(QByteArray(), &error).isNull());
        // A truncated picture decodes partly or fails, but never crashes.
        QByteArray jpeg;
        QImage src(40, 30, QImage::Format_RGB32);
        src.fill(QColor(0, 128, 128));
        QBuffer buf(&jpeg);
        buf.open(QIODevice::WriteOnly);
        if (!QImageWriter(&buf, "jpg").write(src))
            QSKIP("no JPEG writer in this Qt");
        const QImage ok = DecodeJpeg(jpeg, &error);
        QCOMPARE(ok.size(), QSize(40, 30));
        QVERIFY(qAbs(QColor(ok.pixel(20, 15)).green() - 128) < 6);
        DecodeJpeg(jpeg.left(jpeg.size() / 2), &error);
    }

    void aboutTextsOnEveryShow() {
        TfrmAbout a(QStringLiteral("APP1: Basic Trainer Application"));
        QCOMPARE(a.windowTitle(), QStringLiteral("About"));
        QCOMPARE(a.size(), QSize(332, 281));
        QCOMPARE(a.Label1->text(), QStringLiteral("ZELMAT TRENVIK"));
        QCOMPARE(a.Version->text(), QStringLiteral("for Siemens S7-300 / S7-400  PLCs"));
        for (int i = 0; i < 2; ++i) {
            a.labAppName->setText("changed");
            a.show();
            QCOMPARE(a.labAppName->text(), QStringLiteral("APP1: Basic Trainer Application"));
            QCOMPARE(a.labAppVersion->text(), QStringLiteral("Version 1.0.0"));
            QTest::keyClick(&a, Qt::Key_Escape);
            QVERIFY(!a.isVisible());
        }
        a.show();
        a.OKButton->click();
        QVERIFY(!a.isVisible());
        QCOMPARE(a.result(), int(QDialog::Accepted));
    }

    void splitLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("lf") << "a\nb\nc\n" << QStringList{"a", "b", "c"};
        QTest::newRow("crlf") << "a\r\nb\r\nc" << QStringList{"a", "b", "c"};
        QTest::newRow("cr") << "a\rb\rc\r" << QStringList{"a", "b", "c"};
        QTest::newRow("mixed, blank lines")
            << "a\r\n\rb\n\nc" << QStringList{"a", "", "b", "", "c"};
    }
    void splitLines() {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(SplitLines(text), lines);
    }

    // The list is read from the current folder first.
    void ioListFromCurrentFolder() {
        QTemporaryDir dir;
        global::ProgramBaseName = QStringLiteral("tst_iolist_sample");
        QFile f(dir.filePath("tst_iolist_sample.io"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("E0.0 power\r\nE0.1 relay\rA8.0 motor\n");
        f.close();
        const QString old = QDir::currentPath();
        QDir::setCurrent(dir.path());
        platform::RecordingMessageBoxes boxes;
        TfrmIOlist w;
        QDir::setCurrent(old);
        QCOMPARE(w.windowTitle(), QStringLiteral("I/O list"));
        QCOMPARE(w.lstIO->count(), 3);
        QCOMPARE(w.lstIO->item(2)->text(), QStringLiteral("A8.0 motor"));
        QCOMPARE(w.lstIO->font().family(), QStringLiteral("Courier New"));
        QCOMPARE(w.lstIO->font().pixelSize(), 11);
        QVERIFY(boxes.shown.isEmpty());
    }

    void ioListMissingShowsFileError() {
        global::ProgramBaseName = QStringLiteral("no_such_trainer_xyz");
        platform::RecordingMessageBoxes boxes;
        TfrmIOlist w;
        QCOMPARE(w.lstIO->count(), 0);
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].kind, platform::BoxKind::Error);
        QVERIFY(boxes.shown[0].text.contains(QStringLiteral("no_such_trainer_xyz.io")));
    }
};

QTEST_MAIN(TestAuxWindows)
#include "tst_auxwindows.moc"
