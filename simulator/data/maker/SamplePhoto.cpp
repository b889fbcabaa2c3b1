/*
 * Paints a portrait from fixed shapes, back to front: background, hair, shoulders, neck, head,
 * fringe, then the features. Later shapes cover earlier ones where they overlap, so the order of
 * the steps matters. Shapes are filled without an outline until the nose and mouth, which are pen
 * strokes.
 */
#include "SamplePhoto.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

QImage SamplePhoto()
{
    QImage photo(140, 200, QImage::Format_RGB32);
    QPainter painter(&photo);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient background(0, 0, 0, 200);
    background.setColorAt(0, QColor(214, 222, 230));
    background.setColorAt(1, QColor(176, 190, 204));
    painter.fillRect(photo.rect(), background);

    painter.setPen(Qt::NoPen);
    const QColor hairColour(96, 62, 38);
    const QColor skin(226, 186, 158);
    // Hair falling behind the head to the shoulders.
    painter.setBrush(hairColour);
    painter.drawRoundedRect(QRectF(30, 42, 80, 112), 34, 30);
    // Shoulders and a collar.
    painter.setBrush(QColor(44, 62, 96));
    // The ellipse reaches down to y 256, past the 200-pixel image, so only its upper part shows.
    painter.drawEllipse(QRectF(8, 146, 124, 110));
    painter.setBrush(QColor(236, 236, 240));
    QPainterPath collar;
    collar.moveTo(54, 148);
    collar.lineTo(70, 174);
    collar.lineTo(86, 148);
    collar.closeSubpath();
    painter.drawPath(collar);
    // Neck, then head.
    painter.setBrush(skin.darker(108));
    painter.drawRect(QRectF(59, 124, 22, 28));
    painter.setBrush(skin);
    painter.drawEllipse(QRectF(40, 52, 60, 80));
    // A fringe over the forehead.
    painter.setBrush(hairColour);
    QPainterPath fringe;
    fringe.moveTo(38, 94);
    fringe.cubicTo(30, 38, 110, 38, 102, 94);
    fringe.cubicTo(98, 72, 84, 64, 64, 70);
    fringe.cubicTo(52, 72, 42, 80, 38, 94);
    painter.drawPath(fringe);
    // Eyes, nose and mouth.
    painter.setBrush(QColor(58, 46, 40));
    painter.drawEllipse(QRectF(55, 90, 8, 5));
    painter.drawEllipse(QRectF(77, 90, 8, 5));
    painter.setPen(QPen(skin.darker(125), 2));
    painter.drawLine(QPointF(70, 98), QPointF(67, 109));
    painter.setPen(QPen(QColor(160, 90, 86), 2.5));
    // Angles are in sixteenths of a degree, counterclockwise from three o'clock: the arc runs from
    // 200 to 340 degrees, through the bottom of the ellipse, which makes a smile.
    painter.drawArc(QRectF(61, 109, 18, 9), 200 * 16, 140 * 16);
    painter.end();
    return photo;
}
