#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

// Where the PIN dialog's picture puts its parts, in the dialog's own pixels; the dialog lays
// its entry and its buttons over them.
namespace PinLayout {
inline constexpr QSize Picture{400, 400};
inline constexpr QRect Entry{36, 286, 135, 65};
inline constexpr QRect Ok{180, 280, 91, 75};
inline constexpr QRect Cancel{276, 280, 91, 75};
} // namespace PinLayout

// The whole picture of the PIN dialog: the product's logo band, the request to type the PIN
// code in French, Dutch, English and German, the white entry box, the green check mark and
// the red cross. Painted for the screen's pixel ratio, so it stays sharp on dense screens.
QImage PinArtwork(qreal devicePixelRatio);
