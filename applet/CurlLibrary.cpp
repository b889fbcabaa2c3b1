/*
 * Binds libcurl at run time and hands out its functions through one table. The library handle is
 * the sign that the table is usable: LoadCurl keeps it only once each entry point has resolved,
 * and Curl tests it before giving the table out. LoadCurl must therefore come before the first
 * use, and a pointer got from Curl must not be called through after UnloadCurl.
 */
#include "CurlLibrary.h"

#include "ClassDebug.h"
#include "ExecutablePaths.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

namespace {

// Written only by LoadCurl and UnloadCurl, which run on the main thread while no worker
// exists; the workers only read it.
void* library = nullptr;
CurlEntryPoints entryPoints;
QString caBundlePath;

template <typename Function>
bool Resolve(Function& function, const char* name)
{
    // The cast takes its type from the table's field, so the compiler cannot notice a name that
    // belongs to another function: field and name must be kept in step.
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

bool ResolveAll()
{
    CurlEntryPoints& e = entryPoints;
    return Resolve(e.easy_init, "curl_easy_init") && Resolve(e.easy_setopt, "curl_easy_setopt") &&
           Resolve(e.easy_perform, "curl_easy_perform") &&
           Resolve(e.easy_getinfo, "curl_easy_getinfo") &&
           Resolve(e.easy_cleanup, "curl_easy_cleanup") &&
           Resolve(e.slist_append, "curl_slist_append") &&
           Resolve(e.slist_free_all, "curl_slist_free_all") &&
           Resolve(e.global_init, "curl_global_init") &&
           Resolve(e.global_cleanup, "curl_global_cleanup") &&
           Resolve(e.version_info, "curl_version_info");
}

} // namespace

void LoadCurl(const char* libraryName)
{
    if (library)
        return;
    library = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (library && !ResolveAll()) {
        dlclose(library);
        library = nullptr;
    }
    if (!library) {
        DebugLog(QStringLiteral("LoadCurl => Unable to load Curl Library"));
        return;
    }
    entryPoints.global_init(CURL_GLOBAL_ALL);
    const curl_version_info_data* version = entryPoints.version_info(CURLVERSION_THIRD);
    if (version && (version->features & CURL_VERSION_SSL))
        caBundlePath = FindCaBundle();
}

void UnloadCurl()
{
    if (!library)
        return;
    // The cleanup has to run while the library is still mapped; after dlclose the table's pointers
    // lead nowhere, and the cleared handle keeps Curl from handing them out.
    entryPoints.global_cleanup();
    dlclose(library);
    library = nullptr;
    caBundlePath.clear();
}

const CurlEntryPoints* Curl()
{
    return library ? &entryPoints : nullptr;
}

QString CurlCaBundlePath()
{
    return caBundlePath;
}

QString FindCaBundle()
{
    // Never the current folder or the PATH: whoever can write there would choose whom the
    // client trusts with card data.
    const QFileInfo file(QDir(ExecutablePaths::ExecutableFolder()),
                         QStringLiteral("curl-ca-bundle.crt"));
    return file.isFile() ? file.absoluteFilePath() : QString();
}
