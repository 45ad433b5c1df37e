#pragma once
// The frame's simulated time: a SimClock driven by the frame's 25 ms timer
// (Timer1), whose ticks are the frame's scan cycle and whose frame timers
// step the animated controls, and the time controls on the frame's toolbar:
// pause/resume (F5), single tick (F6), slower (F7), faster (F8) and the
// speed menu, with the simulated time and the speed beside them.
//
//   simtime::FrameClock clock(frame, true);     // the PLC inside the trainer
//   simtime::FrameClock clock(frame, false, why); // controls disabled, why as tooltip
//
// Driving, Timer1 no longer calls the scan cycle itself but wakes the clock:
// every 25 ms at speeds of 1 and above (running 1, 2, 5 or 10 ticks),
// every 50, 100 or 250 ms for one tick below, stopped while paused, and
// whenever the event loop is idle as fast as possible (ticks for up to
// MaxBudgetMs of wall time per wake-up, so the windows keep repainting and
// taking input). A press while paused is taken at the next tick.

#include "animationdriver.h"
#include "simclock.h"

#include <QObject>
#include <QPointer>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QToolButton;
class TfrmMain;

namespace simtime {

class FrameClock : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxBudgetMs = 20;

    FrameClock(TfrmMain& frame, bool drives, const QString& whyNot = {});
    ~FrameClock() override;

    SimClock& clock() { return clock_; }
    bool drives() const { return drives_; }
    // One wake-up of Timer1; returns the ticks run.
    int wake();
    void setPaused(bool paused);
    void setSpeedIndex(int index);
    void singleTick();

    QAction* pauseAction = nullptr;
    QAction* stepAction = nullptr;
    QAction* slowerAction = nullptr;
    QAction* fasterAction = nullptr;
    QList<QAction*> speedActions;
    QToolButton* pauseButton = nullptr;
    QToolButton* stepButton = nullptr;
    QToolButton* speedButton = nullptr;
    QLabel* timeLabel = nullptr;
    QMenu* menu = nullptr;

private:
    void buildControls(const QString& whyNot);
    void pace();
    void showTime();

    TfrmMain& frame_;
    bool drives_;
    SimClock clock_;
    AnimationDriver animations_;
    QActionGroup* speedGroup_ = nullptr;
    QString shown_;
    bool inTick_ = false;
};

} // namespace simtime
