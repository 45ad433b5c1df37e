#pragma once
// One tab of the program editor: a source file in a QScintilla view with
// the STL lexer, line numbers, the error markers, squiggles and messages of
// live diagnostics, and the text margin the inline monitor writes to.

#include "stllexer.h"

#include <QByteArray>
#include <QString>
#include <Qsci/qsciscintilla.h>

namespace editor {

class SourceTab : public QsciScintilla {
    Q_OBJECT
public:
    // Margins: line numbers, the error marker, the program status.
    enum Margin { MarginNumbers = 0, MarginMarker = 1, MarginStatus = 2 };
    static constexpr int ErrorMarker = 1;
    static constexpr int ErrorIndicator = 8;
    // Styles of the annotations and the status margin (above the lexer's).
    static constexpr int StyleMessage = 40, StyleRan = 41, StyleNotRun = 42, StyleRloOne = 43;

    explicit SourceTab(QWidget* parent = nullptr);

    QString path() const { return path_; }
    // The tab's caption: the file name, "Untitled" for a new one.
    QString title() const;
    StlLexer* stlLexer() const { return lexer_; }

    // Reads the file; false (and the tab unchanged) when it cannot be read.
    bool loadFile(const QString& path, QString* why = nullptr);
    // Writes the text to path (the tab's path when empty); false and why on failure.
    bool saveFile(const QString& path = {}, QString* why = nullptr);
    void setUntitled(const QString& text);
    // The text as the file was last read or written: an edit that returns to
    // it, or a change on disk to it (our own save), is no change.
    QByteArray savedText() const { return saved_; }

    // Shows one error (line and column 1-based) or none (line 0).
    void showProblem(int line, int column, const QString& message);
    // One more error shown the same way (after showProblem, which clears).
    void addProblem(int line, int column, const QString& message);
    int problemLine() const { return problemLine_; }
    bool hasProblem() const { return problemLine_ > 0; }
    // The column the squiggle starts at (1-based), 0 none.
    int squiggleColumn() const;

    // Comments or uncomments the selected lines ("//" at the line start).
    void toggleComment();
    // Indents (+1) or unindents (-1) the selected lines.
    void indentSelection(int direction);

    // The word under a position of the view (a "symbol" with its quotes),
    // empty if none.
    QString wordAt(int position) const;

private:
    StlLexer* lexer_;
    QString path_;
    QByteArray saved_;
    int problemLine_ = 0;
};

} // namespace editor
