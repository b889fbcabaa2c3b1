/*
 * Paints the PIN dialog's background picture in one pass over a single painter, back to front:
 * backdrop, logo band, request lines, entry box, then the two button faces. Coordinates are
 * logical pixels of the 400 by 400 picture; the image's pixel ratio alone turns them into device
 * pixels. The entry box and the buttons take their places from PinLayout, which the dialog shares,
 * while the band and the text rows use constants of their own, so moving one side means checking
 * the other. The painter's state is not saved between steps, so each step sets the pen, brush and
 * font it draws with.
 */
#include "PinArtwork.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int BandHeight = 96;
constexpr int Margin = 24;

const QColor BandTop(0x0E, 0x4D, 0x64);
const QColor BandBottom(0x13, 0x7C, 0x8B);
const QColor Accent(0xF2, 0xA5, 0x41);
const QColor Ink(0x1F, 0x2D, 0x3A);
const QColor BoxBorder(0x9F, 0xB3, 0xC2);

// The style hint lets Qt choose another sans serif where Tahoma is not installed. Sizes are in
// pixels, not points, so the text keeps its proportion to the fixed layout whatever the screen's
// DPI.
QFont SansFont(int pixelSize, QFont::Weight weight)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// The font at the given size, made smaller until the text fits the width.
QFont FittingFont(const QString& text, int pixelSize, QFont::Weight weight, int width)
{
    QFont font = SansFont(pixelSize, weight);
    // Stops at 8 pixels even if the text is still too wide, so the loop ends for any width, zero
    // or negative included.
    while (font.pixelSize() > 8 && QFontMetrics(font).horizontalAdvance(text) > width)
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

void PaintBackground(QPainter& painter)
{
    // The gradient starts at the band's lower edge; above it Qt extends the first colour, which
    // the band then covers.
    QLinearGradient background(0, BandHeight, 0, PinLayout::Picture.height());
    background.setColorAt(0, QColor(0xF4, 0xF7, 0xFA));
    background.setColorAt(1, QColor(0xE1, 0xE8, 0xEE));
    painter.fillRect(QRect(QPoint(0, 0), PinLayout::Picture), background);
}

// A quill in a white disc.
void PaintEmblem(QPainter& painter, const QPointF& centre)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(centre, 28, 28);

    QPainterPath vane;
    // Two curves, from the foot up to the tip and back to the foot, close the shape. The tip lies
    // about 27 from the centre, just inside the disc's radius of 28.
    vane.moveTo(centre + QPointF(-14, 20));
    vane.cubicTo(centre + QPointF(-12, -2), centre + QPointF(-2, -16), centre + QPointF(16, -22));
    vane.cubicTo(centre + QPointF(14, -2), centre + QPointF(4, 12), centre + QPointF(-14, 20));
    painter.setBrush(BandBottom);
    painter.drawPath(vane);

    painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre + QPointF(-14, 20), centre + QPointF(10, -14));
}

void PaintLogoBand(QPainter& painter)
{
    QLinearGradient band(0, 0, 0, BandHeight);
    band.setColorAt(0, BandTop);
    band.setColorAt(1, BandBottom);
    painter.fillRect(QRect(0, 0, PinLayout::Picture.width(), BandHeight), band);
    painter.fillRect(QRect(0, BandHeight, PinLayout::Picture.width(), 4), Accent);

    // The centre is at x = 54, so the disc spans 26 to 82 and leaves 16 pixels before the name,
    // which starts at 98.
    PaintEmblem(painter, QPointF(Margin + 30, BandHeight / 2.0));

    painter.setPen(Qt::white);
    painter.setFont(SansFont(36, QFont::Bold));
    painter.drawText(QRect(Margin + 74, 0, PinLayout::Picture.width() - Margin - 74, BandHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quillarine"));
}

// One line a language, each behind its code.
void PaintRequest(QPainter& painter)
{
    const struct
    {
        const char* code;
        QString text;
    } lines[] = {
        {"FR", QStringLiteral("Veuillez introduire votre code PIN")},
        {"NL", QStringLiteral("Gelieve uw pincode in te voeren")},
        {"EN", QStringLiteral("Please enter your PIN code")},
        {"DE", QStringLiteral("Bitte geben Sie Ihren PIN-Code ein")},
    };
    // Four rows of 36 from 118 end at 262, above the entry box's frame, whose top is at 280. A
    // fifth language would run into it.
    constexpr int Top = 118;
    constexpr int LineHeight = 36;
    constexpr int BadgeWidth = 34;
    const int textLeft = Margin + BadgeWidth + 12;
    // 400 - 24 - 70 = 306 pixels, the width each sentence is fitted to.
    const int textWidth = PinLayout::Picture.width() - Margin - textLeft;
    int top = Top;
    for (const auto& line : lines) {
        const QRect badge(Margin, top + 6, BadgeWidth, LineHeight - 12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(BandBottom);
        painter.drawRoundedRect(badge, 5, 5);
        painter.setPen(Qt::white);
        painter.setFont(SansFont(12, QFont::Bold));
        painter.drawText(badge, Qt::AlignCenter, QString::fromLatin1(line.code));

        painter.setPen(Ink);
        painter.setFont(FittingFont(line.text, 17, QFont::Normal, textWidth));
        painter.drawText(QRect(textLeft, top, textWidth, LineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, line.text);
        top += LineHeight;
    }
}

void PaintEntryBox(QPainter& painter)
{
    painter.setPen(QPen(BoxBorder, 2));
    painter.setBrush(Qt::white);
    // Grown by 6 on each side, so the frame and its round corners stay clear of the entry laid
    // over PinLayout::Entry.
    painter.drawRoundedRect(QRectF(PinLayout::Entry).adjusted(-6, -6, 6, 6), 10, 10);
}

// A rounded face in a vertical gradient of the colour, with a white sign drawn by the call.
template <typename Sign>
void PaintButtonFace(QPainter& painter, const QRect& place, const QColor& light, const QColor& dark,
                     Sign sign)
{
    const QRectF face = QRectF(place).adjusted(4, 4, -4, -4);
    QLinearGradient fill(face.topLeft(), face.bottomLeft());
    fill.setColorAt(0, light);
    fill.setColorAt(1, dark);
    painter.setPen(QPen(dark.darker(120), 1.5));
    painter.setBrush(fill);
    painter.drawRoundedRect(face, 12, 12);
    // Set before the call, so a sign only has to draw its lines around the centre it is given.
    painter.setPen(QPen(Qt::white, 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    sign(face.center());
}

void PaintCheckMark(QPainter& painter)
{
    PaintButtonFace(
        painter, PinLayout::Ok, QColor(0x45, 0xC0, 0x55), QColor(0x24, 0x8A, 0x36),
        [&](const QPointF& c) {
            const QPointF mark[] = {c + QPointF(-17, 1), c + QPointF(-5, 13), c + QPointF(18, -13)};
            painter.drawPolyline(mark, 3);
        });
}

void PaintCross(QPainter& painter)
{
    PaintButtonFace(painter, PinLayout::Cancel, QColor(0xE8, 0x55, 0x55), QColor(0xB0, 0x2A, 0x2A),
                    [&](const QPointF& c) {
                        painter.drawLine(c + QPointF(-14, -14), c + QPointF(14, 14));
                        painter.drawLine(c + QPointF(-14, 14), c + QPointF(14, -14));
                    });
}

} // namespace

QImage PinArtwork(qreal devicePixelRatio)
{
    // Allocated in device pixels: a ratio of 1.5 gives 600 by 600. The ratio is set before the
    // painter opens, so the painter scales the logical coordinates itself.
    QImage image(PinLayout::Picture * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Must come first: a new QImage holds uninitialised pixels, and this opaque fill is the step
    // that covers them all.
    PaintBackground(painter);
    PaintLogoBand(painter);
    PaintRequest(painter);
    PaintEntryBox(painter);
    PaintCheckMark(painter);
    PaintCross(painter);
    return image;
}
