#pragma once
// Dock panes of a trainer's frame: each pane a QDockWidget with a toolbar
// button and a menu entry that show and hide it, its content made the
// first time it is shown. The panes sit right of the stacked panels when
// the screen has room for them beside the panels, else tabbed below them;
// several panes in one place share it as tabs. The frame grows by the
// panes' room (TfrmMain::PaneExtent), so the panels keep their sizes, and
// never past the screen's available area.
//
//   Panes panes(frame);
//   panes.add("cpu", "CPU", "CPU panel", [&] { return new TfrmSoftPlc(plc); });
//   panes.restore(savedState);   // or show the panes wanted at first start

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>

class QDockWidget;
class QMenu;
class QToolButton;
class QWidget;
class TfrmMain;

namespace workbench {

// Where the panes go and how much room they get, for a screen's available
// area, the panels' outer size and the frame's decoration; a pure function.
struct PanePlan {
    bool beside = true; // right of the panels, else tabbed below
    QSize extent;       // what the panes add to the frame's size
};
PanePlan planPanes(const QRect& available, QSize panels, QSize decoration, QSize preferred);

class Panes {
public:
    // Room a pane asks for beside the panels, and the least it is given
    // there before the panes go below instead.
    static constexpr QSize Preferred{680, 300};
    static constexpr int MinBesideWidth = 420;

    explicit Panes(TfrmMain& frame);
    ~Panes();

    // Adds a pane (hidden): `id` names it in the saved layout, `button` is
    // its toolbar button's text, `title` its caption and menu entry.
    QDockWidget* add(const QString& id, const QString& button, const QString& title,
                     std::function<QWidget*()> make);

    QDockWidget* pane(const QString& id) const;
    // The pane's content, made now if it is not yet.
    QWidget* content(const QString& id);
    void show(const QString& id);
    QToolButton* button(const QString& id) const;
    QMenu* menu() const { return menu_; }
    QList<QDockWidget*> all() const;

    QByteArray save() const;
    // False when the state does not fit these panes (nothing changed then).
    bool restore(const QByteArray& state);

    // For the panels' outer size, on the frame's screen.
    PanePlan plan(QSize panels) const;

private:
    struct Entry;
    Entry* find(const QString& id) const;
    void ensureContent(Entry& e);
    void place(QDockWidget* d);
    QSize extent(QSize panels) const;
    void fitDocks();
    QSize panels_{800, 700}; // as arranged last

    TfrmMain& frame_;
    QPointer<QObject> guard_; // null once the frame is destroyed
    QMenu* menu_ = nullptr;
    QList<Entry*> entries_;
};

} // namespace workbench
