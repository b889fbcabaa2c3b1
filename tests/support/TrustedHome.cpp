/*
 * Builds an NSS certificate database in a temporary home folder: certutil first creates it, then
 * adds the CA to it.
 */
#include "TrustedHome.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

void RunCertutil(const QStringList& arguments)
{
    QProcess certutil;
    certutil.setProcessChannelMode(QProcess::MergedChannels);
    certutil.start(QStringLiteral("certutil"), arguments);
    ASSERT_TRUE(certutil.waitForFinished(30000)) << "certutil (libnss3-tools) did not run";
    ASSERT_EQ(certutil.exitCode(), 0) << certutil.readAll().toStdString();
}

} // namespace

TrustedHome::TrustedHome(const QString& caFile)
{
    // Chromium on Linux looks for its user certificate database here under HOME.
    const QString database = m_folder.filePath(QStringLiteral(".pki/nssdb"));
    EXPECT_TRUE(QDir().mkpath(database));
    const QString where = QStringLiteral("sql:") + database;
    RunCertutil(
        {QStringLiteral("-N"), QStringLiteral("-d"), where, QStringLiteral("--empty-password")});
    // The three trust fields stand for TLS, e-mail and code signing: "C,," trusts the CA to issue
    // server certificates and nothing else.
    RunCertutil({QStringLiteral("-A"), QStringLiteral("-d"), where, QStringLiteral("-n"),
                 QStringLiteral("Quillarine test service CA"), QStringLiteral("-t"),
                 QStringLiteral("C,,"), QStringLiteral("-i"), caFile});
}
