#pragma once

#include <QString>
#include <QWebEngineScript>

// Qt WebEngine has no native functions for page scripts. An extension's text stands as it is,
// except that each "native function NAME(ARGS);" declaration becomes a function that hands
// its arguments over the page's web channel to the object published as NativeObjectName,
// whose call(name, arguments) then runs on the UI thread. Calls made before the channel is up
// wait in the page and are delivered once it is; every call returns undefined to the page.
//
// The arguments go over as the page passed them: trailing undefined ones are dropped, so a
// call with five of six arguments arrives with five; every other argument that is not a
// string arrives as an empty text.
namespace ExtensionEmulation {

inline constexpr char NativeObjectName[] = "quillarineNative";

// The extension's text with its native declarations replaced.
QString ReplaceNativeDeclarations(const QString& source);

// The script that gives every main-frame document the extension, run before the document's
// own scripts.
QWebEngineScript Script(const QString& name, const QString& source);

} // namespace ExtensionEmulation
