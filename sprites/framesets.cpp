#include "framesets.h"

#include "dsprite.h"
#include "resources.h"

#include <QBuffer>

namespace sprites {

QStringList allFrameSets() {
    using namespace frameset;
    return {Gear,         CylinderRight, CylinderLeftMirrored,
            CylinderDown, CylinderUp,    Flow,
            SprayS,       SprayN,        Fan2West,
            Fan2,         HookCarriers};
}

bool loadFrameSet(const QString& name, TdBitmaps& into, QString* error) {
    QByteArray bytes = platform::frameSet(name);
    if (bytes.isEmpty()) {
        into.Clear();
        if (error)
            *error = QStringLiteral("No frame set named \"%1\"").arg(name);
        return false;
    }
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    try {
        into.ReadData(buf);
    } catch (const TdError& e) {
        if (error)
            *error = QStringLiteral("Frame set \"%1\": %2").arg(name, e.message());
        return false;
    }
    return true;
}

} // namespace sprites
