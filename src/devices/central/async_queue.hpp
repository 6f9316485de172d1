// An unbounded queue that one coroutine awaits: the shape of every stream the central layer
// hands out (central events, notifications). Producers push; `close` ends the stream once
// the queued items are taken. Device thread only (it is not locked).
#pragma once

#include "devices/central/asio.hpp"

#include <deque>
#include <memory>
#include <optional>

namespace pelmora::devices::central {

template <class T>
class AsyncQueue : public std::enable_shared_from_this<AsyncQueue<T>> {
  public:
    explicit AsyncQueue(asio::any_io_executor executor)
        : timer_(executor, asio::steady_timer::time_point::max()) {}

    static std::shared_ptr<AsyncQueue> create(asio::any_io_executor executor) {
        return std::make_shared<AsyncQueue>(std::move(executor));
    }

    void push(T item) {
        if (closed_) return;
        items_.push_back(std::move(item));
        timer_.cancel();
    }

    void close() {
        closed_ = true;
        timer_.cancel();
    }

    bool is_closed() const { return closed_; }
    std::size_t size() const { return items_.size(); }

    std::optional<T> try_pop() {
        if (items_.empty()) return std::nullopt;
        T item = std::move(items_.front());
        items_.pop_front();
        return item;
    }

    // The next item, or nothing once the queue is closed and empty.
    Task<std::optional<T>> pop() {
        // Keeps the queue alive while suspended: a producer may drop it meanwhile.
        auto self = this->shared_from_this();
        while (items_.empty() && !closed_) {
            // The timer never expires; a push or close cancels the wait to wake us.
            timer_.expires_at(asio::steady_timer::time_point::max());
            boost::system::error_code ignored;
            co_await timer_.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
        }
        co_return try_pop();
    }

  private:
    asio::steady_timer timer_;
    std::deque<T> items_;
    bool closed_ = false;
};

}  // namespace pelmora::devices::central
