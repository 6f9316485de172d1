// The server's shared state, its client registry and the per-client outgoing queues: what
// the main thread's calls and the server's tasks meet on. Where both locks are needed the
// state lock is taken first. Internal to the companion module.
#pragma once

#include "companion/command.hpp"
#include "companion/connection_limits.hpp"
#include "companion/server.hpp"

#include <boost/asio/io_context.hpp>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace pelmora::companion {

// A message serialised once and shared by every queue it is appended to.
using SharedText = std::shared_ptr<const std::string>;

// One client's outgoing messages, emptied by its writer. Bounded: a client whose writer has
// taken nothing for about 10 s of ride states, or whose queue holds 40 texts, is cut off
// rather than let its queue grow without end.
class ClientQueue {
  public:
    static constexpr std::size_t kMaxQueued = 40;  // 10 s of ride states at 4 Hz

    // `wake_writer` is called (outside the lock) when a text arrives for an idle writer,
    // `overflow` once when the bound is passed.
    ClientQueue(std::function<void()> wake_writer, std::function<void()> overflow)
        : wake_writer_(std::make_shared<const std::function<void()>>(std::move(wake_writer))),
          overflow_(std::move(overflow)) {}

    // False when the queue is closed (the writer stopped) and the text is dropped. A ride
    // state replaces one still queued, so a client that reads never falls behind on it.
    bool push(SharedText text, bool ride_state = false);
    // The next text for the writer; nothing (and the writer counts as idle) when empty.
    std::optional<SharedText> pop();
    // Stops the writer: what is queued is dropped, later pushes are refused.
    void close();

  private:
    struct Item {
        SharedText text;
        bool ride_state = false;
    };
    std::mutex mutex_;
    std::deque<Item> queue_;
    bool closed_ = false;
    std::size_t ride_states_unread_ = 0;  // pushed since the writer last took a text
    // Until the writer starts (hello and the snapshot are sent first) it counts as busy,
    // so nothing wakes it early.
    bool writer_busy_ = true;
    // Shared, so that a push can call it outside the lock without copying the function.
    std::shared_ptr<const std::function<void()>> wake_writer_;
    std::function<void()> overflow_;
};

struct RegisteredClient {
    std::shared_ptr<ClientQueue> queue;
    std::string address;
    bool paired = false;
    // Ends the connection from any thread (it posts to the connection's own strand).
    std::function<void()> drop;
};

struct ClientRegistry {
    std::mutex mutex;
    std::map<std::uint64_t, RegisteredClient> clients;
};

struct ServerCore {
    explicit ServerCore(CommandSender commands_) : commands(std::move(commands_)) {}

    CompanionServer::Options options;
    CommandSender commands;
    SharedText hello;

    std::mutex state_mutex;
    SharedText ride_state_json;  // null until the first update
    SharedText sync_json;
    SharedText last_coach_json;
    std::uint64_t next_client_id = 1;
    std::shared_ptr<ClientRegistry> registry = std::make_shared<ClientRegistry>();

    std::atomic<std::uint16_t> port{0};

    ConnectionLimits limits;
    LogGate connection_log;
    std::set<std::string> paired_addresses;  // under state_mutex
    std::string link_token;                  // under state_mutex; empty: none pairs by token
    // True when `given` is the current link token (compared in constant time).
    bool link_token_matches(std::string_view given);

    // The event loop, while it runs. The server stops when its last handle is dropped
    // (which the application never does before it exits; tests do).
    std::mutex loop_mutex;
    boost::asio::io_context* loop = nullptr;
    bool stop_requested = false;
    void stop();

    // Appends the text to every paired client's queue.
    void broadcast(const SharedText& text, bool ride_state = false);
    void send_to(std::uint64_t id, const SharedText& text);
    // Gives the client its id and puts it in the registry, paired when its address is, or
    // when `paired` says so (the link token). Nothing when it would wait for an answer while
    // as many other addresses wait already as the rider is asked about at once.
    std::optional<std::uint64_t> register_client(RegisteredClient client);
    // Whether the rider allowed this address.
    bool address_paired(const std::string& address);
    void unregister_client(std::uint64_t id);
    bool is_paired(std::uint64_t id);
    // Pairs the address's clients and remembers it; each newly paired client gets the
    // snapshot.
    void pair(const std::string& address);
    // Ends the address's clients: the waiting ones only, or all and forgets the address.
    void drop_clients(const std::string& address, bool waiting_only);
    // The latest snapshot, null when there is none.
    SharedText sync_snapshot();
    // Appends the latest snapshot to this client's own queue, behind what is queued already.
    void queue_sync_for(ClientQueue& queue);
};

// Runs the server on the calling thread until the process ends (or returns at once when its
// port cannot be bound).
void run_server(std::shared_ptr<ServerCore> core);

}  // namespace pelmora::companion
