/*
 * Holds the page extension as one string; each native declaration sits inside the function that
 * calls it, in the form that ReplaceNativeDeclarations searches for.
 */
#include "ExtensionSource.h"

namespace ExtensionSource {

QString Name()
{
    return QStringLiteral("v8/test");
}

QString Text()
{
    // The pieces join without a separator, so a space at the end of one belongs to the text.
    return QStringLiteral(
        "var cef;if (!cef)  cef = {};if (!cef.quillarine)  cef.quillarine = {};(function() {  "
        "cef.quillarine.readEID = function(APostProcess, AService, AFunction, ANavigator, "
        "ADebug, ACookie) {    native function readEID(APostProcess, AService, AFunction, "
        "ANavigator, ADebug, ACookie);    return readEID(APostProcess, AService, AFunction, "
        "ANavigator, ADebug, ACookie);  };})();(function() {  cef.quillarine.copyClipboard = "
        "function(AText) {    native function copyClipboard(AText);    return "
        "copyClipboard(AText);  };})();");
}

} // namespace ExtensionSource
