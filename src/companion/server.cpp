// The main thread's side of the server: storing and broadcasting ready-made texts, and
// starting the server thread.
#include "companion/server.hpp"

#include "companion/host_name.hpp"
#include "companion/server_core.hpp"

#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <set>
#include <thread>
#include <utility>

namespace pelmora::companion {

// Keeps what the server thread and outside callers share: the latest ready-made texts, the set of
// paired addresses, and the registry of clients with one bounded queue each. Texts are serialised
// once, stored under the state lock and pushed as shared pointers into the queues of paired
// clients. A push wakes an idle writer, which then pops until its queue is empty. Pairing calls
// change the address set and the registry together, taking the state lock before the registry
// lock. Spawning fills in the core before its thread starts, and destroying the handle asks the
// event loop to stop.
bool ClientQueue::push(SharedText text, bool ride_state) {
    std::function<void()> overflow;
    std::shared_ptr<const std::function<void()>> wake;
    bool accepted = false;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        // A writer that has taken nothing for 10 s of ride states has a client that does
        // not read.
        const bool stalled = ride_state && ++ride_states_unread_ > kMaxQueued;
        // Replacing in place needs no wake-up: a queued item means the writer is already busy,
        // since only a pop that finds nothing marks it idle.
        if (ride_state && !stalled) {
            for (auto& item : queue_) {
                if (item.ride_state) {
                    item.text = std::move(text);
                    return true;
                }
            }
        }
        // With a bound of 40, the 41st ride state since the last pop closes the queue, even though
        // replacement left just one of them in it.
        if (stalled || queue_.size() >= kMaxQueued) {
            closed_ = true;
            queue_.clear();
            overflow = std::exchange(overflow_, nullptr);
        } else {
            queue_.push_back({std::move(text), ride_state});
            accepted = true;
            if (!writer_busy_) {
                writer_busy_ = true;
                wake = wake_writer_;
            }
        }
    }
    // Both callbacks run after the queue's lock is released, so one that comes back to this queue
    // does not deadlock.
    if (overflow) overflow();
    if (wake && *wake) (*wake)();
    return accepted;
}

std::optional<SharedText> ClientQueue::pop() {
    std::lock_guard lock(mutex_);
    if (closed_ || queue_.empty()) {
        writer_busy_ = false;
        return std::nullopt;
    }
    SharedText text = std::move(queue_.front().text);
    queue_.pop_front();
    // Taking any text, not just a ride state, proves that the writer is moving and restarts the
    // count.
    ride_states_unread_ = 0;
    return text;
}

void ClientQueue::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    queue_.clear();
    wake_writer_ = nullptr;
    overflow_ = nullptr;
}

void ServerCore::broadcast(const SharedText& text, bool ride_state) {
    std::shared_ptr<ClientRegistry> reg;
    {
        std::lock_guard lock(state_mutex);
        reg = registry;
    }
    // Held while pushing, so no client is unregistered in mid-loop. Queue callbacks therefore run
    // under this lock and must not take it themselves; the session's only post or defer work.
    std::lock_guard lock(reg->mutex);
    for (auto& [id, client] : reg->clients) {
        if (client.paired) client.queue->push(text, ride_state);
    }
}

void ServerCore::send_to(std::uint64_t id, const SharedText& text) {
    std::lock_guard lock(registry->mutex);
    const auto it = registry->clients.find(id);
    if (it != registry->clients.end() && it->second.paired) it->second.queue->push(text);
}

std::optional<std::uint64_t> ServerCore::register_client(RegisteredClient client) {
    // Held until the client is in the registry. Otherwise a pairing between the address check and
    // the insertion would miss this client and leave it waiting.
    std::lock_guard state(state_mutex);
    client.paired =
        client.paired || !options.pairing.required || paired_addresses.contains(client.address);
    std::lock_guard lock(registry->mutex);
    if (!client.paired) {
        std::set<std::string> waiting;
        for (const auto& [id, other] : registry->clients) {
            if (!other.paired) waiting.insert(other.address);
        }
        // Addresses are counted, not connections: with a limit of 3 and A, B and C waiting,
        // another connection from B gets in while D is refused.
        if (!waiting.contains(client.address) &&
            waiting.size() >= options.pairing.waiting_addresses) {
            return std::nullopt;
        }
    }
    // Ids only grow and are not reused, so a late reply cannot reach a newer client, and the map's
    // order is the order of registration.
    const std::uint64_t id = next_client_id++;
    registry->clients.emplace(id, std::move(client));
    return id;
}

bool ServerCore::address_paired(const std::string& address) {
    std::lock_guard state(state_mutex);
    return paired_addresses.contains(address);
}

bool ServerCore::is_paired(std::uint64_t id) {
    std::lock_guard lock(registry->mutex);
    const auto it = registry->clients.find(id);
    return it != registry->clients.end() && it->second.paired;
}

void ServerCore::pair(const std::string& address) {
    limits.paired(address);
    std::lock_guard state(state_mutex);
    paired_addresses.insert(address);
    std::lock_guard lock(registry->mutex);
    for (auto& [id, client] : registry->clients) {
        // Clients already paired are skipped, so allowing an address twice does not queue the
        // snapshot again.
        if (client.address != address || client.paired) continue;
        client.paired = true;
        if (sync_json) client.queue->push(sync_json);
    }
}

void ServerCore::drop_clients(const std::string& address, bool waiting_only) {
    std::vector<std::function<void()>> drops;
    {
        std::lock_guard state(state_mutex);
        if (!waiting_only) paired_addresses.erase(address);
        std::lock_guard lock(registry->mutex);
        for (auto& [id, client] : registry->clients) {
            if (client.address != address || (waiting_only && client.paired)) continue;
            // The entry stays until its session unregisters itself; clearing the flag stops
            // broadcasts to it at once.
            client.paired = false;
            if (client.drop) drops.push_back(client.drop);
        }
    }
    // Run on copies with both locks released, so a drop function may use the registry.
    for (auto& drop : drops) drop();
}

void ServerCore::unregister_client(std::uint64_t id) {
    std::lock_guard lock(registry->mutex);
    // Erasing an id that is already gone does nothing, so repeated calls are harmless.
    registry->clients.erase(id);
}

bool ServerCore::link_token_matches(std::string_view given) {
    std::lock_guard lock(state_mutex);
    // An unset token matches nothing, not even a request that carries none. Equal lengths also
    // keep the indexing below in range.
    if (link_token.empty() || given.size() != link_token.size()) return false;
    // No early exit at the first difference, so the time taken tells nothing.
    unsigned char diff = 0;
    // Differences accumulate: 'a' against 'b' gives 0x61 ^ 0x62 = 0x03, and later equal characters
    // cannot clear those bits.
    for (std::size_t i = 0; i < link_token.size(); ++i)
        diff |= static_cast<unsigned char>(given[i] ^ link_token[i]);
    return diff == 0;
}

void CompanionServer::set_link_token(std::string token) {
    std::lock_guard lock(core_->state_mutex);
    core_->link_token = std::move(token);
}

SharedText ServerCore::sync_snapshot() {
    std::lock_guard lock(state_mutex);
    // The text is immutable and shared, so the caller can go on sending it after an update
    // replaces the stored pointer.
    return sync_json;
}

void ServerCore::queue_sync_for(ClientQueue& queue) {
    std::lock_guard state(state_mutex);
    if (!sync_json) return;
    std::lock_guard lock(registry->mutex);
    queue.push(sync_json);
}

namespace {

SharedText serialise(const ServerMessage& message) {
    auto text = message.to_json();
    // Callers that store the result return on null, which keeps the previous text in place.
    if (!text) return nullptr;
    return std::make_shared<const std::string>(std::move(*text));
}

}  // namespace

std::shared_ptr<CompanionServer> CompanionServer::spawn(CommandSender commands, Options options) {
    auto core = std::make_shared<ServerCore>(std::move(commands));
    // The options, caps, addresses and hello are set without locks because no other thread has the
    // core yet; this must stay ahead of the thread's start.
    core->options = std::move(options);
    const auto& limits = core->options.limits;
    core->limits.set_caps({limits.connections, limits.per_address, limits.upgrading_per_address,
                           limits.waiting_per_address});
    core->link_token = core->options.pairing.token;
    core->paired_addresses.insert(core->options.pairing.addresses.begin(),
                                  core->options.pairing.addresses.end());
    if (core->options.host_name.empty()) core->options.host_name = companion_host_name();
    core->hello = serialise({server::Hello{.host_name = core->options.host_name}});
    try {
        // The thread holds its own reference to the core, so the core outlives the handle if the
        // loop is still winding down.
        std::thread thread([core] {
            // Thread names are limited to 15 bytes here: the name is cut to fit.
            pthread_setname_np(pthread_self(),
                               std::string("pelmora-companion").substr(0, 15).c_str());
            run_server(core);
        });
        thread.detach();
    } catch (const std::exception&) {
        std::fputs("spawn companion server thread\n", stderr);
        std::abort();
    }
    return std::make_shared<CompanionServer>(core);
}

void CompanionServer::update_ride_state(const ServerMessage& ride_state) {
    auto text = serialise(ride_state);
    if (!text) return;
    // Serialising is done before locking, so the broadcast loop waits for no more than a pointer
    // swap. States that arrive between two ticks overwrite each other.
    std::lock_guard lock(core_->state_mutex);
    core_->ride_state_json = std::move(text);
}

void CompanionServer::send_to(std::uint64_t client, std::string text) {
    core_->send_to(client, std::make_shared<const std::string>(std::move(text)));
}

void CompanionServer::pair(const std::string& address) {
    core_->pair(address);
}

void CompanionServer::deny(const std::string& address) {
    core_->drop_clients(address, true);
}

void CompanionServer::forget(const std::string& address) {
    core_->drop_clients(address, false);
}

std::vector<std::string> CompanionServer::pairing_requests() const {
    std::vector<std::string> out;
    std::lock_guard lock(core_->registry->mutex);
    for (const auto& [id, client] : core_->registry->clients) {
        // The linear search removes duplicates while keeping registration order, which a sorted
        // set of addresses would lose.
        if (!client.paired && std::find(out.begin(), out.end(), client.address) == out.end())
            out.push_back(client.address);
    }
    return out;
}

void CompanionServer::update_sync(const ServerMessage& sync) {
    auto text = serialise(sync);
    if (!text) return;
    std::lock_guard lock(core_->state_mutex);
    core_->sync_json = std::move(text);
}

void CompanionServer::push_coach_cue(const ServerMessage& coach_cue) {
    auto text = serialise(coach_cue);
    if (!text) return;
    {
        std::lock_guard lock(core_->state_mutex);
        core_->last_coach_json = text;
    }
    // Called after the block above has released the state lock, because broadcasting takes that
    // non-recursive mutex itself.
    core_->broadcast(text);
}

void CompanionServer::broadcast(std::string text) {
    core_->broadcast(std::make_shared<const std::string>(std::move(text)));
}

CompanionServer::~CompanionServer() {
    // Only requests the stop; it does not wait for the detached thread to finish.
    core_->stop();
}

void ServerCore::stop() {
    std::lock_guard lock(loop_mutex);
    // Covers a stop before the loop is published: the server thread checks this flag under the
    // same lock and returns instead of running. Once the loop has ended its pointer is null again,
    // so it is not used after its lifetime.
    stop_requested = true;
    if (loop) loop->stop();
}

std::uint16_t CompanionServer::listening_port() const {
    return core_->port.load();
}

std::size_t CompanionServer::client_count() const {
    std::lock_guard lock(core_->registry->mutex);
    // Includes clients still waiting to be paired.
    return core_->registry->clients.size();
}

}  // namespace pelmora::companion
