// The editor's highlighting: lines of both mnemonic sets with the style
// every token must get, checked on the styles the view painted (the window
// shown), and the tokens of the same lines where the view cannot tell (the
// spans of tokens).

#include "sourcetab.h"
#include "stltokens.h"

#include <QtTest>

using editor::SourceTab;
using editor::TokenStyle;
using softplc::Mnemonics;

Q_DECLARE_METATYPE(Mnemonics)

namespace {

// "text=Style" pairs: each text is found in the line (after the previous
// one) and must have that style throughout.
using Expect = QList<QPair<QString, TokenStyle>>;

} // namespace

class TestStlLexer : public QObject {
    Q_OBJECT

private slots:
    void styles_data() {
        QTest::addColumn<Mnemonics>("set");
        QTest::addColumn<QString>("line");
        QTest::addColumn<Expect>("expect");
        using S = TokenStyle;
        const Mnemonics de = Mnemonics::German, en = Mnemonics::English;
        QTest::newRow("de bit logic") << de << "      U     E     0.0   // start"
                                      << Expect{{"U", S::Instruction},
                                                {"E", S::Address},
                                                {"0.0", S::Address},
                                                {"// start", S::Comment}};
        QTest::newRow("en bit logic")
            << en << "      A     I     0.0"
            << Expect{{"A", S::Instruction}, {"I", S::Address}, {"0.0", S::Address}};
        QTest::newRow("en: U is no instruction")
            << en << "      U     I 0.0" << Expect{{"U", S::Default}, {"I", S::Address}};
        QTest::newRow("de: A is an output")
            << de << "      =     A 4.0" << Expect{{"=", S::Instruction}, {"A", S::Address}};
        QTest::newRow("compact address")
            << de << "L MW10" << Expect{{"L", S::Instruction}, {"MW10", S::Address}};
        QTest::newRow("symbol") << de << "      U     \"START_OPERATION\""
                                << Expect{{"U", S::Instruction},
                                          {"\"START_OPERATION\"", S::Symbol}};
        QTest::newRow("local") << en << "      AN    #Stop"
                               << Expect{{"AN", S::Instruction}, {"#Stop", S::Local}};
        QTest::newRow("label and jump")
            << de << "m1:   SPB   m2"
            << Expect{{"m1", S::Label}, {"SPB", S::Instruction}, {"m2", S::Label}};
        QTest::newRow("en jump") << en << "      JC    done"
                                 << Expect{{"JC", S::Instruction}, {"done", S::Label}};
        const char* constants[] = {"16#FF",  "2#1010", "B#16#0F",     "W#16#1234", "DW#16#00FF00FF",
                                   "L#-5",   "S5T#2S", "T#1S500MS",   "C#10",      "P#M 10.0",
                                   "1.5e+3", "-42",    "TOD#12:00:00"};
        for (const char* c : constants) {
            const QString first = QString::fromLatin1(c).section(' ', 0, 0);
            QTest::newRow(c) << de << QStringLiteral("      L     %1").arg(QLatin1String(c))
                             << Expect{{"L", S::Instruction}, {first, S::Constant}};
        }
        QTest::newRow("block keyword")
            << de << "ORGANIZATION_BLOCK OB 1"
            << Expect{{"ORGANIZATION_BLOCK", S::Keyword}, {"OB", S::Address}};
        QTest::newRow("function and type")
            << de << "FUNCTION FC 1 : VOID"
            << Expect{{"FUNCTION", S::Keyword}, {"FC", S::Address}, {"VOID", S::DataType}};
        QTest::newRow("declaration")
            << de << "  Start : BOOL;   // start button"
            << Expect{
                   {"Start", S::Default}, {"BOOL", S::DataType}, {"// start button", S::Comment}};
        QTest::newRow("title text")
            << de << "TITLE = Latch with interlock"
            << Expect{{"TITLE", S::Keyword}, {"Latch with interlock", S::Comment}};
        QTest::newRow("sections") << de << "VAR_TEMP" << Expect{{"VAR_TEMP", S::Keyword}};
        QTest::newRow("string") << de << "  Name : STRING[8] := 'abc';"
                                << Expect{{"'abc'", S::String}};
        QTest::newRow("call") << en << "      CALL  FC    1"
                              << Expect{{"CALL", S::Instruction},
                                        {"FC", S::Address},
                                        {"1", S::Address}};
        QTest::newRow("nesting") << de << "      U(" << Expect{{"U(", S::Instruction}};
        QTest::newRow("status bit")
            << de << "      U     OV" << Expect{{"U", S::Instruction}, {"OV", S::Address}};
        QTest::newRow("data block") << en << "      L     DB10.DBW 4"
                                    << Expect{{"DB10.DBW", S::Address}, {"4", S::Address}};
        QTest::newRow("unfinished symbol")
            << de << "      U     \"START" << Expect{{"\"START", S::Symbol}};
    }

    void styles() {
        QFETCH(Mnemonics, set);
        QFETCH(QString, line);
        QFETCH(Expect, expect);

        SourceTab view;
        view.stlLexer()->setMnemonics(set);
        view.resize(700, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setText(QStringLiteral("// first line\n%1\n// last line\n").arg(line));
        QCoreApplication::processEvents();
        const long lineStart = view.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 1);

        const std::string bytes = line.toStdString();
        const auto tokens = editor::tokenizeLine(bytes, set);
        int from = 0;
        for (const auto& [text, style] : expect) {
            const int at = line.indexOf(text, from);
            QVERIFY2(at >= 0, qPrintable(text));
            from = at + int(text.size());
            for (int i = at; i < at + text.size(); ++i)
                QCOMPARE(TokenStyle(
                             view.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, lineStart + i)),
                         style);
            // A styled token is one token, not pieces.
            if (style != TokenStyle::Default) {
                const editor::Token whole{at, int(text.size()), style};
                QVERIFY2(std::find(tokens.begin(), tokens.end(), whole) != tokens.end(),
                         qPrintable(text));
            }
        }
    }

    // Bad input of any kind gives tokens inside the line.
    void oddLines_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("lone quote") << QByteArray("\"");
        QTest::newRow("hash alone") << QByteArray("L #");
        QTest::newRow("label only") << QByteArray("m1:");
        QTest::newRow("latin-1") << QByteArray("// Gr\xfc\xdf");
        QTest::newRow("control") << QByteArray("U \x01\x02 E\t0.0;;,,");
        QTest::newRow("title alone") << QByteArray("TITLE");
    }
    void oddLines() {
        QFETCH(QByteArray, line);
        for (Mnemonics set : {Mnemonics::German, Mnemonics::English, Mnemonics::Auto})
            for (const auto& t : editor::tokenizeLine(line.toStdString(), set)) {
                QVERIFY(t.start >= 0 && t.length > 0);
                QVERIFY(t.start + t.length <= line.size());
            }
    }
};

QTEST_MAIN(TestStlLexer)
#include "tst_stl_lexer.moc"
