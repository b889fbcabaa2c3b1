#pragma once

#include "Apdu.h"

// READ BINARY over one transparent file, with the length rules the identity cards follow:
// a read that overlaps the end is refused with the number of bytes left (6C xx), a read
// from the end or beyond with 6B 00.
class ElementaryFile
{
public:
    // The content is not copied: it must outlive this object.
    explicit ElementaryFile(const Bytes& content)
        : content_(content)
    {}

    Bytes ReadBinary(const CommandApdu& command) const;

private:
    const Bytes& content_;
};
