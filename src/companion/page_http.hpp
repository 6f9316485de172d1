// The companion server's answers to plain HTTP requests (no WebSocket upgrade): the page at
// "/", the icon at "/favicon.ico", 404 for any other path and 405 for methods other than GET
// and HEAD. Internal to the companion module; pure, so tests can read the responses.
#pragma once

#include <boost/beast/http.hpp>

namespace pelmora::companion {

using PageRequest = boost::beast::http::request<boost::beast::http::empty_body>;
using PageResponse = boost::beast::http::response<boost::beast::http::span_body<const char>>;

// Every response closes the connection: a phone fetches the page once and then talks over
// the WebSocket.
PageResponse page_response(const PageRequest& request);

// For a request whose header did not fit in the server's limit.
PageResponse header_too_large_response();

}  // namespace pelmora::companion
