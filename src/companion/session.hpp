// One companion connection: the WebSocket handshake (with the origin rule), registration,
// hello and the snapshot, then a reader and a writer until the connection ends. Internal to
// the companion module; runs on the server's event loop.
#pragma once

#include "companion/server_core.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>

#include <memory>
#include <string>

namespace pelmora::companion {

// Each connection's handlers run in order on a strand of its own. Its concrete type (rather
// than the type-erased executor) spares every socket operation the erasure's cost.
using SessionExecutor = boost::asio::strand<boost::asio::io_context::executor_type>;
using SessionSocket = boost::asio::basic_stream_socket<boost::asio::ip::tcp, SessionExecutor>;

// `address` is the peer's, already counted in the server's connection limits.
void start_session(SessionSocket socket, std::shared_ptr<ServerCore> core, std::string address);

}  // namespace pelmora::companion
