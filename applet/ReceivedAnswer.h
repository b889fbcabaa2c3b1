#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>

#include <utility>

// What the fallback client received for one request: every header block of the transfer, each
// ended by an empty line (those of interim answers and of followed redirections ahead of the
// final answer's), then the final answer's body. headerBlocks is how many blocks libcurl
// reported. headers becomes the lines of the last block as name=value lines (NameValueLine);
// the answer body is what follows it, its empty line included, with CR LF line ends, trimmed.
QByteArray SplitReceived(const QByteArray& received, int headerBlocks, QByteArrayList& headers);

// The header block that the primary client reads an answer by, rebuilt from what Qt parsed of
// it: the status line with its reason phrase, a line for each header, and the empty line.
// Qt joins the values of a header received more than once into one value, separated by ", "
// (Set-Cookie values by a line break), at the place of the last of them. Only the line break
// can be told from the value itself: a ", " may as well be part of one value, as in a date,
// and the service sends each of its headers once, so other values stay whole.
QByteArray RebuiltHeaderBlock(int statusCode, const QByteArray& reason,
                              const QList<std::pair<QByteArray, QByteArray>>& headers);
