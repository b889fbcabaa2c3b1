/*
 * Holds what the service tests share: the configuration for a service, a client connected to it,
 * and the raw request text they send. The service is configured with port 0, so Connect has to ask
 * the started service for its real port. The PKI folder comes from the environment and serves both
 * sides.
 */
#include "ServiceFixture.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

std::filesystem::path PkiDir()
{
    const char* folder = std::getenv("QUILLARINE_PKI_DIR");
    if (!folder)
        throw std::runtime_error("QUILLARINE_PKI_DIR is not set");
    return folder;
}

std::string ReadBytes(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        throw std::runtime_error("cannot read " + file.string());
    // Stream buffer iterators skip no whitespace, so the bytes come back unchanged; an empty file
    // gives an empty string.
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

ServiceConfig TestConfig()
{
    return {.address = std::string(kServiceAddress), .port = 0, .pkiDir = PkiDir()};
}

ServiceTestClient Connect(const DemoService& service)
{
    // A non-empty CA path is what makes the client use TLS.
    return ServiceTestClient(std::string(kServiceAddress), service.Port(),
                             PkiDir() / "server-ca.pem");
}

std::string PostRequest(const std::vector<std::string>& lines, std::string_view body,
                        std::string_view target)
{
    std::string request = "POST " + std::string(target) +
                          " HTTP/1.1\r\nHost: " + std::string(kServiceAddress) + "\r\n";
    for (const std::string& line : lines)
        request += line + "\r\n";
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    return request + std::string(body);
}

std::string HelloRequest(std::string_view identity, std::string_view target)
{
    return PostRequest({"X_APPLETPROTOCOL_TYPE: HelloMessage", "X_APPLETPROTOCOL_VERSION: 1",
                        "X_APPLETPROTOCOL_IDENTITYFILESIZE: " + std::to_string(identity.size()),
                        "X_APPLETPROTOCOL_CARDATR: 3B9813400AA503010101AD1311"},
                       identity, target);
}

std::vector<std::string> ProtocolLines(const RawAnswer& answer)
{
    std::vector<std::string> protocol;
    for (const std::string& line : answer.lines) {
        // Names are compared in lower case on a copy, and the line is returned as it was spelt.
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values other than EOF.
        std::string lower = line;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower.starts_with("x-appletprotocol-"))
            protocol.push_back(line);
    }
    return protocol;
}
