#pragma once

#include "HttpAnswer.h"

#include <filesystem>
#include <string_view>

// Static files for the browser, from one folder: a target names a file below it ("/" and
// folder targets name their index.html); nothing outside the folder is ever served.
class PageFolder
{
public:
    explicit PageFolder(std::filesystem::path folder);

    // The file with its content type, or 404 when there is no such file (or no folder).
    HttpAnswer Serve(std::string_view target) const;

private:
    std::filesystem::path folder_;
};
