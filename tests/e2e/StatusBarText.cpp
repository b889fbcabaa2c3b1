/*
 * Tells whether a status text stands in a window's picture by drawing that text with a QLabel,
 * cutting it to its ink and looking for exactly those pixels in the window's bottom rows.
 */
#include "StatusBarText.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <algorithm>

namespace {

// The bar runs along the window's foot.
constexpr int BarHeight = 40;

// The text as a label draws it, cut to its ink.
QImage TextPicture(const QString& text)
{
    QLabel label(text);
    label.resize(label.sizeHint());
    QImage picture(label.size(), QImage::Format_RGB32);
    const QRgb background = label.palette().window().color().rgb();
    picture.fill(background);
    label.render(&picture);
    QRect ink;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // Each pixel that differs from the fill widens the box, so the label's margins do not
            // count in the search.
            if (picture.pixel(x, y) != background)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return picture.copy(ink);
}

// Checks no bounds: the caller keeps left and top so that the whole text lies inside the picture.
bool MatchesAt(const QImage& picture, const QImage& text, int left, int top)
{
    for (int y = 0; y < text.height(); ++y) {
        for (int x = 0; x < text.width(); ++x) {
            if (picture.pixel(left + x, top + y) != text.pixel(x, y))
                return false;
        }
    }
    return true;
}

} // namespace

bool ShowsStatusText(const QImage& windowPicture, const QString& text)
{
    const QImage picture = windowPicture.convertToFormat(QImage::Format_RGB32);
    const QImage drawn = TextPicture(text);
    if (drawn.isNull())
        return false;
    // With a picture 600 high and a text 12 high, top runs from 560 to 588; a picture of fewer
    // than 40 rows is searched from row 0.
    const int firstRow = std::max(0, picture.height() - BarHeight);
    for (int top = firstRow; top + drawn.height() <= picture.height(); ++top) {
        for (int left = 0; left + drawn.width() <= picture.width(); ++left) {
            if (MatchesAt(picture, drawn, left, top))
                return true;
        }
    }
    return false;
}

QImage PictureOfWindow(unsigned long window)
{
    return QGuiApplication::primaryScreen()->grabWindow(window).toImage();
}
