#pragma once

#include "Bytes.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct CardModelType;

// The command line of quillarine-virtual-card.
struct ProgramOptions
{
    // The registered model that --model names; none for a scripted card alone.
    const CardModelType* model = nullptr;
    int slot = 0;
    std::filesystem::path dataFolder;
    std::filesystem::path pkiFolder;
    // Empty means the option was not given, which keeps that case apart from any value the user
    // typed.
    std::optional<std::string> pin;
    std::optional<Bytes> atr;
    std::vector<Bytes> aids;
    std::filesystem::path scriptFile;
    std::filesystem::path logFile;
    std::optional<std::chrono::seconds> removeAfter;
    bool help = false;

    // Throws std::invalid_argument with a message for the user.
    static ProgramOptions Parse(int argc, char* argv[]);

    static std::string HelpText();
};
