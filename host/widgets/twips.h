#pragma once

#include <QRect>
#include <QtGlobal>

// The window's layout is fixed in twips, 1/1440 inch. At 96 dots per inch a
// pixel is 15 twips, and Qt's device-independent pixels keep that true on
// high-dpi screens. Nothing else in the program does arithmetic on twips.
namespace quendly::twips {

inline constexpr int perPixel = 15;

// The window system rounds a position or size given in twips to whole pixels.
inline int toPixels(double twips)
{
    return qRound(twips / perPixel);
}

inline constexpr int fromPixels(int pixels)
{
    return pixels * perPixel;
}

inline QRect rect(int left, int top, int width, int height)
{
    return QRect(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

// The origin that centres an outer extent on a screen extent, both in twips.
// Halved in single precision and not clamped: an odd difference keeps its
// half twip, and a window larger than the screen gets a negative origin.
inline float centredOrigin(int screenTwips, int outerTwips)
{
    return float(screenTwips - outerTwips) / 2.0f;
}

} // namespace quendly::twips
