#include "panelsettings.h"

#include <QFileInfo>
#include <QSettings>
#include <QUrl>
#include <algorithm>

namespace softplc {

namespace {

QSettings settings() {
    return QSettings(QStringLiteral("trenvik"), QStringLiteral("softplc"));
}

// One key per file; the path is encoded so its slashes make no groups.
QString mnemonicsKey(const QString& programPath) {
    return QStringLiteral("mnemonics/") +
           QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(programPath).absoluteFilePath()));
}

} // namespace

std::optional<Mnemonics> storedMnemonics(const QString& programPath) {
    const QString v = settings().value(mnemonicsKey(programPath)).toString();
    if (v == QLatin1String("de"))
        return Mnemonics::German;
    if (v == QLatin1String("en"))
        return Mnemonics::English;
    if (v == QLatin1String("auto"))
        return Mnemonics::Auto;
    return std::nullopt;
}

void storeMnemonics(const QString& programPath, Mnemonics set) {
    const char* v = set == Mnemonics::German ? "de" : set == Mnemonics::English ? "en" : "auto";
    settings().setValue(mnemonicsKey(programPath), QString::fromLatin1(v));
}

std::optional<QPoint> storedPanelPosition() {
    const QVariant v = settings().value(QStringLiteral("window/position"));
    if (!v.isValid())
        return std::nullopt;
    return v.toPoint();
}

void storePanelPosition(QPoint topLeft) {
    settings().setValue(QStringLiteral("window/position"), topLeft);
}

QRect trainerFrameOn(const QRect& screen, QSize trainer) {
    QRect frame(QPoint(0, 0), trainer);
    frame.moveCenter(screen.center());
    return frame.intersected(screen);
}

QRect windowPlacement(const QRect& screen, QSize window, const QList<QRect>& taken) {
    const QSize size = window.boundedTo(screen.size());
    const int midY = screen.top() + std::max(0, (screen.height() - size.height()) / 2);
    const int midX = screen.left() + std::max(0, (screen.width() - size.width()) / 2);
    auto covered = [&](const QRect& r) {
        qint64 area = 0;
        for (const QRect& t : taken) {
            const QRect i = r.intersected(t);
            area += qint64(i.width()) * i.height();
        }
        return area;
    };
    auto clamped = [&](QPoint p) {
        p.setX(std::clamp(p.x(), screen.left(), screen.right() + 1 - size.width()));
        p.setY(std::clamp(p.y(), screen.top(), screen.bottom() + 1 - size.height()));
        return QRect(p, size);
    };
    // Beside what is there, in order, where it fits whole and covers nothing.
    for (const QRect& t : taken) {
        const QPoint beside[] = {
            {t.right() + 1, midY},           // right of it
            {t.left() - size.width(), midY}, // left of it
            {midX, t.bottom() + 1},          // below
            {midX, t.top() - size.height()}, // above
        };
        for (QPoint c : beside) {
            const QRect r(c, size);
            if (screen.contains(r) && covered(r) == 0)
                return r;
        }
    }
    // Else the corners and sides of the screen, covering the least.
    const int right = screen.right() + 1 - size.width();
    const int bottom = screen.bottom() + 1 - size.height();
    const QPoint fallbacks[] = {
        screen.topLeft(),      {right, screen.top()}, {screen.left(), bottom}, {right, bottom},
        {screen.left(), midY}, {right, midY},         {midX, screen.top()},    {midX, bottom},
    };
    QRect best = clamped(fallbacks[0]);
    qint64 least = covered(best);
    for (QPoint c : fallbacks) {
        const QRect r = clamped(c);
        if (const qint64 a = covered(r); a < least) {
            least = a;
            best = r;
        }
    }
    return best;
}

QPoint panelPlacement(const QRect& screen, QSize panel, QSize trainer) {
    return windowPlacement(screen, panel, {trainerFrameOn(screen, trainer)}).topLeft();
}

} // namespace softplc
