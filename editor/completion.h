#pragma once
// What the editor offers while typing: the instructions of the file's
// mnemonic set, the symbols of the symbol tables (with address and comment
// as the hint), the #locals of the block the cursor is in, and the names
// of the program's blocks. Also the text of the hover hint of a symbol.

#include "program/program.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <Qsci/qsciabstractapis.h>
#include <string>
#include <vector>

namespace editor {

struct SymbolInfo {
    QString name;
    QString address; // in the file's mnemonic set
    QString type;
    QString comment;
};

// The words of completion. A model without widgets.
class CompletionModel {
public:
    void setMnemonics(softplc::Mnemonics set);
    // Loads the symbol tables (a bad one gives what it could read).
    void setSymbolFiles(const std::vector<std::string>& files);
    void setSymbols(const QList<SymbolInfo>& symbols);

    // Candidates that start with `prefix` (any case): instructions, then
    // "symbols", #locals and blocks, for the source `text` with the cursor
    // on line `line` (0-based).
    QStringList candidates(const QString& prefix, const QString& text, int line) const;
    // The hint of a "symbol" (with or without quotes): "E 1.2  BOOL  start button".
    QString hint(const QString& word) const;
    const SymbolInfo* symbol(const QString& name) const;

    // The #locals declared in the block around `line` (0-based) of `text`.
    static QStringList localsAt(const QString& text, int line);
    // The blocks the text declares: "FC 1", "FB 2", "DB 10", and their symbols.
    static QStringList blocksOf(const QString& text);

private:
    softplc::Mnemonics set_ = softplc::Mnemonics::Auto;
    QStringList instructions_;
    std::vector<std::string> files_;
    QList<SymbolInfo> symbols_;
    QHash<QString, int> byName_; // upper-case name -> index
};

// QScintilla's source of completions, over a CompletionModel and the
// editor's text.
class StlApis : public QsciAbstractAPIs {
    Q_OBJECT
public:
    StlApis(QsciLexer* lexer, const CompletionModel& model);
    void updateAutoCompletionList(const QStringList& context, QStringList& list) override;
    QStringList callTips(const QStringList& context, int commas, QsciScintilla::CallTipsStyle style,
                         QList<int>& shifts) override;

private:
    const CompletionModel& model_;
};

} // namespace editor
