// What a web client's transfer needs beside its handle: owners for libcurl's form and header
// lists, an answer body held to a size limit, and a query value escaped for a URL. Any thread.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <memory>
#include <string>

namespace pelmora::https {

struct MimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Mime = std::unique_ptr<curl_mime, MimeDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// An answer's body, no longer than `limit`: a server cannot make the program hold more.
struct BoundedBody {
    std::string text;
    std::size_t limit = 0;
    bool too_large = false;
};
// The CURLOPT_WRITEFUNCTION for a BoundedBody (CURLOPT_WRITEDATA); stops the transfer at the
// limit.
std::size_t collect_bounded(char* data, std::size_t size, std::size_t count, void* body);

// RFC 3986 percent-encoding of everything but the unreserved characters.
std::string url_escape(const std::string& text);

}  // namespace pelmora::https
