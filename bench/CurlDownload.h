#pragma once
// The download benchmarks' reference: libcurl in this process, set up as
// curl's command line sets it up (a receive buffer of 100 KiB, no proxy).
// Each download uses a new handle and so a new connection: it connects,
// logs on and makes its TLS handshake anew, as each of our downloads does.
// Running in this process, it is timed by the same clocks as our side, and
// neither side pays for starting a program.

#include <curl/curl.h>

#include <string>

#include "bench/SameOutput.h"

struct CurlDownloadOptions {
    std::string caFile;       // authorities for https (none: not https)
    std::string userPassword; // "user:password" for sftp
};

// Downloads url to its end; the bytes are added to hash when one is given.
// The count of bytes received, or -1 when the transfer failed.
inline long long CurlDownload(const std::string& url, const CurlDownloadOptions& options, COutputHash* hash) {
    struct Sink {
        COutputHash* hash;
        long long total;
    } sink{hash, 0};
    auto write = +[](char* data, size_t size, size_t count, void* user) -> size_t {
        Sink* into = static_cast<Sink*>(user);
        if (into->hash) into->hash->Add(data, size * count);
        into->total += (long long)(size * count);
        return size * count;
    };
    CURL* curl = curl_easy_init();
    if (!curl) return -1;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 100L * 1024L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    if (!options.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, options.caFile.c_str());
    if (!options.userPassword.empty()) curl_easy_setopt(curl, CURLOPT_USERPWD, options.userPassword.c_str());
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return result == CURLE_OK ? sink.total : -1;
}
