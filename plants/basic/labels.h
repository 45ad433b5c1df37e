#pragma once
// Labels with a single border: a one-pixel black line along the edge of
// the label's rectangle, whatever the colour of the text.

#include "canvas.h"
#include "widgets.h"

#include <QLabel>
#include <QPainter>

namespace basicplant {

class BorderedLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* e) override {
        QLabel::paintEvent(e);
        QPainter p(this);
        p.setPen(platform::toQColor(platform::clBlack));
        p.setBrush(Qt::NoBrush);
        p.drawRect(0, 0, width() - 1, height() - 1);
    }
};

inline QLabel* borderedLabel(QWidget* parent, int left, int top, int width, int height,
                             const QString& text, const platform::LabelStyle& style) {
    auto* l = new BorderedLabel(text, parent);
    l->setGeometry(left, top, width, height);
    l->setFont(platform::pixelFont(style.family, style.pixelSize, style.bold));
    l->setAlignment(style.alignment);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, platform::toQColor(style.color));
    pal.setColor(QPalette::Window, platform::toQColor(style.background));
    l->setPalette(pal);
    l->setAutoFillBackground(!style.transparent);
    l->setMargin(0);
    l->setContentsMargins(0, 0, 0, 0);
    return l;
}

} // namespace basicplant
