/*
 * Splits a raw request head into lines and answers lookups on the result. ParseRequestHead keeps
 * each header line unchanged beside its name and trimmed value, so lookups use the parts while
 * Head rebuilds the text from the whole lines. Method and target are not stored but cut from the
 * request line on each call.
 */
#include "RecordedRequest.h"

#include <algorithm>
#include <cctype>

namespace {

bool SameLetters(std::string_view a, std::string_view b)
{
    // Compared as unsigned char because std::tolower is undefined for negative values, which bytes
    // above ASCII can have as plain char.
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::string_view TrimBlanks(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

RecordedHeader HeaderFromLine(std::string_view line)
{
    const std::size_t colon = line.find(':');
    // A line without a colon is kept, with the whole line as its name and an empty value.
    if (colon == std::string_view::npos)
        return {std::string(line), {}, std::string(line)};
    return {std::string(line.substr(0, colon)), std::string(TrimBlanks(line.substr(colon + 1))),
            std::string(line)};
}

// The request line's fields are separated by single blanks.
std::string_view RequestLineField(std::string_view line, int index)
{
    // For "GET /a HTTP/1.1" and index 1, "GET " is dropped and the rest is cut at the next blank,
    // giving "/a". A field that is not there comes back empty.
    for (; index > 0; --index) {
        const std::size_t blank = line.find(' ');
        if (blank == std::string_view::npos)
            return {};
        line.remove_prefix(blank + 1);
    }
    return line.substr(0, line.find(' '));
}

} // namespace

std::string RecordedRequest::Method() const
{
    return std::string(RequestLineField(requestLine, 0));
}

std::string RecordedRequest::Target() const
{
    return std::string(RequestLineField(requestLine, 1));
}

std::optional<std::string> RecordedRequest::Header(std::string_view name) const
{
    const auto found = std::ranges::find_if(
        headers, [name](const RecordedHeader& header) { return SameLetters(header.name, name); });
    if (found == headers.end())
        return std::nullopt;
    return found->value;
}

std::string RecordedRequest::Head() const
{
    // Line ends are written as CR LF even where the request used a lone LF.
    std::string head = requestLine + "\r\n";
    for (const RecordedHeader& header : headers)
        head += header.line + "\r\n";
    return head + "\r\n";
}

RecordedRequest ParseRequestHead(std::string_view head)
{
    RecordedRequest request;
    bool first = true;
    while (!head.empty()) {
        const std::size_t end = head.find('\n');
        std::string_view line = head.substr(0, end);
        // A last line without LF is taken whole, which empties head and ends the loop.
        head.remove_prefix(end == std::string_view::npos ? head.size() : end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.empty())
            break;
        if (first)
            request.requestLine = line;
        else
            request.headers.push_back(HeaderFromLine(line));
        first = false;
    }
    return request;
}
