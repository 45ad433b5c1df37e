#include "zelmat_pipe.h"

#include "canvas.h"

#include <QPainter>

using platform::TColor;

TZMPipe::TZMPipe(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(32, height() > 0 ? height() : 4);
    SetPipeWidth(4);
    requestRepaint();
}

void TZMPipe::requestRepaint() {
    ++m_repaintRequests;
    const QSize want = SegmentSize(m_pipeType, m_pipeWidth, size());
    if (want != size())
        resize(want);
    update();
}

void TZMPipe::SetPipeType(TZMPipeType v) {
    if (v == m_pipeType)
        return;
    m_pipeType = v;
    requestRepaint();
}

void TZMPipe::SetPipeWidth(std::int16_t v) {
    if (v == m_pipeWidth)
        return;
    m_pipeWidth = v;
    requestRepaint();
}

// The channel takes its new colour with the repaint that follows; painting is
// the same walls-then-channel drawing as ever, so the result equals a fill of
// the channel from its seed.
void TZMPipe::SetPipeColor(TColor c) {
    if (c == m_pipeColor)
        return;
    m_pipeColor = c;
    requestRepaint();
}

QSize TZMPipe::SegmentSize(TZMPipeType type, int w, QSize current) {
    const int n = std::max(w, 0);
    switch (type) {
    case ptHorizontal:
        return {current.width(), n};
    case ptVertical:
        return {n, current.height()};
    case ptCross:
        return {3 * n, 3 * n};
    case ptCurveNE:
    case ptCurveNW:
    case ptCurveSE:
    case ptCurveSW:
        return {2 * n, 2 * n};
    case ptTN:
    case ptTS:
        return {3 * n, 2 * n};
    case ptTE:
    case ptTW:
        return {2 * n, 3 * n};
    }
    return current;
}

void TZMPipe::DrawSegment(QImage& image, TZMPipeType type, int w, TColor colour) {
    if (w <= 0 || int(type) > int(ptTW))
        return;
    platform::Canvas c(&image);
    // Inclusive ranges, as the segment geometry is written.
    auto row = [&](int y, int a, int b) { c.fillRect(a, y, b + 1, y + 1, platform::clBlack); };
    auto col = [&](int x, int a, int b) { c.fillRect(x, a, x + 1, b + 1, platform::clBlack); };
    struct Rect {
        int x0, x1, y0, y1;
    };
    Rect chan[2] = {{0, -1, 0, -1}, {0, -1, 0, -1}};
    const int L = type == ptHorizontal ? image.width() : image.height();
    const int w2 = 2 * w, w3 = 3 * w;
    switch (type) {
    case ptHorizontal:
        row(0, 0, L - 1);
        row(w - 1, 0, L - 1);
        chan[0] = {0, L - 1, 1, w - 2};
        break;
    case ptVertical:
        col(0, 0, L - 1);
        col(w - 1, 0, L - 1);
        chan[0] = {1, w - 2, 0, L - 1};
        break;
    case ptCross:
        col(w, 0, w);
        col(w2 - 1, 0, w - 1);
        row(w, 0, w - 1);
        row(w, w2 - 1, w3 - 1);
        row(w2 - 1, 0, w - 1);
        row(w2 - 1, w2, w3 - 1);
        col(w, w2 - 1, w3 - 1);
        col(w2 - 1, w2 - 1, w3 - 1);
        chan[0] = {w + 1, w2 - 2, 0, w3 - 1};
        chan[1] = {0, w3 - 1, w + 1, w2 - 2};
        break;
    case ptCurveNE:
        col(0, 0, w2 - 2);
        row(w2 - 1, 0, w2 - 1);
        col(w - 1, 0, w - 1);
        row(w, w - 1, w2 - 1);
        chan[0] = {1, w - 2, 0, w2 - 3};
        chan[1] = {1, w2 - 1, w + 1, w2 - 2};
        break;
    case ptCurveNW:
        col(w, 0, w);
        col(w2 - 1, 0, w2 - 1);
        row(w, 0, w - 1);
        row(w2 - 1, 0, w2 - 2);
        chan[0] = {w + 1, w2 - 2, 0, w2 - 2};
        chan[1] = {0, w2 - 2, w + 1, w2 - 2};
        break;
    case ptCurveSE:
        row(0, 0, w2 - 1);
        col(0, 0, w2 - 1);
        row(w - 1, w, w2 - 1);
        col(w - 1, w - 1, w2 - 1);
        chan[0] = {1, w - 2, 1, w2 - 1};
        chan[1] = {1, w2 - 1, 1, w - 2};
        break;
    case ptCurveSW:
        row(0, 0, w2 - 2);
        col(w2 - 1, 0, w2 - 1);
        row(w - 1, 0, w - 1);
        col(w, w - 1, w2 - 1);
        chan[0] = {0, w2 - 2, 1, w - 2};
        chan[1] = {w + 1, w2 - 2, 1, w2 - 1};
        break;
    case ptTN:
        col(w, 0, w);
        col(w2 - 1, 0, w);
        row(w, 0, w - 1);
        row(w, w2, w3 - 1);
        row(w2 - 1, 0, w3 - 1);
        chan[0] = {w + 1, w2 - 2, 0, w2 - 2};
        chan[1] = {0, w3 - 1, w + 1, w2 - 2};
        break;
    case ptTE:
        col(0, 0, w3 - 1);
        col(w - 1, 0, w - 1);
        row(w, w - 1, w2 - 1);
        row(w2 - 1, w - 1, w2 - 1);
        col(w - 1, w2, w3 - 1);
        chan[0] = {1, w - 2, 0, w3 - 1};
        chan[1] = {1, w2 - 1, w + 1, w2 - 2};
        break;
    case ptTS:
        row(0, 0, w3 - 1);
        row(w - 1, 0, w);
        row(w - 1, w2 - 1, w3 - 1);
        col(w, w, w2 - 1);
        col(w2 - 1, w, w2 - 1);
        chan[0] = {0, w3 - 1, 1, w - 2};
        chan[1] = {w + 1, w2 - 2, 1, w2 - 1};
        break;
    case ptTW:
        col(w, 0, w - 1);
        col(w2 - 1, 0, w3 - 1);
        row(w, 0, w);
        row(w2 - 1, 0, w);
        col(w, w2, w3 - 1);
        chan[0] = {w + 1, w2 - 2, 0, w3 - 1};
        chan[1] = {0, w2 - 2, w + 1, w2 - 2};
        break;
    }
    for (const Rect& r : chan)
        if (r.x1 >= r.x0 && r.y1 >= r.y0)
            c.fillRect(r.x0, r.y0, r.x1 + 1, r.y1 + 1, colour);
}

QPoint TZMPipe::ChannelSeed(TZMPipeType type, int w, QSize size) {
    switch (type) {
    case ptHorizontal:
        return {size.width() / 2, w / 2};
    case ptVertical:
        return {w / 2, size.height() / 2};
    case ptCross:
    case ptCurveNW:
    case ptTN:
    case ptTS:
        return {w + 1, 1};
    case ptCurveNE:
    case ptCurveSE:
    case ptTE:
        return {1, 1};
    case ptCurveSW:
    case ptTW:
        return {2 * w - 2, 1};
    }
    return {};
}

void TZMPipe::resizeEvent(QResizeEvent*) {
    const QSize want = SegmentSize(m_pipeType, m_pipeWidth, size());
    if (want != size())
        resize(want);
}

void TZMPipe::paintEvent(QPaintEvent*) {
    if (int(m_pipeType) > int(ptTW) || m_pipeWidth <= 0 || width() <= 0 || height() <= 0)
        return;
    QImage segment(size(), QImage::Format_ARGB32);
    segment.fill(Qt::transparent);
    DrawSegment(segment, m_pipeType, m_pipeWidth, m_pipeColor);
    QPainter p(this);
    p.drawImage(0, 0, segment);
}
