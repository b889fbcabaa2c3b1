#pragma once

#include "ClientCase.h"
#include "DevToolsPage.h"

#include <QString>

#include <chrono>

// The installation setting that gives the client the matrix's exit passphrase, as the digest
// that the client makes of it; a line of section "Installation".
QByteArray PassphraseSetting(const ClientInstall& install);

// The matrix's program cases: the shipped client on the test display, its start page and only
// allowed origin the service counterpart on 127.0.0.55, a foreign service on .56, and the
// client's browser debugging port on .57, through which a case drives the page. The client
// knows the matrix's exit passphrase, and after each case its log and page are looked at for it.
class ProgramCase : public ClientCase
{
protected:
    ProgramCase();
    void TearDown() override;

    // The ini file: the installation's settings with the exit passphrase's digest, then more.
    void WriteSettings(const QByteArray& more);
    // Attaches to the client's page once its address begins with the prefix.
    bool AttachToPage(const QString& addressPrefix);
    // The page asks for a reading, the sample card is read, the service gets the identity data
    // whole and the browser lands on the post-process page; the card is taken out again.
    void ExpectTheNextReadingToWork();
    // Whether the client still runs.
    bool Running() const;

    PageServer foreign;
    DevToolsPage page;

private:
    QByteArray m_passphraseSetting;
    bool m_attached = false;
};

inline constexpr char AllowedAddress[] = "127.0.0.55";
inline constexpr char ForeignAddress[] = "127.0.0.56";
