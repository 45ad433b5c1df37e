#pragma once
// Small widgets of the main window's toolbar, painted here so that they look
// the same under every style: the heartbeat bar and the divider lines.

#include <QWidget>

// A vertical bar filled from the bottom in proportion to value / maximum,
// without text. The fill's top edge is drawn to a fraction of a pixel (the
// topmost pixel row is blended), so each step of the value shows even when
// the bar has fewer pixel rows than steps.
class HeartbeatBar : public QWidget {
    Q_OBJECT
public:
    explicit HeartbeatBar(QWidget* parent = nullptr);

    int value() const { return m_value; }
    int maximum() const { return m_maximum; }
    // Clamped to 0..maximum.
    void setValue(int value);
    void setMaximum(int maximum);

    // Inside the one-pixel sunken frame.
    QRect trough() const { return rect().adjusted(1, 1, -1, -1); }
    static QColor fillColour();
    static QColor troughColour();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // The filled height in pixels (fractional) that the current value paints.
    double fillHeight() const;

    int m_value = 0;
    int m_maximum = 100;
};

// A toolbar separator: an etched vertical line (a shadow line with a light
// line beside it) centred in a gap.
class ToolbarDivider : public QWidget {
    Q_OBJECT
public:
    explicit ToolbarDivider(QWidget* parent = nullptr);

    // The x of the shadow line; the light line is one pixel to its right.
    int lineX() const { return width() / 2 - 1; }
    static QColor shadowColour();
    static QColor lightColour();

protected:
    void paintEvent(QPaintEvent*) override;
};
