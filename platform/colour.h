#pragma once
// Colours as 24-bit values: red in the low byte, blue in the high byte
// (33023 is red 255, green 128, blue 0), as the window definitions store them.

#include <QColor>
#include <cstdint>

namespace platform {

using TColor = std::uint32_t;

constexpr TColor rgb(int r, int g, int b) {
    return TColor(r & 0xFF) | (TColor(g & 0xFF) << 8) | (TColor(b & 0xFF) << 16);
}
constexpr int redOf(TColor c) {
    return int(c & 0xFF);
}
constexpr int greenOf(TColor c) {
    return int((c >> 8) & 0xFF);
}
constexpr int blueOf(TColor c) {
    return int((c >> 16) & 0xFF);
}

inline QColor toQColor(TColor c) {
    return QColor(redOf(c), greenOf(c), blueOf(c));
}
inline QRgb toQRgb(TColor c) {
    return qRgb(redOf(c), greenOf(c), blueOf(c));
}
inline TColor fromQColor(const QColor& q) {
    return rgb(q.red(), q.green(), q.blue());
}
inline TColor fromQRgb(QRgb q) {
    return rgb(qRed(q), qGreen(q), qBlue(q));
}

constexpr TColor clBlack = rgb(0, 0, 0);
constexpr TColor clGray = rgb(128, 128, 128);
constexpr TColor clSilver = rgb(192, 192, 192);
constexpr TColor clWhite = rgb(255, 255, 255);
constexpr TColor clRed = rgb(255, 0, 0);
constexpr TColor clLime = rgb(0, 255, 0);
constexpr TColor clTeal = rgb(0, 128, 128);
// System colours, fixed to the classic desktop values so that pictures and
// tests do not depend on the user's theme.
constexpr TColor clBtnFace = rgb(240, 240, 240);
constexpr TColor cl3DLight = rgb(227, 227, 227);

} // namespace platform
