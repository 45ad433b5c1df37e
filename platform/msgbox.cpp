/*
 * Routes every message box through a replaceable MessageBoxes pointer, falling back to a
 * function-local QMessageBox implementation when none is installed. DeferredMessageBoxes installs
 * itself on construction, remembering the previous pointer. On destruction it restores that
 * pointer and replays what it held from a zero-delay timer.
 */
#include "msgbox.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace platform {

namespace {

class QtMessageBoxes : public MessageBoxes {
public:
    void warning(const QString& t) override {
        QMessageBox::warning(parent(), title(), displayText(t));
    }
    void information(const QString& t) override {
        QMessageBox::information(parent(), title(), displayText(t));
    }
    bool confirm(const QString& t) override {
        return QMessageBox::question(parent(), title(), displayText(t),
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    }
    void plain(const QString& t) override {
        QMessageBox box(QMessageBox::NoIcon, title(), displayText(t), QMessageBox::Ok, parent());
        box.exec();
    }
    void error(const QString& t) override {
        QMessageBox::critical(parent(), title(), displayText(t));
    }

private:
    // With no active window this is null, and the box has no parent.
    static QWidget* parent() { return QApplication::activeWindow(); }
    // The application title is kept in the application name (the display
    // name stays unset so that window captions are exactly as designed).
    static QString title() { return QCoreApplication::applicationName(); }
};

MessageBoxes* g_current = nullptr;

MessageBoxes& defaultBoxes() {
    static QtMessageBoxes qtBoxes;
    return qtBoxes;
}

} // namespace

MessageBoxes& messageBoxes() {
    return g_current ? *g_current : defaultBoxes();
}

void setMessageBoxes(MessageBoxes* boxes) {
    g_current = boxes;
}

DeferredMessageBoxes::DeferredMessageBoxes() : m_previous(g_current) {
    g_current = this;
}

DeferredMessageBoxes::~DeferredMessageBoxes() {
    g_current = m_previous;
    if (m_held.isEmpty())
        return;
    // The lambda captures a copy of the list because the object is gone before the timer fires;
    // messageBoxes() is looked up only when it fires, so whichever implementation is current then
    // shows the boxes.
    QTimer::singleShot(0, [held = m_held] {
        MessageBoxes& boxes = messageBoxes();
        for (const Held& h : held) {
            switch (h.kind) {
            case BoxKind::Warning:
                boxes.warning(h.text);
                break;
            case BoxKind::Information:
                boxes.information(h.text);
                break;
            case BoxKind::Plain:
                boxes.plain(h.text);
                break;
            case BoxKind::Error:
            // Confirm is never held; this case only completes the switch.
            case BoxKind::Confirm:
                boxes.error(h.text);
                break;
            }
        }
    });
}

bool DeferredMessageBoxes::confirm(const QString& t) {
    // messageBoxes() would lead back to this object, so the previous implementation answers
    // instead.
    return (m_previous ? *m_previous : defaultBoxes()).confirm(t);
}

QString displayText(const QString& text) {
    QString s = text;
    // "\r\n" is replaced first, so it becomes one line break rather than two.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

} // namespace platform
