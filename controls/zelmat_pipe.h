#pragma once
// One segment of a drawn pipeline on a plant view: a straight run, an elbow,
// a tee or a cross, with black one-pixel walls and a channel in the pipe's
// colour. The control has no picture of its own and takes no mouse input;
// pixels it does not paint show the parent behind it.
//
// Segments of equal PipeWidth join without a gap: each run is w pixels across
// (two walls and a channel of w - 2), an elbow fills 2w x 2w, a tee 3w x 2w
// (or 2w x 3w) and a cross 3w x 3w.

#include "colour.h"

#include <QImage>
#include <QWidget>
#include <cstdint>

enum TZMPipeType : std::uint8_t {
    ptHorizontal,
    ptVertical,
    ptCross,
    ptCurveNE,
    ptCurveNW,
    ptCurveSE,
    ptCurveSW,
    ptTN,
    ptTE,
    ptTS,
    ptTW
};

class TZMPipe : public QWidget {
    Q_OBJECT
public:
    explicit TZMPipe(QWidget* parent = nullptr);

    TZMPipeType PipeType() const { return m_pipeType; }
    void SetPipeType(TZMPipeType v);
    std::int16_t PipeWidth() const { return m_pipeWidth; }
    void SetPipeWidth(std::int16_t v);
    platform::TColor PipeColor() const { return m_pipeColor; }
    void SetPipeColor(platform::TColor c);

    // The size a segment of that type and width takes; a straight run keeps
    // its length from the current size. An unknown type keeps the size.
    static QSize SegmentSize(TZMPipeType type, int w, QSize current);
    // Paints the walls and the channel into the image at (0,0); the image
    // must already have the segment's size. Other pixels are left as they are.
    static void DrawSegment(QImage& image, TZMPipeType type, int w, platform::TColor colour);
    // A point inside the channel, from which a fill bounded by the walls
    // recolours the whole channel (w >= 3).
    static QPoint ChannelSeed(TZMPipeType type, int w, QSize size);

    // Observation point for tests: repaints requested by property writes.
    int RepaintRequests() const { return m_repaintRequests; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Whoever resizes the segment, it keeps the size its type and width demand.
    void resizeEvent(QResizeEvent* event) override;

private:
    void requestRepaint();

    TZMPipeType m_pipeType = ptHorizontal;
    std::int16_t m_pipeWidth = 0;
    platform::TColor m_pipeColor = 0;
    int m_repaintRequests = 0;
};
