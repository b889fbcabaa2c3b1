#pragma once

#include "DemoService.h"
#include "ServiceTestClient.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The simulator's tests own this address; each service takes a free port on it, so tests
// run side by side.
inline constexpr std::string_view kServiceAddress = "127.0.0.30";

std::filesystem::path PkiDir();
std::string ReadBytes(const std::filesystem::path& file);
ServiceConfig TestConfig();
ServiceTestClient Connect(const DemoService& service);

// A POST of the target: a Host line, the given lines in order, Content-Length last.
std::string PostRequest(const std::vector<std::string>& lines, std::string_view body,
                        std::string_view target = "/applet");
// A hello as the client frames it, identity file as its body.
std::string HelloRequest(std::string_view identity = "identity-file",
                         std::string_view target = "/applet");
// The header lines of an answer that belong to the applet protocol, in order.
std::vector<std::string> ProtocolLines(const RawAnswer& answer);

// A running service on the test address with the test PKI.
class ServiceTest : public ::testing::Test
{
protected:
    void SetUp() override { service.Start(); }
    ServiceTestClient Connect() { return ::Connect(service); }

    DemoService service{TestConfig()};
};
