#pragma once

#include "DemoService.h"

#include <span>
#include <string>
#include <string_view>

struct ServiceOptions
{
    ServiceConfig config{};
    bool cardControls = false;
    bool help = false;
};

// Reads the command line of quillarine-demo-service (the arguments after the program name);
// throws std::invalid_argument naming the offending option.
ServiceOptions ParseServiceOptions(std::span<const std::string_view> arguments);
// The --help text: every option with its argument and default.
std::string ServiceOptionsHelp();
