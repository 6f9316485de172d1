// One plain HTTP GET on loopback, as a browser sends it, from a chosen address of 127/8: for
// the servers that only loopback reaches (Strava's redirect listener).
#pragma once

#include <string>

namespace pelmora::testing {

struct PlainReply {
    int status = 0;  // 0: the connection closed (or never opened) without an answer
    std::string body;
};

PlainReply plain_http_get(int port, const std::string& target, const char* from = "127.0.0.1");

}  // namespace pelmora::testing
