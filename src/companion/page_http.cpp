/*
 * Maps a parsed request to a finished response without touching a socket. The method is checked
 * first, then the path without query or fragment picks the page, the icon or a 404. Every answer
 * is built by respond(), which sets the shared headers, the type and the length; its callers add
 * only what is special to one answer, such as the page's policy.
 */
#include "companion/page_http.hpp"

#include "companion/page_data.hpp"

#include <string_view>

namespace pelmora::companion {
namespace {

namespace http = boost::beast::http;

constexpr std::string_view kNotFound = "Not found\n";
constexpr std::string_view kNotAllowed = "Method not allowed\n";
constexpr std::string_view kTooLarge = "Request header too large\n";

// The headers every answer carries: nothing is cached, sniffed, framed or referred onward.
void common_headers(PageResponse& response) {
    response.set(http::field::server, "Torvel");
    response.set(http::field::cache_control, "no-store");
    response.set("X-Content-Type-Options", "nosniff");
    response.set("X-Frame-Options", "DENY");
    response.set("Referrer-Policy", "no-referrer");
    response.set("Cross-Origin-Opener-Policy", "same-origin");
    response.set("Cross-Origin-Resource-Policy", "same-origin");
    response.set("Permissions-Policy", "camera=(), microphone=(), geolocation=(), payment=()");
    response.set(http::field::connection, "close");
    response.keep_alive(false);
}

PageResponse respond(http::status status, unsigned version, std::string_view type,
                     std::string_view body, bool with_body) {
    PageResponse response{status, version};
    common_headers(response);
    response.set(http::field::content_type, boost::beast::string_view(type.data(), type.size()));
    // The body is a span that points at the bytes and does not copy them. The texts passed in are
    // constants or built-in page data, which outlive the response; a temporary string would leave
    // it dangling.
    if (with_body) response.body() = {body.data(), body.size()};
    // A HEAD answer announces the length of the body it leaves out.
    response.content_length(body.size());
    return response;
}

std::string_view path_of(std::string_view target) {
    const auto end = target.find_first_of("?#");
    return end == std::string_view::npos ? target : target.substr(0, end);
}

}  // namespace

PageResponse page_response(const PageRequest& request) {
    // HTTP/1.0 is answered in kind; any other version number gets 1.1.
    const unsigned version = request.version() == 10 ? 10 : 11;
    const auto method = request.method();
    if (method != http::verb::get && method != http::verb::head) {
        // The method goes before the path, so a POST to an unknown path gets 405 and not 404. HTTP
        // requires the Allow header with this status.
        auto response = respond(http::status::method_not_allowed, version,
                                "text/plain; charset=utf-8", kNotAllowed, true);
        response.set(http::field::allow, "GET, HEAD");
        return response;
    }
    const bool with_body = method == http::verb::get;
    const auto target = request.target();
    // A target of "/?a=1" is cut to "/" and still finds the page.
    const auto path = path_of(std::string_view(target.data(), target.size()));
    if (path == "/") {
        auto response =
            respond(http::status::ok, version, "text/html; charset=utf-8", kPageHtml, with_body);
        response.set("Content-Security-Policy",
                     boost::beast::string_view(kPagePolicy.data(), kPagePolicy.size()));
        return response;
    }
    if (path == "/favicon.ico") {
        const std::string_view icon(reinterpret_cast<const char*>(kPageIconPng.data()),
                                    kPageIconPng.size());
        return respond(http::status::ok, version, "image/png", icon, with_body);
    }
    return respond(http::status::not_found, version, "text/plain; charset=utf-8", kNotFound,
                   with_body);
}

PageResponse header_too_large_response() {
    // There is no parsed request to take a version from, so the answer is always 1.1.
    return respond(http::status::request_header_fields_too_large, 11, "text/plain; charset=utf-8",
                   kTooLarge, true);
}

}  // namespace pelmora::companion
