#pragma once

#include "CardAccess.h"
#include "CardProfiles.h"

class QBuffer;

// Reads the transparent files of the identity cards whole, through the card access.
class EidFileReader
{
public:
    explicit EidFileReader(CardAccess& access)
        : m_access(access)
    {}

    // Reads the whole file into the stream. Done when a card was present, connected and
    // gave the file to its end; Refused when it refused the file's selection, and the stream
    // then holds nothing for it. Otherwise no card could be reached, or it was lost before
    // the file's end: the stream then holds nothing of the file either.
    CardResult ReadFile(EidFileKind kind, QBuffer& stream);
    // Selects the file on the connection and appends its content to the stream, as ReadFile
    // tells.
    CardResult SelectFile(EidFileKind kind, QBuffer& stream, SCARDHANDLE card);

private:
    CardResult ReadConnected(EidFileKind kind, const QString& reader, QBuffer& stream,
                             CardResult& read);
    CardResult ReadToEnd(SCARDHANDLE card, QBuffer& stream);

    CardAccess& m_access;
};
