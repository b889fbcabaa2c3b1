/*
 * Logs through RunOnUiThread, whose wait keeps the text captured by reference alive.
 */
#include "ClassSmartCardOwner.h"

#include "ClassDebug.h"

TSmartCardOwner::~TSmartCardOwner() = default;

void TSmartCardOwner::WriteLog(const QString& text)
{
    RunOnUiThread([&text] { DebugLog(text); });
}
