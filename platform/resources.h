#pragma once
// Named pictures and frame sets embedded in the programs. The art generator
// stores pictures under ":/pictures/<NAME>.<ext>" and frame collections
// under ":/frames/<NAME>.dbm", names in upper case; lookups here ignore case.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace platform {

// The picture of that name, or a null image when there is none.
QImage picture(const QString& name);
bool hasPicture(const QString& name);
// The stored frame-collection stream of that name, or empty when none.
QByteArray frameSet(const QString& name);
// Raw bytes of any embedded resource under a folder (":/<folder>/<name>.*").
QByteArray resourceBytes(const QString& folder, const QString& name);

} // namespace platform
