#pragma once
// The one seam every message box of the programs goes through. The default
// shows a modal QMessageBox; tests install a RecordingMessageBoxes, which
// records each box and answers confirmations without blocking.
//
// Texts use "\r" (carriage return) as the line break, as the programs' fixed
// texts are written; the default implementation shows it as a new line.

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace platform {

enum class BoxKind { Warning, Information, Confirm, Plain, Error };

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual void warning(const QString& text) = 0;
    virtual void information(const QString& text) = 0;
    // Yes/No question; true for Yes.
    virtual bool confirm(const QString& text) = 0;
    // A box with an OK button and no icon.
    virtual void plain(const QString& text) = 0;
    // The standard error box of the platform (file errors and the like).
    virtual void error(const QString& text) = 0;
};

// The boxes currently in use (the default QMessageBox implementation unless
// a test replaced it).
MessageBoxes& messageBoxes();
// Replaces the implementation; nullptr restores the default. Not owned.
void setMessageBoxes(MessageBoxes* boxes);

// Converts the "\r" line breaks of a fixed text to what Qt shows as new lines.
QString displayText(const QString& text);

// While it lives, warnings, information, plain and error boxes are held
// instead of shown; when it ends, the previous implementation is back and the
// held boxes are shown in order from the event loop, after the code that
// raised them has finished (a box's nested event loop must not run inside a
// scan tick). Questions cannot wait for their answer and pass straight on.
class DeferredMessageBoxes : public MessageBoxes {
public:
    DeferredMessageBoxes();
    ~DeferredMessageBoxes() override;
    DeferredMessageBoxes(const DeferredMessageBoxes&) = delete;
    DeferredMessageBoxes& operator=(const DeferredMessageBoxes&) = delete;

    void warning(const QString& t) override { m_held.append({BoxKind::Warning, t}); }
    void information(const QString& t) override { m_held.append({BoxKind::Information, t}); }
    bool confirm(const QString& t) override;
    void plain(const QString& t) override { m_held.append({BoxKind::Plain, t}); }
    void error(const QString& t) override { m_held.append({BoxKind::Error, t}); }

private:
    struct Held {
        BoxKind kind;
        QString text;
    };
    MessageBoxes* m_previous;
    QList<Held> m_held;
};

struct RecordedBox {
    BoxKind kind;
    QString text;
};

class RecordingMessageBoxes : public MessageBoxes {
public:
    RecordingMessageBoxes() { setMessageBoxes(this); }
    ~RecordingMessageBoxes() override { setMessageBoxes(nullptr); }

    void warning(const QString& t) override { record(BoxKind::Warning, t); }
    void information(const QString& t) override { record(BoxKind::Information, t); }
    bool confirm(const QString& t) override {
        record(BoxKind::Confirm, t);
        return confirmAnswer;
    }
    void plain(const QString& t) override { record(BoxKind::Plain, t); }
    void error(const QString& t) override { record(BoxKind::Error, t); }

    QList<RecordedBox> shown;
    bool confirmAnswer = true;
    // Runs inside each box, as a nested event loop would run timers.
    std::function<void()> whileShown;

private:
    void record(BoxKind k, const QString& t) {
        shown.append({k, t});
        if (whileShown)
            whileShown();
    }
};

} // namespace platform
