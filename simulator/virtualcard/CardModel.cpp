/*
 * Builds the reply of a card that leaves without answering: empty response, no delay.
 */
#include "CardModel.h"

CardReply CardReply::Pulled()
{
    CardReply reply;
    reply.pulled = true;
    return reply;
}
