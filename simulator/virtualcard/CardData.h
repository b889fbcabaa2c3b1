#pragma once

#include "Bytes.h"

#include <filesystem>

// The files that card contents are made from.
namespace CardData {

// The whole file; throws std::runtime_error naming the file when it cannot be read.
Bytes ReadFile(const std::filesystem::path& file);

// The folder of the sample content that comes with the simulator.
std::filesystem::path SampleFolder();

} // namespace CardData
