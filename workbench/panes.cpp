#include "panes.h"

#include "frmmain.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

namespace workbench {

struct Panes::Entry {
    QString id;
    QDockWidget* dock = nullptr;
    QToolButton* button = nullptr;
    std::function<QWidget*()> make;
    QWidget* content = nullptr;
};

PanePlan planPanes(const QRect& available, QSize panels, QSize decoration, QSize preferred) {
    PanePlan p;
    const int roomRight = available.width() - decoration.width() - panels.width();
    if (roomRight >= Panes::MinBesideWidth) {
        p.beside = true;
        p.extent = QSize(std::min(preferred.width(), roomRight), 0);
        return p;
    }
    p.beside = false;
    const int roomBelow = available.height() - decoration.height() - panels.height();
    p.extent = QSize(0, std::clamp(roomBelow, 0, preferred.height()));
    return p;
}

Panes::Panes(TfrmMain& frame) : frame_(frame), guard_(&frame) {
    menu_ = new QMenu(QStringLiteral("PLC windows"), &frame_);
    auto* windows = new QToolButton(frame_.ToolBar1);
    windows->setObjectName(QStringLiteral("btnPaneMenu"));
    windows->setText(QStringLiteral("PLC"));
    windows->setToolTip(QStringLiteral("The PLC's windows"));
    windows->setMenu(menu_);
    windows->setPopupMode(QToolButton::InstantPopup);
    windows->setAutoRaise(true);
    windows->setFocusPolicy(Qt::NoFocus);
    windows->setFixedHeight(22);
    frame_.ToolBar1->addWidget(windows);
    frame_.setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
    frame_.PaneExtent = [this](QSize panels) {
        panels_ = panels;
        return extent(panels);
    };
    frame_.OnArranged = [this] { fitDocks(); };
}

Panes::~Panes() {
    // The frame may have gone first, with the panes' widgets.
    if (guard_) {
        frame_.PaneExtent = nullptr;
        frame_.OnArranged = nullptr;
    }
    qDeleteAll(entries_);
}

PanePlan Panes::plan(QSize panels) const {
    const QScreen* s = frame_.screen();
    const QRect available = s ? s->availableGeometry() : QRect(0, 0, 1366, 768);
    const QSize decoration =
        frame_.isVisible() ? frame_.frameGeometry().size() - frame_.geometry().size() : QSize(0, 0);
    return planPanes(available, panels, decoration, Preferred);
}

QSize Panes::extent(QSize panels) const {
    // The room goes where the shown panes are (the user may have moved them).
    bool beside = false, below = false;
    for (const Entry* e : entries_) {
        if (e->dock->isHidden() || e->dock->isFloating())
            continue;
        const Qt::DockWidgetArea a = frame_.dockWidgetArea(e->dock);
        (a == Qt::BottomDockWidgetArea || a == Qt::TopDockWidgetArea ? below : beside) = true;
    }
    const QScreen* s = frame_.screen();
    const QRect available = s ? s->availableGeometry() : QRect(0, 0, 1366, 768);
    const QSize decoration =
        frame_.isVisible() ? frame_.frameGeometry().size() - frame_.geometry().size() : QSize(0, 0);
    QSize r(0, 0);
    if (beside)
        r.setWidth(std::clamp(available.width() - decoration.width() - panels.width(),
                              MinBesideWidth / 2, Preferred.width()));
    if (below)
        r.setHeight(std::clamp(available.height() - decoration.height() - panels.height(), 120,
                               Preferred.height()));
    return r;
}

void Panes::place(QDockWidget* d) {
    const Qt::DockWidgetArea area =
        plan(panels_).beside ? Qt::RightDockWidgetArea : Qt::BottomDockWidgetArea;
    frame_.addDockWidget(area, d);
    // Panes in one place share it as tabs.
    for (const Entry* e : entries_)
        if (e->dock != d && frame_.dockWidgetArea(e->dock) == area) {
            frame_.tabifyDockWidget(e->dock, d);
            break;
        }
}

QDockWidget* Panes::add(const QString& id, const QString& button, const QString& title,
                        std::function<QWidget*()> make) {
    auto* e = new Entry;
    e->id = id;
    e->make = std::move(make);
    e->dock = new QDockWidget(title, &frame_);
    e->dock->setObjectName(QStringLiteral("pane_") + id);
    e->dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                         QDockWidget::DockWidgetFloatable);
    e->dock->hide();
    place(e->dock);
    e->dock->hide();
    entries_.append(e);

    QAction* toggle = e->dock->toggleViewAction();
    toggle->setText(title);
    menu_->addAction(toggle);
    e->button = new QToolButton(frame_.ToolBar1);
    e->button->setObjectName(QStringLiteral("btnPane_") + id);
    e->button->setText(button);
    e->button->setToolTip(QStringLiteral("show ") + title);
    e->button->setCheckable(true);
    e->button->setAutoRaise(true);
    e->button->setFocusPolicy(Qt::NoFocus);
    e->button->setFixedHeight(22);
    frame_.ToolBar1->addWidget(e->button);
    QObject::connect(e->button, &QToolButton::clicked, e->dock, [this, e](bool on) {
        if (on)
            show(e->id);
        else
            e->dock->close();
    });
    QObject::connect(e->dock, &QDockWidget::visibilityChanged, e->button, [this, e](bool) {
        e->button->setChecked(!e->dock->isHidden());
        if (!e->dock->isHidden())
            ensureContent(*e);
    });
    // Shown or closed: the frame makes room for it or gives it back.
    QObject::connect(toggle, &QAction::toggled, &frame_, [this](bool) {
        if (frame_.isVisible())
            frame_.ArrangeWindows();
    });
    return e->dock;
}

Panes::Entry* Panes::find(const QString& id) const {
    for (Entry* e : entries_)
        if (e->id == id)
            return e;
    return nullptr;
}

void Panes::ensureContent(Entry& e) {
    if (e.content || !e.make)
        return;
    e.content = e.make();
    // The content keeps its own size; the pane scrolls when it has less.
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(e.content);
    e.dock->setWidget(scroll);
}

QDockWidget* Panes::pane(const QString& id) const {
    const Entry* e = find(id);
    return e ? e->dock : nullptr;
}

QWidget* Panes::content(const QString& id) {
    Entry* e = find(id);
    if (!e)
        return nullptr;
    ensureContent(*e);
    return e->content;
}

QToolButton* Panes::button(const QString& id) const {
    const Entry* e = find(id);
    return e ? e->button : nullptr;
}

QList<QDockWidget*> Panes::all() const {
    QList<QDockWidget*> docks;
    for (const Entry* e : entries_)
        docks.append(e->dock);
    return docks;
}

void Panes::show(const QString& id) {
    Entry* e = find(id);
    if (!e)
        return;
    ensureContent(*e);
    e->dock->show();
    e->dock->raise();
    e->button->setChecked(true);
    frame_.ArrangeWindows();
}

QByteArray Panes::save() const {
    return frame_.saveState();
}

bool Panes::restore(const QByteArray& state) {
    if (state.isEmpty() || !frame_.restoreState(state))
        return false;
    for (Entry* e : entries_) {
        e->button->setChecked(!e->dock->isHidden());
        if (!e->dock->isHidden())
            ensureContent(*e);
    }
    return true;
}

void Panes::fitDocks() {
    // The panels keep their sizes: the panes get the rest of the frame.
    const QSize room = extent(panels_);
    // The room includes the separator between the panels and the panes.
    const int separator =
        frame_.style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, &frame_);
    QList<QDockWidget*> right, below;
    for (const Entry* e : entries_) {
        if (e->dock->isHidden() || e->dock->isFloating())
            continue;
        (frame_.dockWidgetArea(e->dock) == Qt::BottomDockWidgetArea ? below : right)
            .append(e->dock);
    }
    if (!right.isEmpty() && room.width() > 0)
        frame_.resizeDocks(right, QList<int>(right.size(), room.width() - separator),
                           Qt::Horizontal);
    if (!below.isEmpty() && room.height() > 0)
        frame_.resizeDocks(below, QList<int>(below.size(), room.height() - separator),
                           Qt::Vertical);
}

} // namespace workbench
