#pragma once

#include "AppletMessages.h"

#include <string>
#include <string_view>

// Checks the card's signature in an authentication data message: RSA PKCS#1 v1.5 by the key
// of the authentication certificate that came with it (DER), over the SHA-1 DigestInfo, with
// the algorithm identifier written without parameters as the card is given it, of the salt,
// the declaration text and the challenge the service issued. Empty when the signature holds,
// otherwise what is wrong.
std::string CheckAuthenticationSignature(const AuthenticationData& data,
                                         std::string_view challenge);
