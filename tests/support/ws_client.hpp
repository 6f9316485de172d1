// A WebSocket client on loopback for the companion tests: connects, sends and receives text
// frames with time limits, and runs on the calling thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace pelmora::testing {

class WsClient {
  public:
    // Connects to 127.0.0.1:port and does the handshake with these extra request headers.
    // Nothing (and the reason in `error`) when the connection or the handshake fails.
    static std::unique_ptr<WsClient> connect(std::uint16_t port,
                                             const std::map<std::string, std::string>& headers = {},
                                             std::string* error = nullptr);
    // The same from another loopback address or with another request target (the pairing
    // token's query).
    struct From {
        std::string address = "127.0.0.1";
        std::string target = "/";
    };
    static std::unique_ptr<WsClient> connect_from(std::uint16_t port, const From& from,
                                                  std::string* error = nullptr);
    ~WsClient();

    // The next text frame, or nothing when none came within `timeout` or the connection
    // ended.
    std::optional<std::string> receive(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Texts received within `span`, in order.
    std::deque<std::string> receive_for(std::chrono::milliseconds span);
    bool send(const std::string& text);
    bool send_binary(const std::string& bytes);
    // Sends a close frame and waits for the server's.
    void close();
    // Whether the server ended the connection.
    bool ended() const;

    struct Impl;

  private:
    static std::unique_ptr<WsClient> connect_with(std::uint16_t port, const From& from,
                                                  const std::map<std::string, std::string>& headers,
                                                  std::string* error);
    explicit WsClient(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// A TCP port on 127.0.0.1 that was free a moment ago.
std::uint16_t free_loopback_port();

}  // namespace pelmora::testing
