#include "frameclock.h"

#include "dsprite.h"
#include "frmmain.h"
#include "global.h"

#include <QAction>
#include <QActionGroup>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace simtime {

FrameClock::FrameClock(TfrmMain& frame, bool drives, const QString& whyNot)
    : QObject(&frame), frame_(frame), drives_(drives), animations_(&frame) {
    buildControls(whyNot);
    if (!drives_)
        return;
    sprites::TdBitmapList::SetClockDriven(true);
    clock_.onTick = [this] { frame_.ScanCycle(); };
    clock_.onFrames = [this](std::int64_t from, std::int64_t to) { animations_.advance(from, to); };
    disconnect(frame_.Timer1, &QTimer::timeout, &frame_, &TfrmMain::Timer1Timer);
    connect(frame_.Timer1, &QTimer::timeout, this, &FrameClock::wake);
    showTime();
}

FrameClock::~FrameClock() {
    if (drives_)
        sprites::TdBitmapList::SetClockDriven(false);
}

void FrameClock::buildControls(const QString& whyNot) {
    QToolBar* bar = frame_.ToolBar1;
    auto button = [&](QAction* a) {
        auto* b = new QToolButton(bar);
        b->setDefaultAction(a);
        b->setAutoRaise(true);
        b->setFixedSize(24, 22);
        b->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(b);
        return b;
    };
    auto action = [&](const QString& text, const QKeySequence& key, auto slot) {
        auto* a = new QAction(text, this);
        a->setShortcut(key);
        a->setShortcutContext(Qt::ApplicationShortcut);
        connect(a, &QAction::triggered, this, slot);
        frame_.addAction(a);
        return a;
    };
    const QStyle* style = frame_.style();
    pauseAction = action(QStringLiteral("Pause"), QKeySequence(Qt::Key_F5),
                         [this](bool on) { setPaused(on); });
    pauseAction->setCheckable(true);
    pauseAction->setIcon(style->standardIcon(QStyle::SP_MediaPause));
    stepAction =
        action(QStringLiteral("Single tick"), QKeySequence(Qt::Key_F6), [this] { singleTick(); });
    stepAction->setIcon(style->standardIcon(QStyle::SP_MediaSkipForward));
    slowerAction = action(QStringLiteral("Slower"), QKeySequence(Qt::Key_F7),
                          [this] { setSpeedIndex(clock_.speedIndex() - 1); });
    fasterAction = action(QStringLiteral("Faster"), QKeySequence(Qt::Key_F8),
                          [this] { setSpeedIndex(clock_.speedIndex() + 1); });

    menu = new QMenu(QStringLiteral("Time"), &frame_);
    menu->addAction(pauseAction);
    menu->addAction(stepAction);
    menu->addSeparator();
    menu->addAction(slowerAction);
    menu->addAction(fasterAction);
    menu->addSeparator();
    speedGroup_ = new QActionGroup(this);
    for (std::size_t i = 0; i < Speeds.size(); ++i) {
        const QString label =
            QString::fromUtf8(Speeds[i].label.data(), qsizetype(Speeds[i].label.size()));
        auto* a = menu->addAction(i == Speeds.size() - 1 ? QStringLiteral("As fast as possible")
                                                         : QStringLiteral("Speed %1").arg(label));
        a->setCheckable(true);
        a->setChecked(int(i) == clock_.speedIndex());
        speedGroup_->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] { setSpeedIndex(int(i)); });
        speedActions << a;
    }

    pauseButton = button(pauseAction);
    pauseButton->setObjectName(QStringLiteral("btnTimePause"));
    stepButton = button(stepAction);
    stepButton->setObjectName(QStringLiteral("btnTimeStep"));
    speedButton = new QToolButton(bar);
    speedButton->setObjectName(QStringLiteral("btnTimeSpeed"));
    speedButton->setMenu(menu);
    speedButton->setPopupMode(QToolButton::InstantPopup);
    speedButton->setAutoRaise(true);
    speedButton->setFixedHeight(22);
    speedButton->setMinimumWidth(64);
    speedButton->setFocusPolicy(Qt::NoFocus);
    speedButton->setText(QStringLiteral("x1"));
    speedButton->setToolTip(QStringLiteral("Simulation speed"));
    bar->addWidget(speedButton);
    timeLabel = new QLabel(bar);
    timeLabel->setObjectName(QStringLiteral("lblSimTime"));
    timeLabel->setMinimumWidth(90);
    timeLabel->setIndent(6);
    timeLabel->setText(QStringLiteral("t = 0.0 s"));
    bar->addWidget(timeLabel);

    if (drives_) {
        pauseButton->setToolTip(QStringLiteral("Pause / resume the plant and the PLC (F5)"));
        stepButton->setToolTip(QStringLiteral("Single tick: 25 ms of plant and PLC (F6)"));
        return;
    }
    const QString why = whyNot.isEmpty()
                            ? QStringLiteral("The PLC runs on its own time over this link, as a "
                                             "real PLC would: simulated time needs the PLC "
                                             "inside the trainer.")
                            : whyNot;
    for (QAction* a : {pauseAction, stepAction, slowerAction, fasterAction})
        a->setEnabled(false);
    for (QAction* a : std::as_const(speedActions))
        a->setEnabled(false);
    for (QWidget* w :
         std::initializer_list<QWidget*>{pauseButton, stepButton, speedButton, timeLabel}) {
        w->setEnabled(false);
        w->setToolTip(why);
    }
    timeLabel->setText(QStringLiteral("real time"));
}

int FrameClock::wake() {
    // A box opened inside a tick runs a nested event loop in which the
    // timer keeps firing: no tick starts inside another.
    if (!drives_ || inTick_)
        return 0;
    inTick_ = true;
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{inTick_};
    int n = 0;
    if (clock_.asFastAsPossible() && !clock_.paused()) {
        QElapsedTimer spent;
        spent.start();
        do {
            clock_.tick();
            ++n;
        } while (spent.elapsed() < MaxBudgetMs);
    } else {
        n = clock_.wake();
    }
    showTime();
    return n;
}

void FrameClock::pace() {
    if (!drives_)
        return;
    QTimer* t = frame_.Timer1;
    t->setInterval(clock_.wakeIntervalMs());
    // The timer runs once the frame has started it (first activation).
    if (clock_.paused())
        t->stop();
    else if (!global::FirstActivation)
        t->start();
}

void FrameClock::setPaused(bool paused) {
    if (!drives_)
        return;
    clock_.setPaused(paused);
    pauseAction->setChecked(paused);
    pace();
    showTime();
}

void FrameClock::setSpeedIndex(int index) {
    if (!drives_)
        return;
    clock_.setSpeedIndex(index);
    speedActions.value(clock_.speedIndex())->setChecked(true);
    pace();
    showTime();
}

void FrameClock::singleTick() {
    if (!drives_)
        return;
    clock_.setPaused(true);
    pauseAction->setChecked(true);
    pace();
    if (inTick_)
        return;
    inTick_ = true;
    clock_.tick();
    inTick_ = false;
    showTime();
}

void FrameClock::showTime() {
    const QString text = QString::fromStdString(clock_.timeText());
    if (text != shown_) {
        shown_ = text;
        timeLabel->setText(text);
    }
    const QString speed = QString::fromStdString(clock_.speedText());
    if (speedButton->text() != speed)
        speedButton->setText(speed);
}

} // namespace simtime
