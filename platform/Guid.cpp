/*
 * Formats a fresh UUID as text; toString gives lower-case digits, hence toUpper.
 */
#include "Guid.h"

#include <QUuid>

std::optional<QString> CreateGuid()
{
    const QUuid guid = QUuid::createUuid();
    if (guid.isNull())
        return std::nullopt;
    return guid.toString(QUuid::WithBraces).toUpper();
}
