/*
 * Writes Qt values into GoogleTest's failure messages, bytes percent-escaped so that unprintable
 * ones stay visible.
 */
#include "QtPrinters.h"

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << '"' << bytes.toPercentEncoding(" =[];,'\"\\{}").toStdString() << '"';
}

void PrintTo(const QRect& rectangle, std::ostream* out)
{
    *out << rectangle;
}

std::ostream& operator<<(std::ostream& out, const QRect& rectangle)
{
    // 800 by 600 at 10, 20 prints as 800x600+10+20.
    return out << rectangle.width() << 'x' << rectangle.height() << '+' << rectangle.x() << '+'
               << rectangle.y();
}
