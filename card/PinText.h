#pragma once

#include "SecretWipe.h"

#include <QString>

// The PIN that the card holder typed, for as long as the worker needs it. The characters are
// overwritten with zeros when it is replaced, cleared or destroyed, so that no copy of our
// own outlives the check. Text shared with another owner cannot be overwritten without
// changing that owner's copy too; it is only let go.
class PinText
{
public:
    PinText() = default;
    ~PinText() { Clear(); }
    PinText(const PinText&) = delete;
    PinText& operator=(const PinText&) = delete;

    // Takes the typed text over; the previous one is wiped first.
    void Set(QString typed);
    void Clear();

    const QString& Text() const { return m_text; }
    bool IsEmpty() const { return m_text.isEmpty(); }

private:
    QString m_text;
};
