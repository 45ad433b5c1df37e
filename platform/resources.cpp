#include "resources.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>

namespace platform {

namespace {

// Upper-case base name -> resource path, built once per folder.
const QHash<QString, QString>& index(const QString& folder) {
    static QHash<QString, QHash<QString, QString>> cache;
    auto it = cache.find(folder);
    if (it == cache.end()) {
        QHash<QString, QString> map;
        QDirIterator dir(QStringLiteral(":/") + folder);
        while (dir.hasNext()) {
            const QString path = dir.next();
            map.insert(QFileInfo(path).completeBaseName().toUpper(), path);
        }
        it = cache.insert(folder, map);
    }
    return *it;
}

QString pathOf(const QString& folder, const QString& name) {
    return index(folder).value(name.toUpper());
}

} // namespace

QByteArray resourceBytes(const QString& folder, const QString& name) {
    const QString path = pathOf(folder, name);
    if (path.isEmpty())
        return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QImage picture(const QString& name) {
    const QString path = pathOf(QStringLiteral("pictures"), name);
    if (path.isEmpty())
        return {};
    QImage img(path);
    if (img.isNull())
        return {};
    // Pictures with a transparent background (toolbar icons) keep it.
    return img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32
                                                     : QImage::Format_RGB32);
}

bool hasPicture(const QString& name) {
    return !pathOf(QStringLiteral("pictures"), name).isEmpty();
}

QByteArray frameSet(const QString& name) {
    return resourceBytes(QStringLiteral("frames"), name);
}

} // namespace platform
