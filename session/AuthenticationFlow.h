#pragma once

struct FlowContext;

// The authentication mode of the identity card's flow, once the service asked for it with
// its hello answer, the challenge: the card holder's PIN, checked by the card, the card's
// signature over the challenge, then the files asked for and the certificates, sent in one
// message. A finished exchange opens the transaction page and ends the reading; so does a
// cancelled PIN prompt, without a page. Otherwise the worker waits for the next card.
void Authenticate(FlowContext& flow);
