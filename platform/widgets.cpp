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

// A label drawn by the window's own rules: an optional single border (a
// one-pixel black line along the inside of its rectangle, whatever the
// colour of the text), and small bold text struck twice, one pixel apart.
// At 12 pixels and below the substitute fonts draw bold with one-pixel
// stems, which looks regular; the double strike gives the two-pixel stems
// the window was designed with.
class PlatformLabel : public QLabel {
public:
    PlatformLabel(const QString& text, QWidget* parent, bool border, bool doubleStrike)
        : QLabel(text, parent), m_border(border), m_doubleStrike(doubleStrike) {}

protected:
    void paintEvent(QPaintEvent* e) override {
        if (m_doubleStrike) {
            QPainter p(this);
            p.setFont(font());
            p.setPen(palette().color(QPalette::WindowText));
            const QRect r = contentsRect();
            p.drawText(r, int(alignment()), text());
            p.drawText(r.translated(1, 0), int(alignment()), text());
        } else {
            QLabel::paintEvent(e);
        }
        if (m_border) {
            QPainter p(this);
            p.setPen(toQColor(clBlack));
            p.setBrush(Qt::NoBrush);
            p.drawRect(0, 0, width() - 1, height() - 1);
        }
    }

private:
    bool m_border;
    bool m_doubleStrike;
};

} // namespace

QLabel* makeLabel(QWidget* parent, int left, int top, int width, int height, const QString& text,
                  const LabelStyle& style) {
    const bool doubleStrike = style.bold && style.pixelSize <= 12;
    QLabel* l = style.border || doubleStrike
                    ? new PlatformLabel(text, parent, style.border, doubleStrike)
                    : new QLabel(text, parent);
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
