#pragma once
// The frame the trainer's panels sit in inside the main window: a one-pixel
// border and a slim caption with minimise and maximise buttons, drawn here,
// so that each panel's client area is exactly the panel's own size.

#include <QProxyStyle>

class PanelFrameStyle : public QProxyStyle {
    Q_OBJECT
public:
    static constexpr int Border = 1;
    // The caption's height, its top border line included.
    static constexpr int CaptionHeight = 18;
    static constexpr int MinimisedWidth = 160;

    // The one style all panel frames share; it lives as long as the application.
    static PanelFrameStyle* instance();
    // The frame's outer size around a client of the given size.
    static QSize outerSize(const QSize& client) {
        return client + QSize(2 * Border, CaptionHeight + Border);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     const QPoint& pos,
                                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

    // Colours of the border and of the active caption.
    static QColor borderColour();
    static QColor activeCaptionColour();

private:
    PanelFrameStyle() = default;
};
