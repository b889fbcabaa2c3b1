/*
 * Maps request targets to files and reads them from disk for each request, so an edited page shows
 * without a restart. Serve has RelativePath reduce the target to a path below the folder, looks
 * that up and takes the content type from the file's extension. Refused targets and missing files
 * both end in the same 404.
 */
#include "PageFolder.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kContentTypes{{
    {".html", "text/html; charset=utf-8"},
    {".htm", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".txt", "text/plain; charset=utf-8"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".svg", "image/svg+xml"},
}};

// The match is case-sensitive: "a.PNG" goes out as application/octet-stream.
std::string ContentType(const std::filesystem::path& file)
{
    const std::string extension = file.extension().string();
    const auto known = std::ranges::find(kContentTypes, std::string_view(extension),
                                         &std::pair<std::string_view, std::string_view>::first);
    return std::string(known == kContentTypes.end() ? "application/octet-stream" : known->second);
}

// The path the target names below the folder, without query or fragment; none when it
// climbs out of the folder.
std::optional<std::filesystem::path> RelativePath(std::string_view target)
{
    target = target.substr(0, target.find_first_of("?#"));
    if (!target.starts_with('/'))
        return std::nullopt;
    // Normalizing first leaves any ".." that climbs out at the front, where one look finds it:
    // "a/../../x" becomes "../x" and is refused, "a/../b.css" becomes "b.css". Percent escapes are
    // not decoded.
    std::filesystem::path relative = std::filesystem::path(target.substr(1)).lexically_normal();
    if (relative.has_root_path() || (!relative.empty() && *relative.begin() == ".."))
        return std::nullopt;
    if (relative.empty() || !relative.has_filename())
        relative /= "index.html";
    return relative;
}

HttpAnswer NotFound()
{
    return {.status = 404,
            .headers = {{"Content-Type", "text/plain; charset=utf-8"}},
            .body = "Not found\n"};
}

} // namespace

PageFolder::PageFolder(std::filesystem::path folder)
    : folder_(std::move(folder))
{}

HttpAnswer PageFolder::Serve(std::string_view target) const
{
    const std::optional<std::filesystem::path> relative = RelativePath(target);
    if (folder_.empty() || !relative)
        return NotFound();
    std::filesystem::path file = folder_ / *relative;
    // RelativePath completes only "/" and "/docs/"; that "/docs" is a folder shows only on disk.
    if (std::filesystem::is_directory(file))
        file /= "index.html";
    std::ifstream stream(file, std::ios::binary);
    // On some platforms a folder can be opened as a stream, so the file type is checked as well.
    if (!stream || !std::filesystem::is_regular_file(file))
        return NotFound();
    std::string content{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    return {.headers = {{"Content-Type", ContentType(file)}}, .body = std::move(content)};
}
