#pragma once

#include "ClientCase.h"
#include "DevToolsPage.h"

#include <QString>

#include <chrono>

// The matrix's program cases: the shipped client on the test display, its start page and only
// allowed origin the service counterpart on 127.0.0.55, a foreign service on .56, and the
// client's browser debugging port on .57, through which a case drives the page.
class ProgramCase : public ClientCase
{
protected:
    ProgramCase();

    // Attaches to the client's page once its address begins with the prefix.
    bool AttachToPage(const QString& addressPrefix);
    // The page asks for a reading, the sample card is read, the service gets the identity data
    // whole and the browser lands on the post-process page; the card is taken out again.
    void ExpectTheNextReadingToWork();
    // Whether the client still runs.
    bool Running() const;

    PageServer foreign;
    DevToolsPage page;
};

inline constexpr char AllowedAddress[] = "127.0.0.55";
inline constexpr char ForeignAddress[] = "127.0.0.56";
