#pragma once

#include <QByteArray>
#include <QByteArrayList>

// What the fallback client received for one request: every header block of the transfer, each
// ended by an empty line (those of interim answers and of followed redirections ahead of the
// final answer's), then the final answer's body. headerBlocks is how many blocks libcurl
// reported. headers becomes the lines of the last block as name=value lines (NameValueLine);
// the answer body is what follows it, its empty line included, with CR LF line ends, trimmed.
QByteArray SplitReceived(const QByteArray& received, int headerBlocks, QByteArrayList& headers);
