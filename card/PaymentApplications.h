#pragma once

#include <QByteArray>
#include <QList>

// The SELECT commands of the payment applications that a payment card may carry, in the
// order in which they are tried.
const QList<QByteArray>& PaymentApplicationSelects();

// READ RECORD of a record of short file 1, by number, asking for le bytes (00: as many as
// there are).
QByteArray ReadRecordCommand(quint8 record, quint8 le);
