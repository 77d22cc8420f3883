/*
 * Provides libcurl's functions as a table of pointers, filled at run time instead of linked.
 * Curl() and CurlLoadError() both read the one static object in Library(), so the table and the
 * reason for a failure belong to the same load. Fill resolves the symbols first and initialises
 * libcurl last.
 */
#include "platform/ftp/curl_library.h"

#include "platform/late/late_library.h"

namespace ftp {

namespace {

void Fill(platform::LateLibrary &lib, CurlApi &a)
{
    lib.resolve("curl_global_init", a.global_init);
    lib.resolve("curl_easy_init", a.easy_init);
    lib.resolve("curl_easy_cleanup", a.easy_cleanup);
    lib.resolve("curl_easy_setopt", a.easy_setopt);
    lib.resolve("curl_easy_getinfo", a.easy_getinfo);
    lib.resolve("curl_easy_strerror", a.easy_strerror);
    lib.resolve("curl_slist_append", a.slist_append);
    lib.resolve("curl_slist_free_all", a.slist_free_all);
    lib.resolve("curl_multi_init", a.multi_init);
    lib.resolve("curl_multi_add_handle", a.multi_add_handle);
    lib.resolve("curl_multi_remove_handle", a.multi_remove_handle);
    lib.resolve("curl_multi_cleanup", a.multi_cleanup);
    lib.resolve("curl_multi_perform", a.multi_perform);
    lib.resolve("curl_multi_poll", a.multi_poll);
    lib.resolve("curl_multi_timeout", a.multi_timeout);
    lib.resolve("curl_multi_info_read", a.multi_info_read);
    lib.resolve("curl_multi_strerror", a.multi_strerror);
    lib.resolve("curl_share_init", a.share_init);
    lib.resolve("curl_share_setopt", a.share_setopt);
    lib.resolve("curl_share_cleanup", a.share_cleanup);
    // A pointer may be unset after a failed lookup, so nothing in the table may be called.
    if (!lib.ok())
        return;
    const CURLcode code = a.global_init(CURL_GLOBAL_DEFAULT);
    // Records a failed initialisation as an error of the load, with libcurl's own words for it.
    if (code != CURLE_OK)
        lib.fail(QStringLiteral("Cannot initialise libcurl: ")
                 + QString::fromUtf8(a.easy_strerror(code)));
}

const platform::LateApi<CurlApi> &Library()
{
    // A local static is constructed once, even when several threads arrive together.
    static const platform::LateApi<CurlApi> api(QStringLiteral("curl"), 4, Fill);
    return api;
}

} // namespace

const CurlApi *Curl()
{
    return Library().get();
}

QString CurlLoadError()
{
    return Library().error();
}

} // namespace ftp
