#pragma once
// Small stand-ins for the classic form controls the windows are laid out
// with: a rectangle shape, and labels placed at fixed pixel geometry.

#include "colour.h"

#include <QLabel>
#include <QWidget>

namespace platform {

// A filled rectangle with a one-pixel outline (a shape control).
class Shape : public QWidget {
    Q_OBJECT
public:
    explicit Shape(QWidget* parent = nullptr);
    void setBrushColor(TColor c);
    TColor brushColor() const { return m_brush; }
    void setPenColor(TColor c);
    TColor penColor() const { return m_pen; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TColor m_brush = clWhite;
    TColor m_pen = clBlack;
};

struct LabelStyle {
    QString family = QStringLiteral("Arial");
    int pixelSize = 11;
    bool bold = false;
    TColor color = clBlack;
    bool transparent = true;
    TColor background = clWhite;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool border = false;
};

// A label at (left, top) with the given size, text and style.
QLabel* makeLabel(QWidget* parent, int left, int top, int width, int height, const QString& text,
                  const LabelStyle& style);

// Sets a widget's background colour (auto-filled).
void setBackground(QWidget* w, TColor c);

} // namespace platform

namespace platform {
// Maps the classic desktop font names the windows are designed with onto the
// metric-compatible fonts installed on Linux.
void installFontSubstitutes();
} // namespace platform
