#pragma once

#include <QString>

#include <curl/curl.h>

// libcurl, loaded at run time: the fallback HTTP client exists exactly when the library
// loads. The program loads it once at start, on the main thread before any worker runs, and
// unloads it at its end.

// The entry points the fallback client calls.
struct CurlEntryPoints
{
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_perform) easy_perform;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
    decltype(&curl_global_init) global_init;
    decltype(&curl_global_cleanup) global_cleanup;
    decltype(&curl_version_info) version_info;
};

inline constexpr char CurlLibraryName[] = "libcurl.so.4";

// Loads the library, resolves its entry points, initialises it and, when it speaks TLS, looks
// for the CA bundle (FindCaBundle). Does nothing when a library is loaded already. A library
// that cannot be loaded, or lacks an entry point, leaves the fallback unavailable and logs
// "LoadCurl => Unable to load Curl Library". Tests name another library to have none.
void LoadCurl(const char* libraryName = CurlLibraryName);

// Cleans the library up and unloads it.
void UnloadCurl();

// The loaded library's entry points; null when none is loaded.
const CurlEntryPoints* Curl();

// The CA bundle found when the library was loaded; empty when none was.
QString CurlCaBundlePath();

// The full path of the "curl-ca-bundle.crt" in the executable's folder; empty when there is
// none.
QString FindCaBundle();
