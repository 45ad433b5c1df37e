#include "msgbox.h"

#include <QApplication>
#include <QMessageBox>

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
    static QWidget* parent() { return QApplication::activeWindow(); }
    // The application title is kept in the application name (the display
    // name stays unset so that window captions are exactly as designed).
    static QString title() { return QCoreApplication::applicationName(); }
};

MessageBoxes* g_current = nullptr;

} // namespace

MessageBoxes& messageBoxes() {
    static QtMessageBoxes qtBoxes;
    return g_current ? *g_current : qtBoxes;
}

void setMessageBoxes(MessageBoxes* boxes) {
    g_current = boxes;
}

QString displayText(const QString& text) {
    QString s = text;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

} // namespace platform
