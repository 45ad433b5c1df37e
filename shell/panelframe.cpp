#include "panelframe.h"

#include "canvas.h"
#include "colour.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

constexpr int kButtonWidth = 16;
constexpr int kButtonHeight = 14;

enum class Glyph { Minimise, Maximise, Restore };

// Caption buttons are laid out from the right; slot 0 is the rightmost.
QRect buttonSlot(const QRect& caption, int slot) {
    return QRect(caption.right() - 1 - kButtonWidth * (slot + 1), caption.top() + 2, kButtonWidth,
                 kButtonHeight);
}

// A raised (or, while pressed, sunken) button face with its picture.
void drawCaptionButton(QPainter* p, const QRect& r, Glyph glyph, bool sunken) {
    const QColor light = Qt::white, shadow = platform::toQColor(platform::clGray),
                 dark = QColor(64, 64, 64);
    p->fillRect(r, platform::toQColor(platform::clBtnFace));
    p->setPen(sunken ? dark : light);
    p->drawLine(r.topLeft(), r.topRight() - QPoint(1, 0));
    p->drawLine(r.topLeft(), r.bottomLeft() - QPoint(0, 1));
    p->setPen(sunken ? light : dark);
    p->drawLine(r.bottomLeft(), r.bottomRight());
    p->drawLine(r.topRight(), r.bottomRight());
    if (!sunken) {
        p->setPen(shadow);
        p->drawLine(r.bottomLeft() + QPoint(1, -1), r.bottomRight() - QPoint(1, 1));
        p->drawLine(r.topRight() + QPoint(-1, 1), r.bottomRight() - QPoint(1, 1));
    }
    // The picture sits in the face's centre, one pixel down and right while pressed.
    const QPoint c = r.center() + (sunken ? QPoint(1, 1) : QPoint(0, 0));
    const QColor ink = Qt::black;
    switch (glyph) {
    case Glyph::Minimise:
        p->fillRect(c.x() - 3, c.y() + 2, 6, 2, ink);
        break;
    case Glyph::Maximise:
        p->setPen(ink);
        p->drawRect(c.x() - 4, c.y() - 4, 8, 7);
        p->drawLine(c.x() - 4, c.y() - 3, c.x() + 4, c.y() - 3);
        break;
    case Glyph::Restore:
        p->setPen(ink);
        p->drawRect(c.x() - 2, c.y() - 5, 6, 5);
        p->drawLine(c.x() - 2, c.y() - 4, c.x() + 4, c.y() - 4);
        p->fillRect(c.x() - 4, c.y() - 2, 7, 6, platform::toQColor(platform::clBtnFace));
        p->drawRect(c.x() - 4, c.y() - 2, 6, 5);
        p->drawLine(c.x() - 4, c.y() - 1, c.x() + 2, c.y() - 1);
        break;
    }
}

} // namespace

PanelFrameStyle* PanelFrameStyle::instance() {
    static QPointer<PanelFrameStyle> style;
    if (!style) {
        // Everything but the frame looks as the application's own style draws it.
        style = new PanelFrameStyle;
        style->setBaseStyle(QStyleFactory::create(QApplication::style()->name()));
        style->setParent(qApp);
    }
    return style;
}

QColor PanelFrameStyle::borderColour() {
    return QColor(64, 64, 64);
}

QColor PanelFrameStyle::activeCaptionColour() {
    return QColor(10, 100, 160);
}

int PanelFrameStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                                 const QWidget* widget) const {
    switch (metric) {
    case PM_MdiSubWindowFrameWidth:
        return Border;
    case PM_TitleBarHeight:
        return CaptionHeight;
    case PM_MdiSubWindowMinimizedWidth:
        return MinimisedWidth;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int PanelFrameStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                               QStyleHintReturn* returnData) const {
    switch (hint) {
    case SH_TitleBar_NoBorder:
        // The caption's height is all there is above the client.
        return 1;
    case SH_WindowFrame_Mask:
        // Square corners: nothing of the frame is cut away.
        return 0;
    case SH_TitleBar_AutoRaise:
        return 0;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

QRect PanelFrameStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                      SubControl sub, const QWidget* widget) const {
    const auto* tb = qstyleoption_cast<const QStyleOptionTitleBar*>(option);
    if (control != CC_TitleBar || !tb)
        return QProxyStyle::subControlRect(control, option, sub, widget);
    const bool hasMax = tb->titleBarFlags & Qt::WindowMaximizeButtonHint;
    const bool hasMin = tb->titleBarFlags & Qt::WindowMinimizeButtonHint;
    const bool maximised = tb->titleBarState & Qt::WindowMaximized;
    const bool minimised = tb->titleBarState & Qt::WindowMinimized;
    // The restore button takes the place of the button for the current state.
    const int maxSlot = 0, minSlot = hasMax ? 1 : 0;
    switch (sub) {
    case SC_TitleBarMaxButton:
        return hasMax && !maximised ? buttonSlot(tb->rect, maxSlot) : QRect();
    case SC_TitleBarMinButton:
        return hasMin && !minimised ? buttonSlot(tb->rect, minSlot) : QRect();
    case SC_TitleBarNormalButton:
        if (maximised && hasMax)
            return buttonSlot(tb->rect, maxSlot);
        if (minimised && hasMin)
            return buttonSlot(tb->rect, minSlot);
        return QRect();
    case SC_TitleBarLabel: {
        const int buttons = int(hasMax) + int(hasMin);
        const int right = buttons ? buttonSlot(tb->rect, buttons - 1).left() - 2 : tb->rect.right();
        return QRect(QPoint(tb->rect.left() + 4, tb->rect.top() + 1),
                     QPoint(right, tb->rect.bottom()));
    }
    default:
        return QRect();
    }
}

QStyle::SubControl PanelFrameStyle::hitTestComplexControl(ComplexControl control,
                                                          const QStyleOptionComplex* option,
                                                          const QPoint& pos,
                                                          const QWidget* widget) const {
    if (control != CC_TitleBar || !qstyleoption_cast<const QStyleOptionTitleBar*>(option))
        return QProxyStyle::hitTestComplexControl(control, option, pos, widget);
    for (SubControl sub : {SC_TitleBarMinButton, SC_TitleBarMaxButton, SC_TitleBarNormalButton}) {
        if (subControlRect(control, option, sub, widget).contains(pos))
            return sub;
    }
    return option->rect.contains(pos) ? SC_TitleBarLabel : SC_None;
}

void PanelFrameStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                         QPainter* p, const QWidget* widget) const {
    const auto* tb = qstyleoption_cast<const QStyleOptionTitleBar*>(option);
    if (control != CC_TitleBar || !tb) {
        QProxyStyle::drawComplexControl(control, option, p, widget);
        return;
    }
    const bool active = tb->state & State_Active;
    const QRect r = tb->rect;
    p->save();
    p->fillRect(r, active ? activeCaptionColour() : QColor(190, 200, 210));
    // The caption's own share of the border: above, beside and, when the
    // window is only its caption, below.
    p->setPen(borderColour());
    p->drawLine(r.topLeft(), r.topRight());
    p->drawLine(r.topLeft(), r.bottomLeft());
    p->drawLine(r.topRight(), r.bottomRight());
    if (tb->titleBarState & Qt::WindowMinimized)
        p->drawLine(r.bottomLeft(), r.bottomRight());

    const QRect label = subControlRect(control, option, SC_TitleBarLabel, widget);
    const QFont font = platform::pixelFont(QStringLiteral("Arial"), 11, true);
    const QString title = widget ? widget->windowTitle() : tb->text;
    // Struck twice, one pixel apart: small bold text from the substitute
    // fonts has one-pixel stems and would read as regular.
    const QString shown = QFontMetrics(font).elidedText(title, Qt::ElideRight, label.width() - 1);
    p->setFont(font);
    p->setPen(active ? QColor(Qt::white) : QColor(64, 64, 64));
    p->drawText(label, Qt::AlignLeft | Qt::AlignVCenter, shown);
    p->drawText(label.translated(1, 0), Qt::AlignLeft | Qt::AlignVCenter, shown);

    const std::pair<SubControl, Glyph> buttons[] = {{SC_TitleBarMinButton, Glyph::Minimise},
                                                    {SC_TitleBarMaxButton, Glyph::Maximise},
                                                    {SC_TitleBarNormalButton, Glyph::Restore}};
    for (const auto& [sub, glyph] : buttons) {
        const QRect b = subControlRect(control, option, sub, widget);
        if (b.isValid())
            drawCaptionButton(p, b, glyph,
                              (tb->activeSubControls & sub) && (tb->state & State_Sunken));
    }
    p->restore();
}

void PanelFrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                    QPainter* p, const QWidget* widget) const {
    if (element != PE_FrameWindow) {
        QProxyStyle::drawPrimitive(element, option, p, widget);
        return;
    }
    p->save();
    p->setPen(borderColour());
    p->setBrush(Qt::NoBrush);
    p->drawRect(option->rect.adjusted(0, 0, -1, -1));
    p->restore();
}
