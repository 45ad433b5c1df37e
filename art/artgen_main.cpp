// Runs every registered picture family and writes the files and a Qt
// resource list (art.qrc) into the output folder given as the argument.

#include "artgen.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace art {

namespace {

std::vector<std::pair<std::string, DrawFn>>& families() {
    static std::vector<std::pair<std::string, DrawFn>> list;
    return list;
}

class FileSink : public Sink {
public:
    std::map<QString, QByteArray> files;
    void add(const QString& path, const QByteArray& bytes) override {
        if (files.count(path)) {
            std::fprintf(stderr, "artgen: %s produced twice\n", qPrintable(path));
            std::exit(2);
        }
        files[path] = bytes;
    }
};

} // namespace

void Sink::addPng(const QString& resourcePath, const QImage& image) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, "png");
    w.write(image);
    add(resourcePath, bytes);
}

Family::Family(const char* name, DrawFn fn) {
    families().emplace_back(name, std::move(fn));
}

} // namespace art

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: trenvik_artgen OUTDIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    art::FileSink sink;
    auto fams = art::families();
    std::sort(fams.begin(), fams.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [name, fn] : fams)
        fn(sink);

    QByteArray qrc = "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/\">\n";
    for (const auto& [path, bytes] : sink.files) {
        const QString full = out.filePath(path);
        QDir().mkpath(QFileInfo(full).path());
        // Only rewrite changed files, so rcc sees stable time stamps.
        QFile old(full);
        if (!(old.open(QIODevice::ReadOnly) && old.readAll() == bytes)) {
            old.close();
            QFile f(full);
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
                std::fprintf(stderr, "artgen: cannot write %s\n", qPrintable(full));
                return 1;
            }
        }
        qrc += "  <file>" + path.toUtf8() + "</file>\n";
    }
    qrc += "</qresource>\n</RCC>\n";
    QFile q(out.filePath(QStringLiteral("art.qrc")));
    if (!q.open(QIODevice::WriteOnly) || q.write(qrc) != qrc.size())
        return 1;
    std::printf("artgen: %zu files\n", sink.files.size());
    return 0;
}
