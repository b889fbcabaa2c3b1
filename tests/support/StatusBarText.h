#pragma once

#include <QImage>
#include <QString>

// The client's status bar seen from outside: a text shows in it when the picture of the
// window holds the text drawn exactly as a label of this toolkit draws it, on this display.
bool ShowsStatusText(const QImage& windowPicture, const QString& text);
// The same for a text that may also be part of a longer one.
bool ShowsWithinStatusText(const QImage& windowPicture, const QString& text);

// The window as it is on the screen now.
QImage PictureOfWindow(unsigned long window);
