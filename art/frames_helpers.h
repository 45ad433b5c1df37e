#pragma once
// Drawing helpers shared by the frame-set families (frames_*.cpp).
//
// Frames are drawn at four times their size with antialiasing and then
// reduced: a pixel that the drawing covers by at least half takes the
// drawing's average colour, fully opaque; any other pixel is the plain
// background. So edges inside a picture are smooth while its outline
// against the background stays hard, and transparent drawing (which keys
// on the background colour) shows no fringe. No drawn pixel ever has the
// background colour.

#include "artgen.h"

#include <QImage>
#include <QPainter>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace art::frames {

using DrawFn = std::function<void(QPainter&)>;

// The plain background of every frame: the field windows' white.
inline const QRgb Background = qRgb(255, 255, 255);

// Draws a w x h frame (coordinates in frame pixels) on a plain background.
QImage renderSmooth(int w, int h, const DrawFn& draw, QRgb background);

// Makes sure no pixel but the background has the background colour.
void keepOffBackground(QImage& image, QRgb background);

// Converts RGB frames to 8-bit indexed ones sharing one 256-entry colour
// table: the background first, then the frames' colours in first-seen
// order (at most 255 of them), the rest black.
std::vector<QImage> toIndexed8(const std::vector<QImage>& frames, QRgb background);

// Stores the named frames as one collection stream "frames/<NAME>.dbm".
// Stops the generator if a frame's bottom-left pixel is not the background.
void storeSet(Sink& sink, const QString& resourceName,
              const std::vector<std::pair<QString, QImage>>& frames);

} // namespace art::frames
