#pragma once

#include "ClientInstall.h"
#include "ClientLog.h"
#include "PageServer.h"
#include "TestFolder.h"
#include "X11Session.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

class VirtualCard;

extern const QString MainTitle;
extern const QString Pki;

ServiceConfig Tls(const char* address);
// A page that reports its reading's status codes and runs the script.
QByteArray ReadingPage(const QByteArray& script);
QByteArray ReadEidCall(const QByteArray& statusFunction);
extern const QByteArray ReadEid;

// The real client on the test display, started on the demo environment (in loyalty mode unless
// told), whose start address and only allowed origin is the service counterpart on the case's
// own address. It runs in a folder of its own, where a save dialog starts.
class ClientCase : public testing::Test
{
protected:
    // program: the client's executable, to install.
    ClientCase(const char* serviceAddress, const QString& program);

    void WriteIni(const QString& demoAddress, const QByteArray& more);
    X11Session::WindowId StartClient(const QStringList& arguments = {QStringLiteral("loyalty"),
                                                                     QStringLiteral("demo")});
    bool WaitForLog(const QString& message,
                    std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
    // Kills the render processes of the client's browser at once (SIGKILL); false when it has
    // none.
    bool KillRenderProcesses() const;
    // The sample identity card, put into the first reader.
    std::unique_ptr<VirtualCard> InsertIdentityCard() const;
    // The card is read and the browser lands on the post-process page "done.html".
    void ExpectReadingToThePostProcessPage() const;
    std::string LogText() const { return log.Messages().join(QLatin1Char('\n')).toStdString(); }

    const QString serviceAddress;
    TestFolder workFolder;
    PageServer pages;
    ClientInstall install;
    ClientLog log{install.BinaryFolder()};
    X11Session x11;
    QProcess* client = nullptr;
};
