#pragma once
// A drawing surface over a QImage with the classic pixel rules the panels and
// sprites rely on:
//  - a line covers its start point and excludes its end point;
//  - rectangle(l, t, r, b) covers x l..r-1 and y t..b-1, outline included;
//  - text is drawn on an opaque or a transparent background;
//  - flood fill stops at a border colour (or spreads over one surface colour).
// Antialiasing is off everywhere, so every pixel is predictable.

#include "colour.h"

#include <QFont>
#include <QImage>
#include <QString>

namespace platform {

// Font sizes in points at 96 dpi, as pixel heights: 5 pt -> 7, 8 pt -> 11.
int pointsToPixels(int points);

// A font by pixel height, independent of the display's dpi, never antialiased.
QFont pixelFont(const QString& family, int pixelSize, bool bold = false);

// A copy of the picture (ARGB) in which every pixel of the key colour is
// see-through: how transparent pictures and frames are drawn.
QImage seeThrough(const QImage& picture, QRgb key);
// The usual key: the colour of the picture's bottom-left pixel.
QRgb bottomLeftColour(const QImage& picture);

enum class FillStyle { Border, Surface };

class Canvas {
public:
    // The image must stay alive while the canvas is used; it is converted to
    // a 32-bit RGB format if it is not one already.
    explicit Canvas(QImage* image);

    QImage* image() const { return m_image; }
    int width() const { return m_image->width(); }
    int height() const { return m_image->height(); }

    void setPenColor(TColor c) { m_pen = c; }
    TColor penColor() const { return m_pen; }
    void setBrushColor(TColor c) {
        m_brush = c;
        m_brushClear = false;
    }
    TColor brushColor() const { return m_brush; }
    void setBrushClear(bool clear) { m_brushClear = clear; }

    void setFont(const QFont& f) { m_font = f; }
    void setFontColor(TColor c) { m_fontColor = c; }
    // Opaque text paints its background box in the given colour first.
    void setTextBackground(bool opaque, TColor colour = clWhite) {
        m_textOpaque = opaque;
        m_textBack = colour;
    }

    TColor pixel(int x, int y) const;
    void setPixel(int x, int y, TColor c);

    void moveTo(int x, int y) {
        m_penX = x;
        m_penY = y;
    }
    // Draws from the pen position to (x, y), end point excluded, and moves the pen.
    void lineTo(int x, int y);
    void line(int x0, int y0, int x1, int y1) {
        moveTo(x0, y0);
        lineTo(x1, y1);
    }
    // Outline with the pen, inside with the brush (unless the brush is clear).
    void rectangle(int left, int top, int right, int bottom);
    // Fills l..r-1 x t..b-1 with the brush colour, no outline.
    void fillRect(int left, int top, int right, int bottom);
    void fillRect(int left, int top, int right, int bottom, TColor c);
    // Top-left corner of the text cell at (x, y).
    void textOut(int x, int y, const QString& text);
    QSize textExtent(const QString& text) const;
    // Border: fills the region around (x, y) up to pixels of colour c.
    // Surface: fills the connected region of colour c that holds (x, y).
    void floodFill(int x, int y, TColor c, FillStyle style);

private:
    QImage* m_image;
    TColor m_pen = clBlack;
    TColor m_brush = clWhite;
    bool m_brushClear = false;
    QFont m_font;
    TColor m_fontColor = clBlack;
    bool m_textOpaque = true;
    TColor m_textBack = clWhite;
    int m_penX = 0;
    int m_penY = 0;
};

} // namespace platform
