// One companion connection: the WebSocket handshake (with the origin rule), registration,
// hello and the snapshot, then a reader and a writer until the connection ends. Internal to
// the companion module; runs on the server's event loop.
#pragma once

#include "companion/server_core.hpp"

#include <boost/asio/ip/tcp.hpp>

#include <memory>

namespace pelmora::companion {

void start_session(boost::asio::ip::tcp::socket socket, std::shared_ptr<ServerCore> core);

}  // namespace pelmora::companion
