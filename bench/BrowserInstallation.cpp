/*
 * Prepares a temporary folder from which both browser programs can be started, and describes each
 * start as a BrowserProgram. The constructor does all the file work and sums up its outcome in
 * m_ready, which callers check before they use Client or MinimalView; these only put together
 * paths, arguments and the shared environment. The QTemporaryDir removes the folder with the
 * object, so the object must outlive the programs started from it.
 */
#include "BrowserInstallation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <cstdio>

namespace {

const QString ProgramFolder = QStringLiteral("opt/bin");

} // namespace

BrowserInstallation::BrowserInstallation(const QByteArray& display, const std::string& startAddress)
    : m_startAddress(startAddress)
{
    const QString runtime = m_folder.filePath(QStringLiteral("run"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLocal8Bit(display));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("QUILLARINE_MACHINE_STORE"),
                       m_folder.filePath(QStringLiteral("machine.store")));
    for (const QString& entry : environment.toStringList())
        m_environment.push_back(entry.toStdString());

    m_client = Install(QStringLiteral(QUILLARINE_BINARY));
    m_view = Install(QStringLiteral(QUILLARINE_MINIMAL_VIEW));
    // The XDG convention wants a runtime folder that its owner alone can use, hence mode 0700.
    // WriteClientIni stands last because it builds its path from m_client, which must not be empty
    // by then.
    m_ready =
        m_folder.isValid() && QDir().mkpath(runtime) &&
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) &&
        !m_client.isEmpty() && !m_view.isEmpty() && WriteClientIni();
    if (!m_ready)
        std::fprintf(stderr, "cannot install the client and the minimal view in %s\n",
                     m_folder.path().toLocal8Bit().constData());
}

// QFile::copy does not overwrite, so two programs with the same file name would collide, and the
// second would get an empty path.
QString BrowserInstallation::Install(const QString& program) const
{
    const QString copy =
        m_folder.filePath(ProgramFolder + QLatin1Char('/') + QFileInfo(program).fileName());
    return QDir().mkpath(QFileInfo(copy).path()) && QFile::copy(program, copy) ? copy : QString();
}

bool BrowserInstallation::WriteClientIni() const
{
    QFile ini(m_client + QStringLiteral(".ini"));
    const QByteArray content =
        "[Installation]\r\nDemoAddress=" + QByteArray::fromStdString(m_startAddress) + "\r\n";
    return ini.open(QIODevice::WriteOnly) && ini.write(content) == content.size();
}

BrowserProgram BrowserInstallation::Client() const
{
    return {.name = "the client",
            .executable = m_client.toStdString(),
            .arguments = {"loyalty", "demo"},
            .environment = m_environment,
            .outputFile = m_folder.filePath(QStringLiteral("client.out")).toStdString()};
}

BrowserProgram BrowserInstallation::MinimalView() const
{
    return {.name = "the minimal view",
            .executable = m_view.toStdString(),
            .arguments = {m_startAddress},
            .environment = m_environment,
            .outputFile = m_folder.filePath(QStringLiteral("view.out")).toStdString()};
}
