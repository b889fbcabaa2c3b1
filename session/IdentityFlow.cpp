#include "IdentityFlow.h"

#include "AuthenticationFlow.h"
#include "ClassApplet.h"
#include "ClassSmartCard.h"
#include "FlowSteps.h"
#include "FlowWorker.h"

#include <QBuffer>

#include <algorithm>
#include <list>
#include <vector>

namespace {

// The family's identity files, each with the stream it is read into: the first into the
// cycle's identity stream, the others into streams of the flow's own.
class IdentityFiles
{
public:
    IdentityFiles(const CardFamily& family, QBuffer& identity)
    {
        for (const CardFile& file : family.files) {
            if (file.use != FileUse::Identity)
                continue;
            QBuffer* stream = &identity;
            if (!m_files.empty()) {
                stream = &m_further.emplace_back();
                stream->open(QIODevice::ReadWrite);
            }
            m_files.push_back({&file, stream});
        }
    }

    // The files after the first are sent as they came, empty ones too, but not from a card
    // lost while they were read; no file is read after such a loss. False after a loss.
    bool Read(TSmartCard& card)
    {
        return std::ranges::all_of(m_files, [&card](const FileStream& read) {
            return card.ReadFile(read.file->kind, *read.stream).Answered();
        });
    }

    QList<IdentityPart> Parts() const
    {
        QList<IdentityPart> parts;
        for (const FileStream& read : m_files) {
            const std::string_view line = read.file->messagePart;
            parts.append({QByteArray(line.data(), static_cast<qsizetype>(line.size())),
                          read.stream->data()});
        }
        return parts;
    }

private:
    struct FileStream
    {
        const CardFile* file;
        QBuffer* stream;
    };

    std::vector<FileStream> m_files;
    // A list, so that a stream stays where it is while others are added.
    std::list<QBuffer> m_further;
};

EidFileKind KindOf(const CardFamily& family, FileUse use)
{
    const auto file = std::ranges::find(family.files, use, &CardFile::use);
    Q_ASSERT(file != family.files.end());
    return file->kind;
}

} // namespace

CycleResult RunIdentityFlow(FlowContext& flow, const CardFamily& family)
{
    IdentityFiles identityFiles(family, flow.identity);
    const bool cardRead = identityFiles.Read(flow.card);
    if (const Greeting greeting = GreetService(flow, cardRead); greeting != Greeting::Answered)
        return UnansweredGreetingEnd(greeting);
    if (family.flow == CardFlow::Eid && flow.helloAnswer.IsAuthenticationRequest()) {
        Authenticate(flow);
        return CycleResult::NextCycle;
    }
    if (flow.helloAnswer.GetMessageType() != IdentificationRequest)
        return RefuseAnswer(flow, FailedNegotiation);

    const IdentificationFiles files{KindOf(family, FileUse::Address),
                                    KindOf(family, FileUse::Photo)};
    Identify(flow, files, [&] {
        return flow.applet
            .SendIdentityDataMessage(flow.worker.ServiceAddress(),
                                     {.identityParts = identityFiles.Parts(),
                                      .address = flow.address.data(),
                                      .photo = flow.photo.data(),
                                      .atr = flow.atr})
            .IsFinished();
    });
    return CycleResult::NextCycle;
}
