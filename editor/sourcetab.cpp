#include "sourcetab.h"

#include "source/programfile.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QSaveFile>
#include <QStringDecoder>

namespace editor {

SourceTab::SourceTab(QWidget* parent) : QsciScintilla(parent) {
    lexer_ = new StlLexer(this);
    setLexer(lexer_);
    setUtf8(true);
    setEolMode(EolUnix);
    setIndentationsUseTabs(false);
    setTabWidth(4);
    setIndentationWidth(4);
    setAutoIndent(true);
    setBraceMatching(NoBraceMatch);
    const bool dark = lexer_->dark();
    setCaretForegroundColor(dark ? Qt::white : Qt::black);
    setCaretLineVisible(true);
    setCaretLineBackgroundColor(dark ? QColor(45, 45, 52) : QColor(245, 245, 230));

    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setMarginsFont(mono);
    setMarginType(MarginNumbers, NumberMargin);
    setMarginWidth(MarginNumbers, QStringLiteral("000000"));
    setMarginType(MarginMarker, SymbolMargin);
    setMarginWidth(MarginMarker, 14);
    setMarginMarkerMask(MarginMarker, 1 << ErrorMarker);
    setMarginType(MarginStatus, TextMargin);
    setMarginWidth(MarginStatus, 0);
    setMarginMarkerMask(MarginStatus, 0);
    markerDefine(Circle, ErrorMarker);
    setMarkerBackgroundColor(QColor(210, 0, 0), ErrorMarker);
    setMarkerForegroundColor(QColor(120, 0, 0), ErrorMarker);

    indicatorDefine(SquiggleIndicator, ErrorIndicator);
    setIndicatorForegroundColor(QColor(230, 0, 0), ErrorIndicator);

    // Annotations (the error's message) and the status margin's styles.
    const auto defineStyle = [&](int style, QColor fore, QColor back, bool bold = false) {
        SendScintilla(SCI_STYLESETFORE, style, fore);
        SendScintilla(SCI_STYLESETBACK, style, back);
        SendScintilla(SCI_STYLESETBOLD, style, bold);
        SendScintilla(SCI_STYLESETFONT, style, mono.family().toUtf8().constData());
        SendScintilla(SCI_STYLESETSIZE, style, mono.pointSize() > 0 ? mono.pointSize() : 10);
    };
    defineStyle(StyleMessage, dark ? QColor(255, 170, 170) : QColor(160, 0, 0),
                dark ? QColor(70, 25, 25) : QColor(255, 232, 232));
    defineStyle(StyleRan, dark ? QColor(230, 230, 230) : QColor(0, 0, 0),
                dark ? QColor(40, 48, 40) : QColor(235, 245, 235));
    defineStyle(StyleNotRun, dark ? QColor(120, 120, 120) : QColor(160, 160, 160),
                dark ? QColor(36, 36, 36) : QColor(242, 242, 242));
    defineStyle(StyleRloOne, dark ? QColor(120, 240, 120) : QColor(0, 128, 0),
                dark ? QColor(40, 48, 40) : QColor(235, 245, 235), true);
    setAnnotationDisplay(AnnotationBoxed);

    setMouseTracking(true);
    SendScintilla(SCI_SETMOUSEDWELLTIME, 500);
}

QString SourceTab::title() const {
    return path_.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(path_).fileName();
}

bool SourceTab::loadFile(const QString& path, QString* why) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (why)
            *why = QStringLiteral("%1: %2").arg(path, f.errorString());
        return false;
    }
    if (f.size() > softplc::MaxProgramFileBytes) {
        if (why)
            *why = QStringLiteral("%1: the file is larger than %2 bytes")
                       .arg(path)
                       .arg(softplc::MaxProgramFileBytes);
        return false;
    }
    const QByteArray bytes = f.readAll();
    // Latin-1 files (the engineering tool's exports) are shown as such and
    // written back as UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    path_ = QFileInfo(path).absoluteFilePath();
    saved_ = bytes;
    setText(text);
    setModified(false);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    return true;
}

bool SourceTab::saveFile(const QString& path, QString* why) {
    const QString target = path.isEmpty() ? path_ : path;
    QSaveFile f(target);
    const QByteArray bytes = text().toUtf8();
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (why)
            *why = QStringLiteral("%1: %2").arg(target, f.errorString());
        return false;
    }
    path_ = QFileInfo(target).absoluteFilePath();
    saved_ = bytes;
    setModified(false);
    return true;
}

void SourceTab::setUntitled(const QString& text) {
    path_.clear();
    saved_.clear();
    setText(text);
    setModified(!text.isEmpty());
    SendScintilla(SCI_EMPTYUNDOBUFFER);
}

void SourceTab::showProblem(int line, int column, const QString& message) {
    if (problemLine_ > 0) {
        markerDeleteAll(ErrorMarker);
        clearIndicatorRange(0, 0, lines(), 0, ErrorIndicator);
        clearAnnotations();
    }
    problemLine_ = 0;
    addProblem(line, column, message);
}

void SourceTab::addProblem(int line, int column, const QString& message) {
    const int at = line > 0 && line <= lines() ? line : (line > 0 ? lines() : 0);
    if (at == 0)
        return;
    if (problemLine_ == 0)
        problemLine_ = at;
    const int l = at - 1;
    markerAdd(l, ErrorMarker);
    const int length = lineLength(l);
    int from = std::clamp(column - 1, 0, std::max(0, length - 1));
    // The squiggle runs from the column to the end of the word there.
    int to = from;
    const QString t = text(l);
    while (to < t.size() && !t[to].isSpace() && t[to] != ';')
        ++to;
    if (to == from)
        to = std::min(from + 1, std::max(from, int(t.trimmed().isEmpty() ? from : t.size())));
    fillIndicatorRange(l, from, l, std::max(to, from + 1), ErrorIndicator);
    annotate(l, message, StyleMessage);
}

int SourceTab::squiggleColumn() const {
    if (problemLine_ == 0)
        return 0;
    const long start = SendScintilla(SCI_POSITIONFROMLINE, problemLine_ - 1);
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, problemLine_ - 1);
    SendScintilla(SCI_SETINDICATORCURRENT, ErrorIndicator);
    for (long p = start; p <= end; ++p)
        if (SendScintilla(SCI_INDICATORVALUEAT, ErrorIndicator, p))
            return int(p - start) + 1;
    return 0;
}

void SourceTab::toggleComment() {
    int lineFrom, indexFrom, lineTo, indexTo;
    getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    if (lineFrom < 0) {
        getCursorPosition(&lineFrom, &indexFrom);
        lineTo = lineFrom;
        indexTo = indexFrom;
    } else if (indexTo == 0 && lineTo > lineFrom) {
        --lineTo; // a selection ending at a line's start leaves that line
    }
    bool allCommented = true;
    for (int l = lineFrom; l <= lineTo; ++l) {
        const QString t = text(l).trimmed();
        if (!t.isEmpty() && !t.startsWith(QStringLiteral("//")))
            allCommented = false;
    }
    beginUndoAction();
    for (int l = lineFrom; l <= lineTo; ++l) {
        const QString t = text(l);
        if (allCommented) {
            const int at = t.indexOf(QStringLiteral("//"));
            if (at >= 0) {
                const int n = t.mid(at + 2, 1) == QStringLiteral(" ") ? 3 : 2;
                setSelection(l, at, l, at + n);
                removeSelectedText();
            }
        } else if (!t.trimmed().isEmpty()) {
            insertAt(QStringLiteral("// "), l, 0);
        }
    }
    endUndoAction();
    setSelection(lineFrom, 0, lineTo, lineLength(lineTo) - (lineTo + 1 < lines() ? 1 : 0));
}

void SourceTab::indentSelection(int direction) {
    int lineFrom, indexFrom, lineTo, indexTo;
    getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    if (lineFrom < 0) {
        getCursorPosition(&lineFrom, &indexFrom);
        lineTo = lineFrom;
    } else if (indexTo == 0 && lineTo > lineFrom) {
        --lineTo;
    }
    beginUndoAction();
    for (int l = lineFrom; l <= lineTo; ++l)
        direction > 0 ? indent(l) : unindent(l);
    endUndoAction();
}

QString SourceTab::wordAt(int position) const {
    int line, index;
    lineIndexFromPosition(position, &line, &index);
    if (line < 0)
        return {};
    const QString t = text(line);
    // Columns of the line in characters: index counts bytes.
    const int col = QString::fromUtf8(t.toUtf8().left(index)).size();
    if (col < 0 || col >= t.size())
        return {};
    // Inside quotes: the whole "symbol".
    const int open = t.lastIndexOf('"', col);
    if (open >= 0 && t.left(open).count('"') % 2 == 0) {
        const int close = t.indexOf('"', open + 1);
        if (close >= col)
            return t.mid(open, close - open + 1);
    }
    int from = col, to = col;
    const auto part = [&](int i) { return t[i].isLetterOrNumber() || t[i] == '_' || t[i] == '#'; };
    if (!part(col))
        return {};
    while (from > 0 && part(from - 1))
        --from;
    while (to < t.size() && part(to))
        ++to;
    return t.mid(from, to - from);
}

} // namespace editor
