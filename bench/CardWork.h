#pragma once

#include "CardProfiles.h"
#include "Exchange.h"

#include <PCSC/winscard.h>

#include <QByteArray>

#include <array>
#include <optional>
#include <string>
#include <vector>

class VirtualCard;

// The files an identification with address and photo reads, in the order it reads them.
inline constexpr std::array IdentificationFiles{EidFileKind::IdentityFile, EidFileKind::AddressFile,
                                                EidFileKind::PhotoFile};

// What was exchanged with the card while one file was read, on one connection.
using FileExchanges = std::vector<Exchange>;

// Puts the card into the first reader once the PC/SC daemon sees that reader empty (until it has
// seen a card leave, it reports that card present, and a connection made then breaks), and waits
// until the daemon sees the card. False, said on stderr, when the daemon did not in time.
bool InsertIntoEmptyReader(VirtualCard& card);

// The file as the client's card layer reads it for the identification flow; empty when nothing
// came.
QByteArray ReadWithCardLayer(EidFileKind kind);

// The exchanges of each of the identification's files, as the card layer read them from the
// card in the reader; nothing when a file came back empty (said on stderr).
std::optional<std::vector<FileExchanges>> RecordIdentificationExchanges(VirtualCard& card);

// The commands of all the files.
std::size_t CommandCount(const std::vector<FileExchanges>& files);

// The card work of a reading without the client: one PC/SC context for all of it, and for each
// file a connection with exclusive access on T=0 that sends the commands the card layer sent,
// with the same room for the answers, and leaves the card in place.
class BareCardReplay
{
public:
    // Establishes the context; Ready tells whether that worked.
    explicit BareCardReplay(std::string reader);
    // Releases the context.
    ~BareCardReplay();
    BareCardReplay(const BareCardReplay&) = delete;
    BareCardReplay& operator=(const BareCardReplay&) = delete;

    bool Ready() const { return m_ready; }

    // False, said on stderr, when no connection was had or the card answered other than it
    // answered the card layer.
    bool Replay(const FileExchanges& exchanges);

private:
    bool Send(SCARDHANDLE card, const Exchange& exchange);

    std::string m_reader;
    SCARDCONTEXT m_context = 0;
    bool m_ready = false;
};
