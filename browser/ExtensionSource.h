#pragma once

#include <QString>

// The page extension every page of the service relies on: it gives the page
// cef.quillarine.readEID and cef.quillarine.copyClipboard. Pages are written against this
// exact text, so it must never change by a single character.
namespace ExtensionSource {

QString Name();
QString Text();

} // namespace ExtensionSource
