#pragma once
// A flat latching speed button, as the emergency stops use: alone in its
// group with all-up allowed, one click latches it down and the next releases
// it (the checked state of the button). Up, it is flat: only its glyph shows
// on the panel, with a raised bevel while the mouse is over it. Down, it is
// sunken: a dark bevel at the top and left, a light one at the bottom and
// right, a dithered face, and the glyph moved one pixel right and down, so a
// latched button is told from a released one at a glance.

#include <QAbstractButton>
#include <QImage>

namespace platform {

class SpeedButton : public QAbstractButton {
    Q_OBJECT
public:
    // The glyph's distance from the button's edge.
    static constexpr int Margin = 2;

    explicit SpeedButton(QWidget* parent = nullptr);
    void SetGlyph(const QImage& glyph);
    const QImage& Glyph() const { return m_glyph; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    QImage m_glyph;
    bool m_hover = false;
};

} // namespace platform
