#include "StatusBarText.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include <QtMath>

#include <algorithm>

namespace {

// The bar runs along the window's foot.
constexpr int BarHeight = 40;

// Inside a longer text a glyph's shape depends on where in a pixel the text before it ends:
// the font engine draws each glyph at one of this many places within a pixel.
constexpr int PlacesInAPixel = 64;

QImage CutToInk(const QImage& picture, QRgb background)
{
    QRect ink;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) != background)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return picture.copy(ink);
}

// The text as a label draws it, cut to its ink.
QImage TextPicture(const QString& text)
{
    QLabel label(text);
    label.resize(label.sizeHint());
    QImage picture(label.size(), QImage::Format_RGB32);
    const QRgb background = label.palette().window().color().rgb();
    picture.fill(background);
    label.render(&picture);
    return CutToInk(picture, background);
}

// The text as a label draws it after other text that ends at each place within a pixel, cut
// to its ink; each drawing once.
QList<QImage> TextPicturesWithin(const QString& text)
{
    const QLabel label(text);
    const QFontMetricsF metrics(label.font());
    const QSize size(qCeil(metrics.horizontalAdvance(text)) + 4, qCeil(metrics.height()) + 2);
    const QRgb background = label.palette().window().color().rgb();
    QList<QImage> pictures;
    for (int place = 0; place < PlacesInAPixel; ++place) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(background);
        QPainter painter(&picture);
        painter.setFont(label.font());
        painter.setPen(label.palette().windowText().color());
        painter.drawText(QPointF(1.0 + qreal(place) / PlacesInAPixel, metrics.ascent() + 1), text);
        painter.end();
        const QImage ink = CutToInk(picture, background);
        if (!ink.isNull() && !pictures.contains(ink))
            pictures.append(ink);
    }
    return pictures;
}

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

bool ShowsIn(const QImage& picture, const QImage& drawn)
{
    if (drawn.isNull())
        return false;
    const int firstRow = std::max(0, picture.height() - BarHeight);
    for (int top = firstRow; top + drawn.height() <= picture.height(); ++top) {
        for (int left = 0; left + drawn.width() <= picture.width(); ++left) {
            if (MatchesAt(picture, drawn, left, top))
                return true;
        }
    }
    return false;
}

} // namespace

bool ShowsStatusText(const QImage& windowPicture, const QString& text)
{
    return ShowsIn(windowPicture.convertToFormat(QImage::Format_RGB32), TextPicture(text));
}

bool ShowsWithinStatusText(const QImage& windowPicture, const QString& text)
{
    const QImage picture = windowPicture.convertToFormat(QImage::Format_RGB32);
    const QList<QImage> drawings = TextPicturesWithin(text);
    return std::any_of(drawings.begin(), drawings.end(),
                       [&](const QImage& drawn) { return ShowsIn(picture, drawn); });
}

QImage PictureOfWindow(unsigned long window)
{
    return QGuiApplication::primaryScreen()->grabWindow(window).toImage();
}
