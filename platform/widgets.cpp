#include "widgets.h"

#include "canvas.h"

#include <QPainter>

namespace platform {

Shape::Shape(QWidget* parent) : QWidget(parent) {}

void Shape::setBrushColor(TColor c) {
    if (c == m_brush)
        return;
    m_brush = c;
    update();
}

void Shape::setPenColor(TColor c) {
    if (c == m_pen)
        return;
    m_pen = c;
    update();
}

void Shape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), toQColor(m_brush));
    p.setPen(toQColor(m_pen));
    p.drawRect(0, 0, width() - 1, height() - 1);
}

namespace {

// A label with a single border: a one-pixel black line along the inside of
// its rectangle, whatever the colour of the text.
class BorderedLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* e) override {
        QLabel::paintEvent(e);
        QPainter p(this);
        p.setPen(toQColor(clBlack));
        p.setBrush(Qt::NoBrush);
        p.drawRect(0, 0, width() - 1, height() - 1);
    }
};

} // namespace

QLabel* makeLabel(QWidget* parent, int left, int top, int width, int height, const QString& text,
                  const LabelStyle& style) {
    QLabel* l = style.border ? new BorderedLabel(text, parent) : new QLabel(text, parent);
    l->setGeometry(left, top, width, height);
    l->setFont(pixelFont(style.family, style.pixelSize, style.bold));
    l->setAlignment(style.alignment);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, toQColor(style.color));
    pal.setColor(QPalette::Window, toQColor(style.background));
    l->setPalette(pal);
    l->setAutoFillBackground(!style.transparent);
    l->setMargin(0);
    l->setContentsMargins(0, 0, 0, 0);
    return l;
}

void setBackground(QWidget* w, TColor c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, toQColor(c));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

} // namespace platform

namespace platform {
void installFontSubstitutes() {
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
}
} // namespace platform
