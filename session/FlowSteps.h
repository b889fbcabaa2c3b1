#pragma once

#include "EidFileKind.h"

#include <QString>

#include <functional>
#include <optional>

struct FlowContext;

// The steps that the card flows share.

// The answer types the service asks with.
inline const QString IdentificationRequest = QStringLiteral("IdentificationRequestMessage");
inline const QString AuthenticationRequest = QStringLiteral("AuthenticationRequestMessage");

inline const QString FailedNegotiation =
    QStringLiteral("Failed negociating with Quillarine Server");

// The opening of the identity flows, once the identity file is read: ends the worker when a
// stop was requested meanwhile, rejects a card whose identity file gave nothing, and
// otherwise greets the service with the file and keeps its answer. Gives the flow's result
// when the flow ends here, nothing when the service's answer is in.
std::optional<bool> GreetService(FlowContext& flow);

// An answer the flow cannot take: shows the progress text, writes the type and every answer
// header to the log, and gives false, which ends the worker. The page is not told.
bool RefuseAnswer(FlowContext& flow, const QString& progress);

// The files that an identification reads when the service asks for them.
struct IdentificationFiles
{
    EidFileKind address;
    EidFileKind photo;
};

// The identification mode: reads what the hello answer asks for, waits for the card to be
// taken out first when the answer asks for that, and sends the data with send, only when
// every file asked for came and no stop was requested. A finished exchange opens the
// transaction page and ends the reading.
void Identify(FlowContext& flow, const IdentificationFiles& files,
              const std::function<bool()>& send);

// After the service finished the exchange: the transaction page, and the worker stops.
void CompleteTransaction(FlowContext& flow);
