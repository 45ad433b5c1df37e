#include "templates.h"

#include "source/symbols.h"

#include <QFileInfo>

namespace editor {

QString emptyTemplate() {
    return QStringLiteral("ORGANIZATION_BLOCK OB 1\n"
                          "TITLE = Main program cycle\n"
                          "BEGIN\n"
                          "NETWORK\n"
                          "TITLE =\n"
                          "\n"
                          "END_ORGANIZATION_BLOCK\n");
}

QString trainerTemplate(const QString& title, const QString& ioList, softplc::Mnemonics set) {
    const softplc::Mnemonics shown = set == softplc::Mnemonics::English
                                         ? softplc::Mnemonics::English
                                         : softplc::Mnemonics::German;
    QString list;
    softplc::SymbolTable table;
    if (auto err = softplc::loadSymbolFiles({QFile::encodeName(ioList).toStdString()}, table)) {
        list = QStringLiteral("// (the I/O list could not be read: %1)\n")
                   .arg(QString::fromStdString(err->toString()));
    } else {
        for (const softplc::Symbol& s : table.symbols()) {
            const QString address = QString::fromStdString(s.addressText(shown));
            list += QStringLiteral("//   %1 \"%2\"")
                        .arg(address.leftJustified(8), QString::fromStdString(s.name));
            if (!s.comment.empty())
                list += QStringLiteral("  ") + QString::fromStdString(s.comment);
            list += '\n';
        }
    }
    const QString file = QFileInfo(ioList).fileName();
    return QStringLiteral("// Program for %1.\n"
                          "// Its inputs and outputs (%2). To write them as \"symbols\", give the\n"
                          "// list as a symbol table (--symbols=%2) or save a copy of it beside\n"
                          "// this program under the program's name with the extension .io.\n"
                          "%3"
                          "\n"
                          "ORGANIZATION_BLOCK OB 1\n"
                          "TITLE = Main program cycle\n"
                          "BEGIN\n"
                          "NETWORK\n"
                          "TITLE =\n"
                          "\n"
                          "END_ORGANIZATION_BLOCK\n"
                          "\n"
                          "ORGANIZATION_BLOCK OB 100\n"
                          "TITLE = Warm restart\n"
                          "BEGIN\n"
                          "NETWORK\n"
                          "TITLE =\n"
                          "\n"
                          "END_ORGANIZATION_BLOCK\n")
        .arg(title, file, list);
}

} // namespace editor
