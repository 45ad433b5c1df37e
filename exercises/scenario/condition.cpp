#include "condition.h"

#include <QRegularExpression>

namespace exercises {

struct Condition::Node {
    enum Kind { Or, And, Not, Cmp, Value } kind = Value;
    enum Op { Eq, Ne, Lt, Le, Gt, Ge } op = Eq;
    std::shared_ptr<const Node> a, b;
    int operand = -1; // Value
};

namespace {

struct Token {
    enum Kind { Word, Number, Op, LParen, RParen, End } kind = End;
    QString text;
};

bool tokenize(const QString& s, std::vector<Token>* out, QString* error) {
    int i = 0;
    const int n = int(s.size());
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c.isLetter() || c == u'_') {
            int j = i;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == u'_' || s[j] == u'.'))
                ++j;
            out->push_back({Token::Word, s.mid(i, j - i)});
            i = j;
        } else if (c.isDigit() || (c == u'-' && i + 1 < n && s[i + 1].isDigit())) {
            int j = i + 1;
            while (j < n && (s[j].isDigit() || s[j] == u'.'))
                ++j;
            out->push_back({Token::Number, s.mid(i, j - i)});
            i = j;
        } else if (c == u'(' || c == u')') {
            out->push_back({c == u'(' ? Token::LParen : Token::RParen, QString(c)});
            ++i;
        } else if (QStringLiteral("=!<>").contains(c)) {
            int j = i + 1;
            if (j < n && s[j] == u'=')
                ++j;
            const QString op = s.mid(i, j - i);
            if (op == u"!") {
                *error = QStringLiteral("'!' on its own: write 'not' or '!='");
                return false;
            }
            out->push_back({Token::Op, op});
            i = j;
        } else {
            *error = QStringLiteral("unexpected '%1'").arg(c);
            return false;
        }
    }
    out->push_back({Token::End, {}});
    return true;
}

class Parser {
public:
    Parser(std::vector<Token> t, const Vocabulary& v, std::vector<Operand>* ops)
        : m_t(std::move(t)), m_v(v), m_ops(ops) {}

    std::shared_ptr<const Condition::Node> parse(QString* error) {
        auto root = parseOr();
        if (root && peek().kind != Token::End)
            fail(QStringLiteral("unexpected '%1'").arg(peek().text));
        if (!m_error.isEmpty()) {
            *error = m_error;
            return nullptr;
        }
        return root;
    }

private:
    using NodeP = std::shared_ptr<const Condition::Node>;
    const Token& peek(int ahead = 0) const {
        const std::size_t i = std::min(m_pos + std::size_t(ahead), m_t.size() - 1);
        return m_t[i];
    }
    bool word(const char* w, int ahead = 0) const {
        return peek(ahead).kind == Token::Word &&
               peek(ahead).text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    NodeP fail(const QString& why) {
        if (m_error.isEmpty())
            m_error = why;
        return nullptr;
    }
    static NodeP binary(Condition::Node::Kind k, NodeP a, NodeP b) {
        auto n = std::make_shared<Condition::Node>();
        n->kind = k;
        n->a = std::move(a);
        n->b = std::move(b);
        return n;
    }
    NodeP parseOr() {
        NodeP a = parseAnd();
        while (a && word("or")) {
            ++m_pos;
            NodeP b = parseAnd();
            if (!b)
                return nullptr;
            a = binary(Condition::Node::Or, a, b);
        }
        return a;
    }
    NodeP parseAnd() {
        NodeP a = parseNot();
        while (a && word("and")) {
            ++m_pos;
            NodeP b = parseNot();
            if (!b)
                return nullptr;
            a = binary(Condition::Node::And, a, b);
        }
        return a;
    }
    NodeP parseNot() {
        if (word("not")) {
            ++m_pos;
            if (++m_depth > MaxDepth)
                return fail(QStringLiteral("the condition nests too deep"));
            NodeP a = parseNot();
            --m_depth;
            return a ? binary(Condition::Node::Not, a, nullptr) : nullptr;
        }
        return parseCmp();
    }
    NodeP parseCmp() {
        NodeP a = parseTerm();
        if (!a || peek().kind != Token::Op)
            return a;
        const QString op = peek().text;
        ++m_pos;
        NodeP b = parseTerm();
        if (!b)
            return nullptr;
        auto n = std::make_shared<Condition::Node>();
        n->kind = Condition::Node::Cmp;
        n->a = a;
        n->b = b;
        using N = Condition::Node;
        n->op = op == u"==" || op == u"=" ? N::Eq
                : op == u"!="             ? N::Ne
                : op == u"<"              ? N::Lt
                : op == u"<="             ? N::Le
                : op == u">"              ? N::Gt
                                          : N::Ge;
        if (op == u"=<" || op == u"=>" || op == u">>" || op == u"<<")
            return fail(QStringLiteral("unknown operator '%1'").arg(op));
        return n;
    }
    NodeP value(Operand o) {
        // Evaluation recurses along the tree: the operands bound its depth.
        if (m_ops->size() >= MaxOperands)
            return fail(QStringLiteral("the condition has more than %1 values").arg(MaxOperands));
        m_ops->push_back(std::move(o));
        auto n = std::make_shared<Condition::Node>();
        n->kind = Condition::Node::Value;
        n->operand = int(m_ops->size()) - 1;
        return n;
    }
    NodeP quantity(const QString& name, const QString& written) {
        if (!m_v.quantities.contains(name))
            return fail(QStringLiteral("unknown quantity '%1' (known: %2)")
                            .arg(written, m_v.quantities.join(QStringLiteral(", "))));
        Operand o;
        o.kind = Operand::Quantity;
        o.name = name;
        return value(o);
    }
    NodeP compare(NodeP a, Condition::Node::Op op, std::int64_t number) {
        Operand o;
        o.kind = Operand::Number;
        o.number = number;
        o.name = QString::number(number);
        auto n = std::make_shared<Condition::Node>();
        n->kind = Condition::Node::Cmp;
        n->op = op;
        n->a = std::move(a);
        n->b = value(o);
        return n->b ? n : nullptr;
    }
    NodeP parseTerm() {
        const Token t = peek();
        switch (t.kind) {
        case Token::LParen: {
            ++m_pos;
            if (++m_depth > MaxDepth)
                return fail(QStringLiteral("the condition nests too deep"));
            NodeP a = parseOr();
            --m_depth;
            if (!a)
                return nullptr;
            if (peek().kind != Token::RParen)
                return fail(QStringLiteral("missing ')'"));
            ++m_pos;
            return a;
        }
        case Token::Number: {
            ++m_pos;
            bool ok = false;
            const qlonglong v = t.text.toLongLong(&ok);
            if (!ok)
                return fail(QStringLiteral("'%1' is not a whole number").arg(t.text));
            Operand o;
            o.kind = Operand::Number;
            o.number = v;
            o.name = t.text;
            return value(o);
        }
        case Token::Word:
            return parseWord();
        case Token::End:
            return fail(QStringLiteral("a value is missing at the end"));
        default:
            return fail(QStringLiteral("unexpected '%1'").arg(t.text));
        }
    }
    NodeP parseWord() {
        const QString w = peek().text;
        const QString upper = w.toUpper();
        ++m_pos;
        // "E 1.2", "A 8.1"
        if ((upper == u"E" || upper == u"A" || upper == u"I" || upper == u"Q") &&
            peek().kind == Token::Number) {
            const QString addr = upper + peek().text;
            ++m_pos;
            const auto sig = trace::IoSymbols::parseAddress(addr);
            if (!sig)
                return fail(QStringLiteral("'%1 %2' is not a bit address (byte 0..15, bit 0..7)")
                                .arg(w, m_t[m_pos - 1].text));
            Operand o;
            o.kind = Operand::Bit;
            o.signal = *sig;
            o.name = trace::IoSymbols::addressOf(*sig);
            return value(o);
        }
        // "EB 6", "AB 12"
        if (upper == u"EB" || upper == u"AB" || upper == u"IB" || upper == u"QB") {
            if (peek().kind != Token::Number)
                return fail(QStringLiteral("'%1' needs a byte number").arg(w));
            bool ok = false;
            const int n = peek().text.toInt(&ok);
            ++m_pos;
            if (!ok || n < 0 || n > 15)
                return fail(
                    QStringLiteral("byte number %1 is outside 0..15").arg(m_t[m_pos - 1].text));
            Operand o;
            o.kind = Operand::Byte;
            o.output = upper == u"AB" || upper == u"QB";
            o.byteNo = n;
            o.name = QStringLiteral("%1 %2").arg(upper).arg(n);
            return value(o);
        }
        // "cylinder C1 at end"
        if (upper == u"CYLINDER") {
            const QString c = peek().text.toUpper();
            static const QRegularExpression cyl(QStringLiteral("^C(\\d)$"));
            const auto m = cyl.match(c);
            if (peek().kind != Token::Word || !m.hasMatch() || m.captured(1).toInt() < 1 ||
                m.captured(1).toInt() > m_v.cylinders)
                return fail(
                    QStringLiteral("'cylinder' needs a cylinder C1..C%1").arg(m_v.cylinders));
            ++m_pos;
            if (!word("at") || !(word("end", 1) || word("home", 1)))
                return fail(
                    QStringLiteral("write 'cylinder %1 at end' or 'cylinder %1 at home'").arg(c));
            const bool end = word("end", 1);
            m_pos += 2;
            NodeP q = quantity(c + QStringLiteral(".position"), c);
            return q ? compare(q, Condition::Node::Eq, end ? 10 : 0) : nullptr;
        }
        // "motor M1 forward"
        if (upper == u"MOTOR") {
            const QString m = peek().text.toUpper();
            ++m_pos;
            const QString state = peek().text.toLower();
            if (state != u"forward" && state != u"reverse" && state != u"running" &&
                state != u"stopped")
                return fail(
                    QStringLiteral("write 'motor %1 forward', 'reverse', 'running' or 'stopped'")
                        .arg(m));
            ++m_pos;
            if (state == u"stopped") {
                NodeP q = quantity(m + QStringLiteral(".running"), m);
                return q ? compare(q, Condition::Node::Eq, 0) : nullptr;
            }
            return quantity(m + u'.' + state, m + u' ' + state);
        }
        if (const auto sig = m_v.symbols.find(w)) {
            Operand o;
            o.kind = Operand::Bit;
            o.signal = *sig;
            o.name = w;
            return value(o);
        }
        if (w.contains(u'.') || m_v.quantities.contains(w))
            return quantity(w, w);
        return fail(QStringLiteral("unknown name '%1': not an address, a symbol of the I/O list or "
                                   "a quantity")
                        .arg(w));
    }

    static constexpr int MaxDepth = 64;
    static constexpr std::size_t MaxOperands = 256;

    std::vector<Token> m_t;
    const Vocabulary& m_v;
    int m_depth = 0;
    std::vector<Operand>* m_ops;
    std::size_t m_pos = 0;
    QString m_error;
};

std::int64_t valueOf(const Operand& o, const Observation& obs) {
    switch (o.kind) {
    case Operand::Bit:
        return obs.bit(o.signal) ? 1 : 0;
    case Operand::Byte:
        return obs.byte(o.output, o.byteNo);
    case Operand::Quantity:
        return obs.quantity(o.name);
    case Operand::Number:
        return o.number;
    }
    return 0;
}

std::int64_t eval(const Condition::Node& n, const std::vector<Operand>& ops, const Observation& o) {
    using N = Condition::Node;
    switch (n.kind) {
    case N::Or:
        return eval(*n.a, ops, o) || eval(*n.b, ops, o);
    case N::And:
        return eval(*n.a, ops, o) && eval(*n.b, ops, o);
    case N::Not:
        return !eval(*n.a, ops, o);
    case N::Value:
        return valueOf(ops[std::size_t(n.operand)], o);
    case N::Cmp: {
        const std::int64_t a = eval(*n.a, ops, o), b = eval(*n.b, ops, o);
        switch (n.op) {
        case N::Eq:
            return a == b;
        case N::Ne:
            return a != b;
        case N::Lt:
            return a < b;
        case N::Le:
            return a <= b;
        case N::Gt:
            return a > b;
        case N::Ge:
            return a >= b;
        }
    }
    }
    return 0;
}

} // namespace

Condition::Condition() = default;
Condition::~Condition() = default;
Condition::Condition(Condition&&) noexcept = default;
Condition& Condition::operator=(Condition&&) noexcept = default;
Condition::Condition(const Condition&) = default;
Condition& Condition::operator=(const Condition&) = default;

bool Condition::parse(const QString& text, const Vocabulary& vocab, Condition* out,
                      QString* error) {
    std::vector<Token> tokens;
    if (text.trimmed().isEmpty()) {
        *error = QStringLiteral("the condition is empty");
        return false;
    }
    if (!tokenize(text, &tokens, error))
        return false;
    Condition c;
    c.m_text = text.simplified();
    Parser p(std::move(tokens), vocab, &c.m_operands);
    c.m_root = p.parse(error);
    if (!c.m_root)
        return false;
    *out = std::move(c);
    return true;
}

bool Condition::holds(const Observation& o) const {
    return m_root && eval(*m_root, m_operands, o) != 0;
}

QString Condition::valuesSeen(const Observation& o) const {
    QStringList parts;
    for (const Operand& op : m_operands) {
        if (op.kind == Operand::Number)
            continue;
        const QString part = QStringLiteral("%1 = %2").arg(op.name).arg(valueOf(op, o));
        if (!parts.contains(part))
            parts << part;
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace exercises
