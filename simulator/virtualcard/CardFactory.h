#pragma once

#include "CardModel.h"
#include "ProgramOptions.h"

#include <memory>

// The card model that the command line asks for, with its content loaded. Throws
// std::runtime_error or std::invalid_argument with a message for the user.
std::unique_ptr<CardModel> MakeCard(const ProgramOptions& options);
