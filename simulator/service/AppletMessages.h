#pragma once

#include "RecordedRequest.h"

#include <string>

// The files of an identity data message; the two identity-more files only in its extended
// form.
struct IdentityData
{
    bool extended = false;
    std::string identity{};
    std::string identityMore{};
    std::string identityMoreV2{};
    std::string address{};
    std::string photo{};

    bool operator==(const IdentityData&) const = default;
};

// The parts of an authentication data message, in the order they travel in its body.
struct AuthenticationData
{
    std::string salt{};
    std::string signatureValue{};
    std::string authenticationCertificate{};
    std::string caCertificate{};
    std::string rootCaCertificate{};
    std::string signingCertificate{};
    std::string identity{};
    std::string address{};
    std::string photo{};
    std::string identitySignature{};
    std::string addressSignature{};
    std::string nationalRegistryCertificate{};

    bool operator==(const AuthenticationData&) const = default;
};

// A data message as received, with what is wrong with it; nothing is when problem is empty.
template <typename Parts>
struct ReceivedMessage
{
    Parts parts{};
    std::string problem{};

    bool Accepted() const { return problem.empty(); }
};

// The message type a request announces in X_APPLETPROTOCOL_TYPE; empty when it has none.
std::string MessageType(const RecordedRequest& request);

// Split the body by the sizes the header lines announce. Every size must be there, written
// in decimal without sign or leading zeros, and the sizes must add up to the body's length;
// otherwise the parts stay empty and the problem says why.
ReceivedMessage<IdentityData> SplitIdentityData(const RecordedRequest& request);
ReceivedMessage<AuthenticationData> SplitAuthenticationData(const RecordedRequest& request);
