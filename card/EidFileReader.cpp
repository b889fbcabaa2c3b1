#include "EidFileReader.h"

#include "CardAnswer.h"
#include "CardTable.h"
#include "SystemMessage.h"

#include <QBuffer>

#include <exception>

namespace {

// A READ BINARY of up to 255 bytes with room to spare.
constexpr DWORD FileReceiveLength = 301;

// The offset advances by 255 whatever came back: only a file's last read is shorter.
constexpr int ReadStep = 255;
// READ BINARY carries the offset in P1-P2 with the top bit clear; a set bit would name a
// short file instead.
constexpr int LastOffset = 0x7FFF;

QByteArray ReadBinaryCommand(int offset, quint8 le)
{
    QByteArray command = QByteArray::fromHex("00B0000000");
    command[2] = static_cast<char>(offset >> 8);
    command[3] = static_cast<char>(offset & 0xFF);
    command[4] = static_cast<char>(le);
    return command;
}

} // namespace

CardResult EidFileReader::ReadFile(EidFileKind kind, QBuffer& stream)
{
    CardResult read;
    const CardResult reached = m_access.WithPresentCard(
        QStringLiteral("ReadFile-1"), CardAccess::PresenceLook::WithSecondLook,
        [&](const QString& reader) { return ReadConnected(kind, reader, stream, read); });
    return reached.Done() ? read : reached;
}

// Done once connected, whatever the selection and the reads gave, which go into read, so
// that a card lost meanwhile is not looked for a second time: a card back in the reader by
// then may be another one.
CardResult EidFileReader::ReadConnected(EidFileKind kind, const QString& reader, QBuffer& stream,
                                        CardResult& read)
{
    const CardResult connected = m_access.WithConnection(reader, [&](SCARDHANDLE card) {
        read = SelectFile(kind, stream, card);
        return CardResult{};
    });
    if (!connected.Done())
        m_access.Log().Trace(QStringLiteral("Fatal: Unable to connect to Card"));
    return connected;
}

CardResult EidFileReader::SelectFile(EidFileKind kind, QBuffer& stream, SCARDHANDLE card)
{
    const std::optional<EidFileSelection> selection = SelectionOf(kind);
    if (!selection)
        return {};
    CardLog& log = m_access.Log();
    const qint64 start = stream.pos();
    // What an exception leaves.
    CardResult read{CardOutcome::Failed};
    try {
        CardAnswer answer;
        if (!selection->application.isEmpty())
            answer = Transmit(m_access.Pcsc(), card, selection->application, FileReceiveLength);
        if (selection->application.isEmpty() || answer.Succeeded())
            answer = Transmit(m_access.Pcsc(), card, selection->file, FileReceiveLength);
        if (!answer.Succeeded()) {
            log.TraceError(QStringLiteral("eIDSelectFile-1"), answer.result);
            log.Trace(QStringLiteral("Fatal: Unable to read card: ") + ResultCode(answer.result) +
                      QStringLiteral(" - ") + HexCode(answer.Sw1()) + QStringLiteral(" ") +
                      HexCode(answer.Sw2()) + QStringLiteral(" size=") +
                      QString::number(answer.response.size()));
            return answer.Failure();
        }
        read = ReadToEnd(card, stream);
        if (read.Done())
            return read;
    } catch (const std::exception&) {
        log.Trace(QStringLiteral("Fatal: Exception reading card"));
    }
    // The service gets a file whole or not at all.
    log.Trace(QStringLiteral("Fatal: File not read to its end, ") +
              QString::number(stream.pos() - start) + QStringLiteral(" bytes dropped"));
    stream.buffer().truncate(start);
    stream.seek(start);
    return read;
}

// READ BINARY in steps of 255 bytes until the card refuses, which is how the end of the
// file shows. A read that overlaps the end is answered 6C xx and repeated once with Le xx;
// that Le stays for the reads that follow. Done unless the card was lost before the file's
// end.
CardResult EidFileReader::ReadToEnd(SCARDHANDLE card, QBuffer& stream)
{
    quint8 le = 0xFF;
    bool lengthCorrected = false;
    for (int offset = 0; offset <= LastOffset;) {
        const CardAnswer answer =
            Transmit(m_access.Pcsc(), card, ReadBinaryCommand(offset, le), FileReceiveLength);
        if (!answer.Complete()) {
            m_access.Log().TraceFailedExchange(QStringLiteral("eIDSelectFile-2"), answer.result,
                                               answer.response.size());
            return answer.Failure();
        }
        if (answer.Sw1Is(StatusWord::WrongLength)) {
            // A card that asks for another length again would never let the loop go on.
            if (lengthCorrected)
                return {};
            le = answer.Sw2();
            lengthCorrected = true;
            continue;
        }
        if (!answer.Sw1Is(StatusWord::CompletedSw1))
            return {};
        stream.write(answer.Data());
        if (answer.Sw2() != StatusWord::CompletedSw2)
            return {};
        offset += ReadStep;
        lengthCorrected = false;
    }
    return {};
}
