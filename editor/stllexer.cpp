#include "stllexer.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <Qsci/qsciscintilla.h>

namespace editor {

namespace {

struct Colours {
    QColor light, dark;
};

// Chosen for contrast on white and on a near-black background.
const Colours colours[int(TokenStyle::Count)] = {
    {QColor(0, 0, 0), QColor(220, 220, 220)},     // Default
    {QColor(0, 128, 0), QColor(106, 190, 106)},   // Comment
    {QColor(0, 0, 192), QColor(120, 170, 255)},   // Instruction
    {QColor(128, 0, 128), QColor(220, 140, 230)}, // Address
    {QColor(0, 112, 128), QColor(80, 210, 220)},  // Symbol
    {QColor(150, 80, 0), QColor(240, 180, 90)},   // Local
    {QColor(176, 0, 0), QColor(255, 130, 120)},   // Constant
    {QColor(0, 0, 128), QColor(150, 160, 255)},   // Keyword
    {QColor(160, 100, 0), QColor(250, 210, 80)},  // Label
    {QColor(0, 110, 60), QColor(120, 220, 160)},  // DataType
    {QColor(140, 70, 70), QColor(230, 160, 160)}, // String
};

} // namespace

bool paletteIsDark() {
    return QApplication::palette().color(QPalette::Base).lightness() < 128;
}

StlLexer::StlLexer(QObject* parent) : QsciLexerCustom(parent) {
    dark_ = paletteIsDark();
}

QString StlLexer::description(int style) const {
    static const char* const names[] = {"Default", "Comment",   "Instruction", "Address",
                                        "Symbol",  "Local",     "Constant",    "Block keyword",
                                        "Label",   "Data type", "String"};
    return style >= 0 && style < int(TokenStyle::Count) ? QString::fromLatin1(names[style])
                                                        : QString();
}

QColor StlLexer::defaultColor(int style) const {
    if (style < 0 || style >= int(TokenStyle::Count))
        style = 0;
    return dark_ ? colours[style].dark : colours[style].light;
}

QColor StlLexer::defaultPaper(int) const {
    return dark_ ? QColor(30, 30, 30) : QColor(255, 255, 255);
}

QFont StlLexer::defaultFont(int style) const {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (style == int(TokenStyle::Instruction) || style == int(TokenStyle::Keyword))
        f.setBold(true);
    if (style == int(TokenStyle::Comment))
        f.setItalic(true);
    return f;
}

void StlLexer::setMnemonics(softplc::Mnemonics set) {
    if (set == set_)
        return;
    set_ = set;
    if (QsciScintilla* e = editor())
        e->recolor();
}

void StlLexer::setDark(bool dark) {
    dark_ = dark;
    for (int s = 0; s < int(TokenStyle::Count); ++s) {
        setColor(defaultColor(s), s);
        setPaper(defaultPaper(s), s);
    }
    setDefaultPaper(defaultPaper(0));
    setDefaultColor(defaultColor(0));
}

void StlLexer::styleText(int start, int end) {
    QsciScintilla* e = editor();
    if (!e)
        return;
    int line, index;
    e->lineIndexFromPosition(start, &line, &index);
    int lastLine, lastIndex;
    e->lineIndexFromPosition(end, &lastLine, &lastIndex);
    for (int l = line; l <= lastLine; ++l) {
        const long from = e->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, l);
        const long to = e->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, l);
        if (from < 0 || to < from)
            break;
        QByteArray bytes(int(to - from) + 1, '\0');
        if (to > from)
            e->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, int(from), int(to), bytes.data());
        bytes.chop(1);
        startStyling(int(from));
        int at = 0;
        for (const Token& t :
             tokenizeLine(std::string_view(bytes.constData(), bytes.size()), set_)) {
            if (t.start > at)
                setStyling(t.start - at, int(TokenStyle::Default));
            setStyling(t.length, int(t.style));
            at = t.start + t.length;
        }
        // The rest of the line and its line end.
        const long next = e->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, l + 1);
        const long lineEnd = next > to ? next : to;
        if (lineEnd - from > at)
            setStyling(int(lineEnd - from - at), int(TokenStyle::Default));
    }
}

} // namespace editor
