#pragma once
// The common base of the panel's picture controls (push button, lamp,
// selector): a small widget that shows one picture, loaded by name from the
// program's pictures, and takes the picture's size while Autosize is on.
//
// The base also owns the mouse bookkeeping the panels rely on:
//  - any mouse button acts; a double click's second press is a press;
//  - a release only counts for a control that is held;
//  - a control that loses the mouse while it is held (a modal box opens,
//    its window is deactivated, blocked or hidden, or the control itself is
//    hidden or disabled) acts as released at once, so no input stays set
//    with nobody holding the control; the real release that may follow later
//    does nothing.

#include "colour.h"

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class TZMPicture;

// Event callbacks carry the control that fired them.
using TNotifyEvent = std::function<void(TZMPicture* sender)>;
using TMouseEvent = std::function<void(TZMPicture* sender, Qt::MouseButton button,
                                       Qt::KeyboardModifiers shift, int x, int y)>;

class TZMPicture : public QWidget {
    Q_OBJECT
public:
    // Background colour of every panel picture, also their outermost ring.
    static constexpr platform::TColor PictureBackground = platform::rgb(191, 191, 191);

    explicit TZMPicture(QWidget* parent = nullptr);
    ~TZMPicture() override;

    // With Autosize on, the control takes the size of each picture it loads.
    bool Autosize() const { return m_autosize; }
    void SetAutosize(bool on);

    // The picture shown, frame lines included.
    const QImage& Picture() const { return m_picture; }

    // Events. The switchboards assign their handlers here.
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    // A press and its release on the control. Fires as the release arrives,
    // before the control's own release handling and OnMouseUp; a release
    // forced by a lost mouse is no click.
    TNotifyEvent OnClick;

    // True from a mouse press on the control to its release (or loss).
    bool Held() const { return m_held; }

    // Observation points for tests and benchmarks.
    QString LastPictureName() const { return m_lastPictureName; }
    int PictureLoads() const { return m_pictureLoads; }
    int FrameDraws() const { return m_frameDraws; }
    // Clears the three observations above.
    void ResetObservations();

protected:
    // Loads the named picture and gives the control its own copy; false (and
    // the old picture kept) when the program has no picture of that name.
    bool LoadPicture(const QString& name);

    // Draws the one-pixel frame into the picture: sunken (grey top and left,
    // white bottom and right) while pressed, else in the background colour.
    void DrawFrame(bool pressed);

    // Reactions to a press and a release, in the order each control defines.
    // The defaults only fire the events.
    virtual void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    virtual void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

    void FireMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void FireMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void press(QMouseEvent* event);
    // Acts as the release of the held mouse button, without a click.
    void loseMouse();
    void watchWindow(bool on);

    QImage m_picture;
    // The frame known to be in the picture, and the control's size then.
    enum FrameKind { FrameUnknown, FramePressed, FrameReleased };
    struct FrameState {
        FrameKind kind = FrameUnknown;
        int w = 0, h = 0;
        bool operator==(const FrameState&) const = default;
    };
    FrameState m_frameInPlace;
    bool m_autosize = false;
    bool m_held = false;
    Qt::MouseButton m_heldButton = Qt::NoButton;
    QPoint m_heldPos;
    QPointer<QWidget> m_watchedWindow;
    QString m_lastPictureName;
    int m_pictureLoads = 0;
    int m_frameDraws = 0;
};
