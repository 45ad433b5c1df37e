#include "splash.h"

#include "resources.h"
#include "widgets.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace {

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void onJpegError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

} // namespace

QImage DecodeJpeg(const QByteArray& data, QString* error) {
    jpeg_decompress_struct cinfo{};
    JpegError err{};
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = onJpegError;
    QImage img;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        if (error)
            *error = QString::fromLatin1(err.message);
        return {};
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 3 || cinfo.output_width > 8192 || cinfo.output_height > 8192) {
        jpeg_destroy_decompress(&cinfo);
        if (error)
            *error = QStringLiteral("unsupported JPEG layout");
        return {};
    }
    img = QImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB888);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = img.scanLine(int(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return img.convertToFormat(QImage::Format_RGB32);
}

TfrmSplash::TfrmSplash(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral(" welcome to Zelmat TRENVIK"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(399, 329);
    platform::setBackground(this, platform::clWhite);

    Image1 = new QLabel(this);
    const QImage picture =
        DecodeJpeg(platform::resourceBytes(QStringLiteral("pictures"), QStringLiteral("Splash")));
    Image1->setPixmap(QPixmap::fromImage(picture));
    Image1->setGeometry(4, 4, picture.isNull() ? 390 : picture.width(),
                        picture.isNull() ? 320 : picture.height());

    Timer1 = new QTimer(this);
    Timer1->setInterval(4000);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TfrmSplash::Timer1Timer);
    Timer1->start();
}

void TfrmSplash::Timer1Timer() {
    Timer1->stop();
    close();
}

void TfrmSplash::keyPressEvent(QKeyEvent* e) {
    // Escape closes at once; every other key leaves the splash open.
    if (e->key() == Qt::Key_Escape)
        close();
    e->accept();
}
