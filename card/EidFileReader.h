#pragma once

#include "CardAccess.h"
#include "EidFileKind.h"

class QBuffer;

// Reads the transparent files of the identity cards whole, through the card access.
class EidFileReader
{
public:
    explicit EidFileReader(CardAccess& access)
        : m_access(access)
    {}

    // Reads the whole file into the stream. True when a card was present and connected;
    // the stream then holds what could be read.
    bool ReadFile(EidFileKind kind, QBuffer& stream);
    // Selects the file on the connection and appends its content to the stream.
    void SelectFile(EidFileKind kind, QBuffer& stream, SCARDHANDLE card);

private:
    bool ReadConnected(EidFileKind kind, const QString& reader, QBuffer& stream);
    void ReadToEnd(SCARDHANDLE card, QBuffer& stream);

    CardAccess& m_access;
};
