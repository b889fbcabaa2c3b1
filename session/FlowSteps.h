#pragma once

#include "CardProfiles.h"
#include "FlowContext.h"

#include <QString>

#include <functional>

// The steps that the card flows share.

// The answer type the service asks for the holder's files with; an authentication request is
// the answer's own question (ServiceAnswer::IsAuthenticationRequest).
inline const QString IdentificationRequest = QStringLiteral("IdentificationRequestMessage");

inline const QString FailedNegotiation =
    QStringLiteral("Failed negociating with Quillarine Server");

// How the opening of an identity flow went.
enum class Greeting {
    // The service's answer is in, and the flow goes on with it.
    Answered,
    // The card was lost, or its identity file gave nothing: the page is told, and the worker
    // waits for the next card.
    CardUnreadable,
    // A stop was requested while the file was read: the worker ends.
    Stopped,
};

// A card whose files could not be read: the page is told, and after a pause the worker waits
// for the next card.
void RejectUnreadableCard(FlowWorker& worker);

// The opening of the identity flows, once the identity files are read (cardRead false when
// the card was lost meanwhile): ends the worker when a stop was requested meanwhile, rejects
// a card that was lost or whose identity file gave nothing, and otherwise greets the service
// with the file and keeps its answer.
Greeting GreetService(FlowContext& flow, bool cardRead);

// How the flow ends when its greeting did not bring an answer.
CycleResult UnansweredGreetingEnd(Greeting greeting);

// An answer the flow cannot take: shows the progress text, writes the type and every answer
// header to the log, and ends the worker. The page is not told.
CycleResult RefuseAnswer(FlowContext& flow, const QString& progress);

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
