/*
 * Compiles each requested locale with localedef into a temporary folder and points LOCPATH there
 * until destruction.
 */
#include "TestLocales.h"

#include <QFile>
#include <QProcess>

TestLocales::TestLocales(std::initializer_list<std::pair<const char*, const char*>> locales)
{
    for (const auto& [source, codeSet] : locales) {
        const QString name =
            QStringLiteral("%1.%2").arg(QLatin1String(source), QLatin1String(codeSet));
        // With -c localedef writes the locale even when it has warnings to give.
        QProcess::execute(QStringLiteral("localedef"),
                          {QStringLiteral("-c"), QStringLiteral("-i"), QLatin1String(source),
                           QStringLiteral("-f"), QLatin1String(codeSet), m_folder.filePath(name)});
    }
    qputenv("LOCPATH", QFile::encodeName(m_folder.path()));
}

TestLocales::~TestLocales()
{
    qunsetenv("LOCPATH");
}
