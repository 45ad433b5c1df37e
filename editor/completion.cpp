#include "completion.h"

#include "source/mnemoniclist.h"
#include "source/symbols.h"

#include <QRegularExpression>
#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

namespace editor {

void CompletionModel::setMnemonics(softplc::Mnemonics set) {
    if (set == set_ && !instructions_.isEmpty())
        return;
    const bool addresses = set != set_ && !files_.empty();
    set_ = set;
    if (addresses)
        setSymbolFiles(std::vector<std::string>(files_)); // the addresses in the new set
    instructions_.clear();
    for (const std::string& m : softplc::instructionMnemonics(set))
        if (std::isalpha(static_cast<unsigned char>(m[0])))
            instructions_ << QString::fromStdString(m);
}

void CompletionModel::setSymbolFiles(const std::vector<std::string>& files) {
    files_ = files;
    QList<SymbolInfo> list;
    for (const std::string& file : files) {
        softplc::SymbolTable table;
        softplc::loadSymbolFiles({file}, table);
        for (const softplc::Symbol& s : table.symbols())
            list.append({QString::fromStdString(s.name),
                         QString::fromStdString(s.addressText(set_ == softplc::Mnemonics::English
                                                                  ? softplc::Mnemonics::English
                                                                  : softplc::Mnemonics::German)),
                         QString::fromStdString(s.type), QString::fromStdString(s.comment)});
    }
    setSymbols(list);
}

void CompletionModel::setSymbols(const QList<SymbolInfo>& symbols) {
    symbols_ = symbols;
    byName_.clear();
    for (int i = 0; i < symbols_.size(); ++i)
        byName_.insert(symbols_[i].name.toUpper(), i);
}

const SymbolInfo* CompletionModel::symbol(const QString& name) const {
    QString n = name;
    if (n.size() >= 2 && n.startsWith('"') && n.endsWith('"'))
        n = n.mid(1, n.size() - 2);
    const auto it = byName_.constFind(n.toUpper());
    return it == byName_.constEnd() ? nullptr : &symbols_[*it];
}

QString CompletionModel::hint(const QString& word) const {
    const SymbolInfo* s = symbol(word);
    if (!s)
        return {};
    QString h = QStringLiteral("\"%1\"  %2").arg(s->name, s->address);
    if (!s->type.isEmpty())
        h += QStringLiteral("  %1").arg(s->type);
    if (!s->comment.isEmpty())
        h += QStringLiteral("\n%1").arg(s->comment);
    return h;
}

QStringList CompletionModel::localsAt(const QString& text, int line) {
    const QStringList lines = text.split('\n');
    static const QRegularExpression blockStart(
        QStringLiteral("^\\s*(ORGANIZATION_BLOCK|FUNCTION_BLOCK|FUNCTION|DATA_BLOCK)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression decl(QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*:"));
    int start = std::min(line, int(lines.size()) - 1);
    while (start > 0 && !blockStart.match(lines[start]).hasMatch())
        --start;
    QStringList out;
    bool inVars = false;
    for (int l = start; l < lines.size(); ++l) {
        const QString t = lines[l].trimmed().toUpper();
        if (l > start && blockStart.match(lines[l]).hasMatch())
            break;
        if (t.startsWith(QStringLiteral("VAR")))
            inVars = true;
        else if (t.startsWith(QStringLiteral("END_VAR")))
            inVars = false;
        else if (t.startsWith(QStringLiteral("BEGIN")))
            break;
        else if (inVars)
            if (const auto m = decl.match(lines[l]); m.hasMatch())
                out << '#' + m.captured(1);
    }
    return out;
}

QStringList CompletionModel::blocksOf(const QString& text) {
    static const QRegularExpression head(
        QStringLiteral("^\\s*(?:ORGANIZATION_BLOCK|FUNCTION_BLOCK|FUNCTION|DATA_BLOCK)\\s+"
                       "(\"[^\"]+\"|[A-Za-z]+\\s*\\d+)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    QStringList out;
    for (auto it = head.globalMatch(text); it.hasNext();) {
        QString name = it.next().captured(1).simplified();
        if (!name.startsWith('"'))
            name.replace(QRegularExpression(QStringLiteral("([A-Za-z]+)\\s*(\\d+)")),
                         QStringLiteral("\\1 \\2"));
        out << name.toUpper().replace(QStringLiteral("\""), QStringLiteral("\""));
    }
    out.removeDuplicates();
    return out;
}

QStringList CompletionModel::candidates(const QString& prefix, const QString& text,
                                        int line) const {
    QStringList out;
    const QString p = prefix.toUpper();
    const auto take = [&](const QString& w) {
        if (w.toUpper().startsWith(p) && w.size() > prefix.size())
            out << w;
    };
    if (prefix.startsWith('#')) {
        for (const QString& l : localsAt(text, line))
            take(l);
        return out;
    }
    if (prefix.startsWith('"')) {
        for (const SymbolInfo& s : symbols_)
            take('"' + s.name + '"');
        return out;
    }
    for (const QString& i : instructions_)
        take(i);
    for (const SymbolInfo& s : symbols_)
        if (s.name.toUpper().startsWith(p))
            out << '"' + s.name + '"';
    for (const QString& l : localsAt(text, line))
        if (l.mid(1).toUpper().startsWith(p))
            out << l;
    for (const QString& b : blocksOf(text))
        take(b);
    return out;
}

StlApis::StlApis(QsciLexer* lexer, const CompletionModel& model)
    : QsciAbstractAPIs(lexer), model_(model) {}

void StlApis::updateAutoCompletionList(const QStringList& context, QStringList& list) {
    const QString prefix = context.isEmpty() ? QString() : context.last();
    auto* e = lexer() ? lexer()->editor() : nullptr;
    int line = 0, index = 0;
    if (e)
        e->getCursorPosition(&line, &index);
    list = model_.candidates(prefix, e ? e->text() : QString(), line);
}

QStringList StlApis::callTips(const QStringList&, int, QsciScintilla::CallTipsStyle, QList<int>&) {
    return {};
}

} // namespace editor
