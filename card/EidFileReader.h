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

    // Reads the whole file into the stream. True when a card was present, connected and
    // answered every command (a refusal is an answer); the stream then holds what the card
    // gave, nothing for a file it refuses. False when no card could be reached, or it was
    // lost before the file's end: the stream then holds nothing of the file.
    bool ReadFile(EidFileKind kind, QBuffer& stream);
    // Selects the file on the connection and appends its content to the stream. False when
    // the card was lost meanwhile; the stream then holds nothing of the file.
    bool SelectFile(EidFileKind kind, QBuffer& stream, SCARDHANDLE card);

private:
    bool ReadConnected(EidFileKind kind, const QString& reader, QBuffer& stream, bool& answered);
    bool ReadToEnd(SCARDHANDLE card, QBuffer& stream);

    CardAccess& m_access;
};
