// A plain TCP connection to the companion server on 127.0.0.1 from a chosen loopback address:
// for the tests that hold sockets idle, send half a request, or fetch the page by hand.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

namespace pelmora::testing {

class RawSocket {
  public:
    RawSocket(std::uint16_t port, const char* from) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &local.sin_addr);
        (void)::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0;
    }
    ~RawSocket() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

    bool connected() const { return connected_; }
    bool send(const std::string& bytes) const {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }
    // Whether the server closed the connection within `within` (what it sent is read and
    // dropped).
    bool closed_by_server(std::chrono::milliseconds within) const {
        std::string ignored;
        return read_until_closed(within, ignored);
    }
    // What the server sent until it closed the connection; false when it did not close
    // within `within`.
    bool read_until_closed(std::chrono::milliseconds within, std::string& got) const {
        const auto until = std::chrono::steady_clock::now() + within;
        char buf[4096];
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{fd_, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (::poll(&p, 1, static_cast<int>(std::max<long>(left.count(), 1))) <= 0) continue;
            const auto n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) return true;
            got.append(buf, static_cast<std::size_t>(n));
        }
        return false;
    }

  private:
    int fd_;
    bool connected_ = false;
};

}  // namespace pelmora::testing
