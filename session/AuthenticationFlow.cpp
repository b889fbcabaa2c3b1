#include "AuthenticationFlow.h"

#include "ClassApplet.h"
#include "ClassSmartCard.h"
#include "CodePage.h"
#include "FlowContext.h"
#include "FlowSteps.h"
#include "FlowWorker.h"

#include <QBuffer>

namespace {

// What an authentication reads besides the identity flow's own streams, and the signature.
struct AuthenticationStreams
{
    AuthenticationStreams()
    {
        for (QBuffer* stream : {&identitySignature, &addressSignature, &authenticationCertificate,
                                &signingCertificate, &caCertificate, &rootCaCertificate,
                                &nationalRegistryCertificate, &signature})
            stream->open(QIODevice::ReadWrite);
    }

    QBuffer identitySignature;
    QBuffer addressSignature;
    QBuffer authenticationCertificate;
    // Never read: the service gets it empty.
    QBuffer signingCertificate;
    QBuffer caCertificate;
    QBuffer rootCaCertificate;
    QBuffer nationalRegistryCertificate;
    QBuffer signature;
};

enum class PinCheck {
    Accepted,
    Refused,
    // No PIN was given, or the reading was stopped meanwhile: the reading then ends without
    // spending a try of the card.
    NotGiven,
};

// Whether the card accepted the card holder's PIN, which is forgotten once put to the card.
PinCheck CheckPin(FlowContext& flow)
{
    FlowWorker& worker = flow.worker;
    worker.AskPin();
    if (worker.Pin().IsEmpty() || worker.StopRequested()) {
        worker.ForgetPin();
        worker.ShowProgress(QStringLiteral("Failed authentication. Press F5 to retry."));
        worker.RequestStop();
        return PinCheck::NotGiven;
    }
    const bool accepted = flow.card.VerifyPin(worker.Pin().Text()).Done();
    worker.ForgetPin();
    return accepted ? PinCheck::Accepted : PinCheck::Refused;
}

void AwaitRemovalIf(FlowContext& flow, bool remove)
{
    if (!remove)
        return;
    flow.worker.SendStatus(PageStatus::WaitRemoveCard);
    flow.worker.WaitCardRemoved(flow.card);
}

enum class FilesRead {
    Complete,
    // Stopped meanwhile, or a file the hello answer asks for came back empty: nothing is sent.
    Incomplete,
    // The card was lost: nothing is read after that, and nothing is sent.
    CardLost,
};

// The files in the order the card is read, each only when its question to the hello answer
// holds, until a stop is requested.
FilesRead ReadRequestedFiles(FlowContext& flow, AuthenticationStreams& streams)
{
    const struct
    {
        bool (ServiceAnswer::*asked)() const;
        EidFileKind kind;
        QBuffer& stream;
    } reads[] = {
        {&ServiceAnswer::IncludeAddress, EidFileKind::AddressFile, flow.address},
        {&ServiceAnswer::IncludePhoto, EidFileKind::PhotoFile, flow.photo},
        {&ServiceAnswer::IncludeIntegrityData, EidFileKind::IdentitySignatureFile,
         streams.identitySignature},
        {&ServiceAnswer::IncludeIntegrityData, EidFileKind::AddressSignatureFile,
         streams.addressSignature},
        {&ServiceAnswer::IsAuthenticationRequest, EidFileKind::CaCertificateFile,
         streams.caCertificate},
        {&ServiceAnswer::IsAuthenticationRequest, EidFileKind::RootCaCertificateFile,
         streams.rootCaCertificate},
        {&ServiceAnswer::IsAuthenticationRequest, EidFileKind::AuthenticationCertificateFile,
         streams.authenticationCertificate},
        {&ServiceAnswer::IncludeIntegrityData, EidFileKind::NationalRegistryCertificateFile,
         streams.nationalRegistryCertificate},
    };
    FilesRead result = FilesRead::Complete;
    for (const auto& read : reads) {
        if (flow.worker.StopRequested())
            return FilesRead::Incomplete;
        if (!(flow.helloAnswer.*read.asked)())
            continue;
        if (!flow.card.ReadFile(read.kind, read.stream).Answered())
            return FilesRead::CardLost;
        if (read.stream.size() == 0)
            result = FilesRead::Incomplete;
    }
    return result;
}

} // namespace

void Authenticate(FlowContext& flow)
{
    FlowWorker& worker = flow.worker;
    TApplet& applet = flow.applet;
    const ServiceAnswer& hello = flow.helloAnswer;
    worker.ShowProgress(QStringLiteral("Mode is Authenticate"));
    switch (CheckPin(flow)) {
    case PinCheck::NotGiven:
        return;
    case PinCheck::Refused:
        worker.SendStatus(PageStatus::ErroneousPin);
        return;
    case PinCheck::Accepted:
        break;
    }

    // A reading stopped while the card checked the PIN signs nothing.
    if (worker.StopRequested())
        return;
    // The data message's connection opens while the card signs and is read.
    applet.ConnectAhead(worker.ServiceAddress());
    AuthenticationStreams streams;
    QByteArray salt;
    if (!flow.card.SignChallenge(hello.body, salt, streams.signature).Done()) {
        AwaitRemovalIf(flow, hello.RemoveCard());
        return;
    }
    switch (ReadRequestedFiles(flow, streams)) {
    case FilesRead::CardLost:
        RejectUnreadableCard(worker);
        return;
    case FilesRead::Incomplete:
        if (!worker.StopRequested())
            AwaitRemovalIf(flow, hello.RemoveCard());
        return;
    case FilesRead::Complete:
        break;
    }

    if (worker.StopRequested())
        return;
    const AuthenticationDataMessage message{
        .identity = flow.identity.data(),
        .address = flow.address.data(),
        .photo = flow.photo.data(),
        .atr = ToAnsi(flow.atr),
        .salt = salt,
        .identitySignature = streams.identitySignature.data(),
        .addressSignature = streams.addressSignature.data(),
        .authenticationCertificate = streams.authenticationCertificate.data(),
        .signatureValue = streams.signature.data(),
        .nationalRegistryCertificate = streams.nationalRegistryCertificate.data(),
        .rootCaCertificate = streams.rootCaCertificate.data(),
        .caCertificate = streams.caCertificate.data(),
        .signingCertificate = streams.signingCertificate.data(),
    };
    if (applet.SendAuthenticationDataMessage(worker.ServiceAddress(), message).IsFinished()) {
        AwaitRemovalIf(flow, hello.RemoveCard());
        CompleteTransaction(flow);
    }
}
