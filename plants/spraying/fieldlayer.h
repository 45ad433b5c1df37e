#pragma once
// The field's fixed decoration as it lies over the conveyor: the chain,
// the light rays, the dryer housings, the white plate and the pipes are
// painted once more above the workpiece carriers, so a carrier passes
// behind them as it passes behind every other element of the field. The
// layer covers only the band the carriers can reach (the chain's outline
// widened by half the largest carrier) and is see-through elsewhere; the
// other sprites and the "forming line" panel stay above it.

#include <QImage>
#include <QRegion>
#include <QWidget>

class FieldLayer : public QWidget {
    Q_OBJECT
public:
    // `decoration` is the field's decoration on a see-through ground, the
    // size of the field; `band` is in field coordinates.
    FieldLayer(QWidget* field, const QImage& decoration, const QRegion& band);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QImage m_decoration; // the part under the layer's own rectangle
    QRegion m_band;      // in the layer's coordinates
};
