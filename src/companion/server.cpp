// The main thread's side of the server: storing and broadcasting ready-made texts, and
// starting the server thread.
#include "companion/server.hpp"

#include "companion/host_name.hpp"
#include "companion/server_core.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>
#include <utility>

namespace pelmora::companion {

bool ClientQueue::push(SharedText text) {
    std::function<void()> overflow;
    std::shared_ptr<const std::function<void()>> wake;
    bool accepted = false;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        if (queue_.size() >= kMaxQueued) {
            closed_ = true;
            queue_.clear();
            overflow = std::exchange(overflow_, nullptr);
        } else {
            queue_.push_back(std::move(text));
            accepted = true;
            if (!writer_busy_) {
                writer_busy_ = true;
                wake = wake_writer_;
            }
        }
    }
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
    SharedText text = std::move(queue_.front());
    queue_.pop_front();
    return text;
}

void ClientQueue::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    queue_.clear();
    wake_writer_ = nullptr;
    overflow_ = nullptr;
}

void ServerCore::broadcast(const SharedText& text) {
    std::shared_ptr<ClientRegistry> reg;
    {
        std::lock_guard lock(state_mutex);
        reg = registry;
    }
    std::lock_guard lock(reg->mutex);
    for (auto& [id, queue] : reg->clients) queue->push(text);
}

std::uint64_t ServerCore::register_client(std::shared_ptr<ClientQueue> queue) {
    std::lock_guard state(state_mutex);
    const std::uint64_t id = next_client_id++;
    std::lock_guard lock(registry->mutex);
    registry->clients.emplace(id, std::move(queue));
    return id;
}

void ServerCore::unregister_client(std::uint64_t id) {
    std::lock_guard lock(registry->mutex);
    registry->clients.erase(id);
}

SharedText ServerCore::sync_snapshot() {
    std::lock_guard lock(state_mutex);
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
    if (!text) return nullptr;
    return std::make_shared<const std::string>(std::move(*text));
}

}  // namespace

std::shared_ptr<CompanionServer> CompanionServer::spawn(CommandSender commands, Options options) {
    auto core = std::make_shared<ServerCore>(std::move(commands));
    core->options = std::move(options);
    if (core->options.host_name.empty()) core->options.host_name = companion_host_name();
    core->hello = serialise({server::Hello{.host_name = core->options.host_name}});
    try {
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
    std::lock_guard lock(core_->state_mutex);
    core_->ride_state_json = std::move(text);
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
    core_->broadcast(text);
}

void CompanionServer::broadcast(std::string text) {
    core_->broadcast(std::make_shared<const std::string>(std::move(text)));
}

CompanionServer::~CompanionServer() {
    core_->stop();
}

void ServerCore::stop() {
    std::lock_guard lock(loop_mutex);
    stop_requested = true;
    if (loop) loop->stop();
}

std::uint16_t CompanionServer::listening_port() const {
    return core_->port.load();
}

std::size_t CompanionServer::client_count() const {
    std::lock_guard lock(core_->registry->mutex);
    return core_->registry->clients.size();
}

}  // namespace pelmora::companion
