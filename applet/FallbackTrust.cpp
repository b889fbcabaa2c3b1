/*
 * Gathers the extra CA files once, at construction, and sets them on a curl handle in Apply. A
 * single file fills m_fileName; with two that name stays empty, which is how Apply knows to pass
 * the joined text.
 */
#include "FallbackTrust.h"

#include "InstallationSettings.h"

#include <QFile>
#include <QFileInfo>

FallbackTrust::FallbackTrust()
{
    for (const QString& file : {InstallationSettings::CaBundle(), CurlCaBundlePath()}) {
        // A missing file would make libcurl refuse every server, the system's included.
        const QFileInfo info(file);
        if (!file.isEmpty() && info.isFile() && !m_files.contains(info.absoluteFilePath()))
            m_files.append(info.absoluteFilePath());
    }
    if (m_files.size() == 1) {
        m_fileName = QFile::encodeName(m_files.first());
        return;
    }
    for (const QString& path : m_files) {
        QFile file(path);
        // The added line feed keeps one file's last line from running into the next file's first.
        if (file.open(QIODevice::ReadOnly))
            m_pem += file.readAll() + '\n';
    }
}

void FallbackTrust::Apply(const CurlEntryPoints& curl, CURL* handle) const
{
    if (!m_fileName.isEmpty()) {
        curl.easy_setopt(handle, CURLOPT_CAINFO, m_fileName.constData());
    } else if (!m_files.isEmpty()) {
        // With CURL_BLOB_COPY libcurl keeps its own copy, so the handle may outlive m_pem.
        curl_blob blob{const_cast<char*>(m_pem.constData()), static_cast<std::size_t>(m_pem.size()),
                       CURL_BLOB_COPY};
        curl.easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob);
    }
}
