#include "reports.h"

#include <QDateTime>
#include <QHash>
#include <QXmlStreamWriter>

namespace exercises {

QString verdictLine(const Verdict& v) {
    QString s = QStringLiteral("%1  %2  %3")
                    .arg(v.passed ? QStringLiteral("PASS") : QStringLiteral("FAIL"),
                         programLabel(v.program), v.scenario);
    if (!v.passed) {
        s += QStringLiteral(": ") + v.message;
        if (!v.vcd.isEmpty())
            s += QStringLiteral(" [trace: %1]").arg(v.vcd);
    }
    return s;
}

void writeJUnit(QIODevice* out, const QString& exercise, const std::vector<Verdict>& verdicts) {
    QStringList programs;
    QHash<QString, std::vector<const Verdict*>> by;
    for (const Verdict& v : verdicts) {
        if (!by.contains(v.program))
            programs << v.program;
        by[v.program].push_back(&v);
    }
    int failures = 0;
    double total = 0;
    for (const Verdict& v : verdicts) {
        failures += v.passed ? 0 : 1;
        total += v.seconds;
    }
    QXmlStreamWriter x(out);
    x.setAutoFormatting(true);
    x.writeStartDocument();
    x.writeStartElement(QStringLiteral("testsuites"));
    x.writeAttribute(QStringLiteral("name"), exercise);
    x.writeAttribute(QStringLiteral("tests"), QString::number(verdicts.size()));
    x.writeAttribute(QStringLiteral("failures"), QString::number(failures));
    x.writeAttribute(QStringLiteral("errors"), QStringLiteral("0"));
    x.writeAttribute(QStringLiteral("time"), QString::number(total, 'f', 3));
    const QString stamp = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    int id = 0;
    for (const QString& p : programs) {
        const auto& list = by[p];
        int f = 0;
        double t = 0;
        for (const Verdict* v : list) {
            f += v->passed ? 0 : 1;
            t += v->seconds;
        }
        x.writeStartElement(QStringLiteral("testsuite"));
        x.writeAttribute(QStringLiteral("name"), programLabel(p));
        x.writeAttribute(QStringLiteral("id"), QString::number(id++));
        x.writeAttribute(QStringLiteral("package"), exercise);
        x.writeAttribute(QStringLiteral("hostname"), QStringLiteral("localhost"));
        x.writeAttribute(QStringLiteral("timestamp"), stamp.left(19));
        x.writeAttribute(QStringLiteral("tests"), QString::number(list.size()));
        x.writeAttribute(QStringLiteral("failures"), QString::number(f));
        x.writeAttribute(QStringLiteral("errors"), QStringLiteral("0"));
        x.writeAttribute(QStringLiteral("time"), QString::number(t, 'f', 3));
        x.writeEmptyElement(QStringLiteral("properties"));
        for (const Verdict* v : list) {
            x.writeStartElement(QStringLiteral("testcase"));
            x.writeAttribute(QStringLiteral("name"), v->scenario);
            x.writeAttribute(QStringLiteral("classname"), exercise + u'.' + programLabel(p));
            x.writeAttribute(QStringLiteral("time"), QString::number(v->seconds, 'f', 3));
            if (!v->passed) {
                x.writeStartElement(QStringLiteral("failure"));
                x.writeAttribute(QStringLiteral("message"), v->message);
                x.writeAttribute(QStringLiteral("type"), v->failMs < 0
                                                             ? QStringLiteral("load")
                                                             : QStringLiteral("expectation"));
                QString body = v->message;
                if (!v->file.isEmpty() && v->line > 0)
                    body += QStringLiteral("\n%1:%2").arg(v->file).arg(v->line);
                if (!v->vcd.isEmpty())
                    body += QStringLiteral("\ntrace: ") + v->vcd;
                x.writeCharacters(body);
                x.writeEndElement();
            }
            x.writeEndElement();
        }
        x.writeEmptyElement(QStringLiteral("system-out"));
        x.writeEmptyElement(QStringLiteral("system-err"));
        x.writeEndElement();
    }
    x.writeEndElement();
    x.writeEndDocument();
}

namespace {
QString csvField(const QString& s) {
    if (!s.contains(u',') && !s.contains(u'"') && !s.contains(u'\n'))
        return s;
    return u'"' + QString(s).replace(u'"', QStringLiteral("\"\"")) + u'"';
}
} // namespace

void writeCsv(QIODevice* out, const QStringList& programs, const QStringList& scenarios,
              const std::vector<Verdict>& verdicts) {
    QStringList head{QStringLiteral("program")};
    for (const QString& s : scenarios)
        head << csvField(s);
    head << QStringLiteral("passed") << QStringLiteral("of") << QStringLiteral("first failure");
    out->write(head.join(u',').toUtf8() + "\n");
    for (const QString& p : programs) {
        QStringList row{csvField(programLabel(p))};
        int passed = 0;
        QString first;
        for (const QString& s : scenarios) {
            QString cell = QStringLiteral("FAIL");
            for (const Verdict& v : verdicts)
                if (v.program == p && v.scenario == s) {
                    cell = v.passed ? QStringLiteral("PASS") : QStringLiteral("FAIL");
                    if (v.passed)
                        ++passed;
                    else if (first.isEmpty())
                        first = s + QStringLiteral(": ") + v.message;
                }
            row << cell;
        }
        row << QString::number(passed) << QString::number(scenarios.size()) << csvField(first);
        out->write(row.join(u',').toUtf8() + "\n");
    }
}

} // namespace exercises
