// Splash, About and I/O list windows, and the JPEG decoding of the splash.
// Windows whose look matters are shown (offscreen platform) before checking.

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
#include <QScreen>
#include <QScrollBar>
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

    // About opens in the middle of the screen wherever the frame is, each
    // time it is shown.
    void aboutCentredOnScreen() {
        QWidget frame;
        frame.setGeometry(10, 10, 300, 200);
        frame.show();
        TfrmAbout a(QStringLiteral("APP1: Basic Trainer Application"), &frame);
        const QPoint centre = frame.screen()->availableGeometry().center();
        for (const QPoint& at : {QPoint(10, 10), QPoint(450, 350)}) {
            frame.move(at);
            a.show();
            QCoreApplication::processEvents();
            QVERIFY2((a.frameGeometry().center() - centre).manhattanLength() <= 1,
                     qPrintable(QString("About at %1,%2").arg(a.x()).arg(a.y())));
            a.hide();
        }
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

    // Every line of the list shows whole (none cut with an ellipsis), and
    // scrolling fully to the right brings the end of the longest into view.
    void ioListLinesWhole_data() {
        QTest::addColumn<QByteArray>("text");
        const QString src = qEnvironmentVariable("TRENVIK_SOURCE_DIR");
        for (const char* io : {"plants/basic/trenvik_app1.io", "plants/spraying/trenvik_app2.io"}) {
            QFile f(QDir(src).filePath(QString::fromLatin1(io)));
            QVERIFY2(f.open(QIODevice::ReadOnly), io);
            QTest::newRow(io) << f.readAll();
        }
        QTest::newRow("short first line, wider line later")
            << "E0.0 power\r\nA8.0 " + QByteArray(200, 'x') + " end\r\nA8.1 lamp\r\n";
    }
    void ioListLinesWhole() {
        QFETCH(QByteArray, text);
        QTemporaryDir dir;
        global::ProgramBaseName = QStringLiteral("tst_iolist_sample");
        QFile f(dir.filePath("tst_iolist_sample.io"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        const QString old = QDir::currentPath();
        QDir::setCurrent(dir.path());
        platform::RecordingMessageBoxes boxes;
        TfrmIOlist w;
        QDir::setCurrent(old);
        w.show();
        QCoreApplication::processEvents();
        QListWidget* l = w.lstIO;
        QVERIFY(l->count() > 2);
        int longest = 0;
        for (int i = 0; i < l->count(); ++i) {
            const QModelIndex row = l->model()->index(i, 0);
            // The delegate cuts a line only when its row is narrower than the line needs.
            QVERIFY2(l->visualRect(row).width() >= l->sizeHintForIndex(row).width(),
                     qPrintable(l->item(i)->text()));
            if (l->item(i)->text().size() > l->item(longest)->text().size())
                longest = i;
        }
        l->horizontalScrollBar()->setValue(l->horizontalScrollBar()->maximum());
        QCoreApplication::processEvents();
        const QRect end = l->visualRect(l->model()->index(longest, 0));
        const int needed = l->sizeHintForIndex(l->model()->index(longest, 0)).width();
        QVERIFY(end.left() + needed <= l->viewport()->width());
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
