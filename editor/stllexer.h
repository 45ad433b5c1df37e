#pragma once
// The editor's highlighting of STL source: a QScintilla lexer over
// tokenizeLine (stltokens.h), in the mnemonic set of the file, with colours
// for a light or a dark palette.

#include "stltokens.h"

#include <Qsci/qscilexercustom.h>

namespace editor {

class StlLexer : public QsciLexerCustom {
    Q_OBJECT
public:
    explicit StlLexer(QObject* parent = nullptr);

    const char* language() const override { return "STL"; }
    // Words for completion and selection: "symbols" and #locals are words.
    const char* wordCharacters() const override {
        return "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_#\"";
    }
    QString description(int style) const override;
    void styleText(int start, int end) override;

    QColor defaultColor(int style) const override;
    QColor defaultPaper(int style) const override;
    QFont defaultFont(int style) const override;

    // The instructions highlighted: German, English, or both (Auto).
    void setMnemonics(softplc::Mnemonics set);
    softplc::Mnemonics mnemonics() const { return set_; }
    // Colours for a dark background (true) or a light one.
    void setDark(bool dark);
    bool dark() const { return dark_; }

private:
    softplc::Mnemonics set_ = softplc::Mnemonics::Auto;
    bool dark_ = false;
};

// Whether the application's palette has a dark text background.
bool paletteIsDark();

} // namespace editor
