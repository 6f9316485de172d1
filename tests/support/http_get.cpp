/*
 * Sends one GET over a raw IPv4 socket and splits the reply into status and body. It reads until
 * the server closes the connection, so a server that keeps it open would block the caller.
 */
#include "support/http_get.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace pelmora::testing {

PlainReply plain_http_get(int port, const std::string& target, const char* from) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(s);
        return {};
    }
    const std::string request = "GET " + target +
                                " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nUser-Agent: Mozilla/5.0\r\nAccept: text/html\r\n\r\n";
    (void)::send(s, request.data(), request.size(), MSG_NOSIGNAL);
    std::string all;
    char buffer[1024];
    ssize_t n = 0;
    while ((n = ::recv(s, buffer, sizeof buffer, 0)) > 0) {
        all.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(s);
    PlainReply reply;
    // In "HTTP/1.1 302 Found" the three characters from index 9 are the status, 302. A reply that
    // starts differently leaves it 0.
    if (all.rfind("HTTP/1.1 ", 0) == 0) reply.status = std::stoi(all.substr(9, 3));
    // The body is kept as received; chunked framing would remain in it.
    if (const auto body = all.find("\r\n\r\n"); body != std::string::npos) {
        reply.body = all.substr(body + 4);
    }
    return reply;
}

}  // namespace pelmora::testing
