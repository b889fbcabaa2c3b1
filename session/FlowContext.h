#pragma once

#include <QString>

class FlowWorker;
class QBuffer;
class TApplet;
class TSmartCard;
struct ServiceAnswer;

// What a card flow works on: its worker, the cycle's card, applet and byte streams, and the
// card's ATR text.
struct FlowContext
{
    FlowWorker& worker;
    TSmartCard& card;
    TApplet& applet;
    const QString atr;
    QBuffer& identity;
    QBuffer& address;
    QBuffer& photo;
    // The service's answer to the hello, which the flows ask about; it outlives the card.
    ServiceAnswer& helloAnswer;
};

// How a card flow, and with it the worker's cycle, ends: the worker starts over and waits for
// the next card, or it ends.
enum class CycleResult {
    NextCycle,
    EndWorker,
};
