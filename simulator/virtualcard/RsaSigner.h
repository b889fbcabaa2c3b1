#pragma once

#include "Bytes.h"

#include <filesystem>
#include <memory>

struct evp_pkey_st;

// The card's private key operation: PKCS#1 v1.5 signature padding around the bytes given,
// which the caller has already made into a DigestInfo.
class RsaSigner
{
public:
    // Reads a PEM private key; throws std::runtime_error when it cannot.
    static RsaSigner FromPemFile(const std::filesystem::path& file);

    // Throws std::runtime_error when the key refuses the input (too long for the modulus).
    Bytes Sign(const Bytes& digestInfo) const;

private:
    explicit RsaSigner(std::shared_ptr<evp_pkey_st> key)
        : key_(std::move(key))
    {}

    std::shared_ptr<evp_pkey_st> key_;
};
