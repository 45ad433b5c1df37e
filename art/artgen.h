#pragma once
// The picture generator: every picture and frame set of the programs is drawn
// by code in this folder. Each family of pictures lives in its own source
// file and registers a drawing function; the generator runs them all and
// writes the results, plus a resource list, into its output folder.
//
// Output must be deterministic: same code, same fonts -> same bytes.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>

namespace art {

class Sink {
public:
    virtual ~Sink() = default;
    // Stores bytes under a resource path such as "pictures/PBGREENOFF.png"
    // or "frames/GEAR.dbm" (becomes ":/pictures/PBGREENOFF.png").
    virtual void add(const QString& resourcePath, const QByteArray& bytes) = 0;
    // Convenience: stores an image as PNG (lossless, deterministic).
    void addPng(const QString& resourcePath, const QImage& image);
};

using DrawFn = std::function<void(Sink&)>;

// Registers a family at static-initialisation time:
//   static art::Family panel("panel", &drawPanelPictures);
struct Family {
    Family(const char* name, DrawFn fn);
};

} // namespace art
