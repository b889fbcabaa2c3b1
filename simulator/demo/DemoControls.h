#pragma once

#include "DemoReader.h"
#include "DemoService.h"

#include <filesystem>

// The demo's own side of the service, under "/demo/", for the start page and the transaction
// page: the card the visitor puts into the first reader (POST /demo/card/identity, payment or
// none; GET /demo/card), what the service made of the last card it accepted (GET
// /demo/reading, and its photo at /demo/reading/photo), and the pages' word that they are
// shown (GET /demo/shown/NAME, which only the request record keeps). It also gives the start
// page's three readings their applets: /applet/identify asks for the identity, the address
// and the photo, /applet/authenticate for the PIN's signature as well, and /applet/pay for a
// payment card's records alone.
class DemoControls
{
public:
    static constexpr std::string_view Prefix = "/demo/";

    // Mounts itself on the service, which must not have started yet.
    DemoControls(DemoService& service, std::filesystem::path pkiDir);

    HttpAnswer Answer(const RecordedRequest& request);

private:
    HttpAnswer PutCard(std::string_view name);
    HttpAnswer Reading() const;
    HttpAnswer Photo() const;

    DemoService& service_;
    DemoReader reader_;
};
