#pragma once

// The technician's look at the readers, without a reading; each gives the exit status.

// Prints each reader's name, one a line; failure when none is listed, with the reason on
// standard error.
int ListReaders();

// Waits for a card in the reader a reading would use, then prints "atr TEXT" and "flow NAME"
// (the card table's flow, or "none"). Time-out once timeoutSeconds (0: no limit) have passed.
int WaitForCard(int timeoutSeconds);
