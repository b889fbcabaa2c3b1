#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The wipes of PIN buffers that the card layer and its owners showed while the record was
// kept, each with the bytes the buffer held right after its wipe. One record at a time.
class WipeRecord
{
public:
    WipeRecord();
    ~WipeRecord();
    WipeRecord(const WipeRecord&) = delete;
    WipeRecord& operator=(const WipeRecord&) = delete;

    struct Wipe
    {
        QString buffer;
        const void* address = nullptr;
        QByteArray bytes;

        bool Zeroed() const { return !bytes.isEmpty() && bytes.count('\0') == bytes.size(); }
    };

    QList<Wipe> Wipes() const;
    QList<Wipe> Wipes(const QString& buffer) const;
};
