// A program with several errors: the parser goes on after each one (at the
// next statement, or at the next block after an error in a block's header or
// declarations) and reports all of them in source order, while the error
// itself stays the first one found.

#include "source/parser.h"
#include "source/sources.h"

#include <QtTest>

using namespace softplc;

namespace {

ParseResult parse(const QByteArray& text) {
    return parseProgram(std::string_view(text.constData(), size_t(text.size())), "p.awl");
}

// "line:column" of every error, space-separated.
QString places(const ParseError& e) {
    QStringList out;
    for (const ParseError& one : e.list())
        out << QStringLiteral("%1:%2").arg(one.line).arg(one.column);
    return out.join(QLatin1Char(' '));
}

QString messages(const ParseError& e) {
    QStringList out;
    for (const ParseError& one : e.list())
        out << QString::fromStdString(one.toString());
    return out.join(QLatin1Char('\n'));
}

// `n` wrong statements, each between two good ones; their places.
QByteArray badLines(int n, QStringList& where) {
    QByteArray text;
    int line = 1;
    for (int i = 0; i < n; ++i) {
        text += "SET\nFOO\n";
        where << QStringLiteral("%1:1").arg(line + 1);
        line += 2;
    }
    return text + "= A 0.0\n";
}

} // namespace

class TestParseErrors : public QObject {
    Q_OBJECT

private slots:
    void allErrors_data();
    void allErrors();
    void atMostMaxErrors();
    void severalSources();
    void oneErrorStaysAlone();
};

void TestParseErrors::allErrors_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("first"); // the error, line:column
    QTest::addColumn<QString>("all");   // every error in source order

    QTest::newRow("instruction list: operand and instruction")
        << QByteArray("U E 0.9\nSET\nFOO\n= A 0.0\n") << "1:3"
        << "1:3 3:1";
    QStringList where;
    const QByteArray many = badLines(25, where);
    QTest::newRow("25 unknown instructions") << many << "2:1" << where.join(QLatin1Char(' '));
    QTest::newRow("several statements on one line")
        << QByteArray("SET; FOO; = A 0.0; BAR; U E 0.8\n") << "1:6"
        << "1:6 1:20 1:27";
    QTest::newRow("label twice and a bad operand after it")
        << QByteArray("m: SET\nm: NOP 0\nL MW 1.5\n") << "2:1"
        << "2:1 3:3";
    QTest::newRow("a character outside a comment (first pass) after a bad operand")
        << QByteArray("U E 0.9\nSET\n= A 0.0 \xc3\xa4\nFOO\n") << "3:9"
        << "1:3 3:9 4:1";
    QTest::newRow("source: errors in three blocks")
        << QByteArray("FUNCTION FC 1 : VOID\nBEGIN\nFOO\nSET\nEND_FUNCTION\n"
                      "FUNCTION FC 2 : VOID\nBEGIN\nU E 0.9\nEND_FUNCTION\n"
                      "ORGANIZATION_BLOCK OB 1\nBEGIN\nCALL FC 1\nBAR\nEND_ORGANIZATION_BLOCK\n")
        << "13:1" // OB 1 is decoded first
        << "3:1 8:3 13:1";
    QTest::newRow("source: a wrong header skips its block, the next block is read")
        << QByteArray("FUNCTION FC x : VOID\nBEGIN\nFOO\nEND_FUNCTION\n"
                      "ORGANIZATION_BLOCK OB 1\nBEGIN\nBAR\nEND_ORGANIZATION_BLOCK\n")
        << "1:10"
        << "1:10 7:1";
    QTest::newRow("source: a wrong declaration skips its block")
        << QByteArray("FUNCTION_BLOCK FB 1\nVAR_INPUT\n  a : NOSUCHTYPE;\nEND_VAR\nBEGIN\nFOO\n"
                      "END_FUNCTION_BLOCK\n"
                      "ORGANIZATION_BLOCK OB 1\nBEGIN\nL MW 1.5\nEND_ORGANIZATION_BLOCK\n")
        << "3:7"
        << "3:7 10:3";
    QTest::newRow("source: the wrong END_ ends the block")
        << QByteArray("ORGANIZATION_BLOCK OB 1\nBEGIN\nSET\nEND_FUNCTION\n"
                      "FUNCTION FC 1 : VOID\nBEGIN\nFOO\nEND_FUNCTION\n")
        << "4:1"
        << "4:1 7:1";
    QTest::newRow("source: missing END_ at the end of the file after a bad statement")
        << QByteArray("ORGANIZATION_BLOCK OB 1\nBEGIN\nFOO\nSET") << "4:1"
        << "3:1 4:1";
    QTest::newRow("source: text between blocks is skipped up to the next block")
        << QByteArray("ORGANIZATION_BLOCK OB 1\nBEGIN\nSET\nEND_ORGANIZATION_BLOCK\nSET\nCLR\n"
                      "FUNCTION FC 1 : VOID\nBEGIN\nFOO\nEND_FUNCTION\n")
        << "5:1"
        << "5:1 9:1";
}

void TestParseErrors::allErrors() {
    QFETCH(QByteArray, text);
    QFETCH(QString, first);
    QFETCH(QString, all);
    const ParseResult r = parse(text);
    const auto* e = std::get_if<ParseError>(&r);
    QVERIFY2(e, "the source was accepted");
    QCOMPARE(QStringLiteral("%1:%2").arg(e->line).arg(e->column), first);
    QVERIFY2(places(*e) == all, qPrintable(messages(*e)));
    for (const ParseError& one : e->list()) {
        QCOMPARE(QString::fromStdString(one.file), QStringLiteral("p.awl"));
        QVERIFY(!one.message.empty());
        QVERIFY(one.all.empty());
    }
}

// A text of nothing but errors stops at MaxErrors, the first ones kept.
void TestParseErrors::atMostMaxErrors() {
    QStringList where;
    const QByteArray text = badLines(int(ParseError::MaxErrors) + 50, where);
    const ParseResult r = parse(text);
    const auto* e = std::get_if<ParseError>(&r);
    QVERIFY(e);
    const std::vector<ParseError> list = e->list();
    QCOMPARE(list.size(), ParseError::MaxErrors);
    QCOMPARE(list.back().line, where.at(int(ParseError::MaxErrors) - 1).section(':', 0, 0).toInt());
}

// Errors of a program of several sources name each its file and line there.
void TestParseErrors::severalSources() {
    const std::vector<SourceFile> sources{
        {"a.awl", "FUNCTION FC 1 : VOID\nBEGIN\nFOO\nEND_FUNCTION\n"},
        {"b.awl", "ORGANIZATION_BLOCK OB 1\nBEGIN\nCALL FC 1\nU E 0.9\nBAR\n"
                  "END_ORGANIZATION_BLOCK\n"},
    };
    const ParseResult r = parseSources(sources);
    const auto* e = std::get_if<ParseError>(&r);
    QVERIFY(e);
    QStringList got;
    for (const ParseError& one : e->list())
        got << QStringLiteral("%1:%2:%3")
                   .arg(QString::fromStdString(one.file))
                   .arg(one.line)
                   .arg(one.column);
    QCOMPARE(got, QStringList({"a.awl:3:1", "b.awl:4:3", "b.awl:5:1"}));
}

// One error: the list is that error, and a good program has none.
void TestParseErrors::oneErrorStaysAlone() {
    const ParseResult r = parse("SET\nFOO\n");
    const auto* e = std::get_if<ParseError>(&r);
    QVERIFY(e);
    QVERIFY(e->all.empty());
    QCOMPARE(e->list().size(), size_t(1));
    QCOMPARE(QString::fromStdString(e->list().front().toString()),
             QStringLiteral("p.awl:2:1: unknown instruction 'FOO'"));
    QVERIFY(std::holds_alternative<Program>(parse("SET\n= A 0.0\n")));
}

QTEST_GUILESS_MAIN(TestParseErrors)
#include "tst_parseerrors.moc"
