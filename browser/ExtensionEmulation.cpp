#include "ExtensionEmulation.h"

#include <QFile>
#include <QRegularExpression>

namespace ExtensionEmulation {

namespace {

// A property of the page's global object that the replaced declarations call; it can be
// neither replaced nor removed by the page.
const QString Forwarder = QStringLiteral("__quillarineNativeCall");

QString ChannelLibrary()
{
    QFile library(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    library.open(QIODevice::ReadOnly);
    return QString::fromUtf8(library.readAll());
}

// Sets up the forwarder. The channel library is kept inside a function of its own, so that
// neither its strict mode nor its global name reaches the page or the extension.
QString ForwarderSetup()
{
    return QStringLiteral(R"JS((function () {
var QWebChannel = (function () {
%1
return QWebChannel;
})();
var waiting = [];
var target = null;
function send(call) { target.call(call.name, call.args); }
Object.defineProperty(window, "%2", {
    value: function (name, args) {
        var count = args.length;
        while (count > 0 && args[count - 1] === undefined)
            --count;
        var values = [];
        for (var i = 0; i < count; ++i)
            values.push(typeof args[i] === "string" ? args[i] : "");
        var call = { name: name, args: values };
        if (target)
            send(call);
        else
            waiting.push(call);
    }
});
new QWebChannel(qt.webChannelTransport, function (channel) {
    target = channel.objects.%3;
    var calls = waiting;
    waiting = null;
    for (var i = 0; i < calls.length; ++i)
        send(calls[i]);
});
})();
)JS")
        .arg(ChannelLibrary(), Forwarder, QLatin1String(NativeObjectName));
}

} // namespace

QString ReplaceNativeDeclarations(const QString& source)
{
    static const QRegularExpression declaration(
        QStringLiteral(R"(native\s+function\s+([A-Za-z_$][\w$]*)\s*\(([^)]*)\)\s*;)"));
    QString result = source;
    result.replace(declaration,
                   QStringLiteral("function \\1(\\2) { %1(\"\\1\", arguments); }").arg(Forwarder));
    return result;
}

QWebEngineScript Script(const QString& name, const QString& source)
{
    QWebEngineScript script;
    script.setName(name);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    // The web channel's transport exists in main frames only.
    script.setRunsOnSubFrames(false);
    // The extension first: the page gets its functions even if the channel cannot be set up.
    script.setSourceCode(ReplaceNativeDeclarations(source) + QLatin1Char('\n') + ForwarderSetup());
    return script;
}

} // namespace ExtensionEmulation
