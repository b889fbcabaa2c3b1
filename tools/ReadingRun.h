#pragma once

struct ReadOptions;

// One reading through the session controller and its worker, shown on the console, as the
// page bridge starts it. Gives the exit status: success once the transaction page was opened
// and the worker ended, failure when it ended without one, time-out once the time ran out
// (the reading is then cancelled and its worker waited for). Runs the UI thread's events
// meanwhile.
int RunReading(const ReadOptions& options);
