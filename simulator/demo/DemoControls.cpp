/*
 * Sets three per-target hello answers and mounts one handler on the service at construction, then
 * turns each request under the prefix into a card change or a look at the current state. Card
 * changes go to the reader owned here, while readings come from the files the service last
 * accepted. The two are independent, so taking the card out does not clear the reading.
 */
#include "DemoControls.h"

#include "CardReading.h"

#include <array>
#include <stdexcept>

namespace {

constexpr std::string_view CardPath = "/demo/card";
constexpr std::string_view ReadingPath = "/demo/reading";
constexpr std::string_view PhotoPath = "/demo/reading/photo";
constexpr std::string_view ShownPath = "/demo/shown/";

// What changes with every reading is never kept by the browser.
HttpAnswer Fresh(std::string contentType, std::string body, unsigned status = 200)
{
    return {.status = status,
            .headers = {{"Content-Type", std::move(contentType)}, {"Cache-Control", "no-store"}},
            .body = std::move(body)};
}

HttpAnswer Json(std::string body, unsigned status = 200)
{
    return Fresh("application/json", std::move(body), status);
}

HttpAnswer CardState(DemoReader::Card card)
{
    return Json("{\"card\":\"" + std::string(CardName(card)) + "\"}");
}

HttpAnswer Plain(unsigned status, std::string text)
{
    return Fresh("text/plain; charset=utf-8", std::move(text) + "\n", status);
}

// The result is a view into target, so the string behind it must stay alive while the path is
// used. With neither character present, the whole target is kept; "/demo/card?x=1" becomes
// "/demo/card".
std::string_view PathOf(std::string_view target)
{
    return target.substr(0, target.find_first_of("?#"));
}

} // namespace

DemoControls::DemoControls(DemoService& service, std::filesystem::path pkiDir)
    : service_(service)
    , reader_(std::move(pkiDir))
{
    const AppletFlags holderFiles{
        .includeAddress = true, .includeIdentity = true, .includePhoto = true};
    service_.SetHelloAnswer("/applet/identify",
                            {.type = std::string(kIdentificationRequest), .flags = holderFiles});
    service_.SetHelloAnswer("/applet/authenticate",
                            {.type = std::string(kAuthenticationRequest), .flags = holderFiles});
    // With no flags set, no include lines go out and the counterpart demands no holder file for
    // this target.
    service_.SetHelloAnswer("/applet/pay", {.type = std::string(kIdentificationRequest)});
    // The handler captures this, so this object must outlive every request the service passes to
    // it.
    service_.Mount(std::string(Prefix),
                   [this](const RecordedRequest& request) { return Answer(request); });
}

HttpAnswer DemoControls::Answer(const RecordedRequest& request)
{
    const std::string method = request.Method();
    const std::string target = request.Target();
    const std::string_view path = PathOf(target);
    // The slash test keeps "/demo/cards" from counting as a card command. "/demo/card/identity"
    // passes on "identity"; "/demo/card/" passes on an empty name, which matches no card and ends
    // in 404.
    if (method == "POST" && path.starts_with(CardPath) && path.size() > CardPath.size() &&
        path[CardPath.size()] == '/')
        return PutCard(path.substr(CardPath.size() + 1));
    if (method != "GET")
        return Plain(405, "Not allowed");
    if (path == CardPath)
        return CardState(reader_.Current());
    if (path == ReadingPath)
        return Reading();
    if (path == PhotoPath)
        return Photo();
    if (path.starts_with(ShownPath))
        return {.status = 204, .headers = {{"Cache-Control", "no-store"}}};
    return Plain(404, "Not found");
}

HttpAnswer DemoControls::PutCard(std::string_view name)
{
    constexpr std::array cards{DemoReader::Card::None, DemoReader::Card::Identity,
                               DemoReader::Card::Payment};
    for (const DemoReader::Card card : cards) {
        // Comparing with CardName keeps the names accepted here the same as those CardState
        // reports.
        if (name != CardName(card))
            continue;
        try {
            reader_.Put(card);
        } catch (const std::exception& error) {
            return Plain(500, error.what());
        }
        return CardState(card);
    }
    return Plain(404, "No such card");
}

HttpAnswer DemoControls::Reading() const
{
    const std::optional<HolderFiles> files = service_.LastAcceptedFiles();
    if (!files)
        return Json("{\"card\":\"none\"}", 404);
    return Json(ToJson(DecodeCardReading(*files)));
}

HttpAnswer DemoControls::Photo() const
{
    const std::optional<HolderFiles> files = service_.LastAcceptedFiles();
    // The photo can be empty in an accepted reading, because it is required only when the hello
    // asked for it.
    if (!files || files->photo.empty())
        return Plain(404, "No photo");
    return Fresh("image/jpeg", files->photo);
}
