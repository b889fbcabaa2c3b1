#pragma once

#include "ClassApplet.h"

// An identity-data message of one-letter files, for the tests of whether and where a message
// goes and what its answer says.
inline const IdentityDataMessage ShortIdentityData{PlainIdentity("i"), "a", "p",
                                                   QStringLiteral("3B")};
