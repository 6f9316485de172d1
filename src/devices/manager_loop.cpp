/*
 * Opens the first Bluetooth adapter and runs the manager's loop on it until the central's event
 * stream ends. Commands, central events and lost-control reports meet in one inbox, which the loop
 * empties one item at a time. Commands themselves stay in their own queue; the inbox gets only a
 * marker that wakes the loop to drain it.
 */
#include "devices/running_manager.hpp"

#include <mutex>

namespace pelmora::devices {

namespace {

// Lets a command sent on another thread wake the loop. The sender calls `notify`; once the
// loop is gone, `disarm` makes later sends leave the io_context alone.
template <class Inbox, class Marker>
class CommandWaker {
  public:
    CommandWaker(asio::any_io_executor executor, std::weak_ptr<Inbox> inbox)
        : executor_(std::move(executor)), inbox_(std::move(inbox)) {}

    void notify() {
        std::lock_guard lock(mutex_);
        if (!executor_) return;
        // Posting moves the push onto the loop's executor, so the sending thread never touches the
        // inbox. The weak pointer lets a marker that arrives too late do nothing.
        asio::post(*executor_, [inbox = inbox_] {
            if (auto queue = inbox.lock()) queue->push(Marker{});
        });
    }

    // Shares the mutex with `notify`, so once this returns no sender can still be about to post.
    void disarm() {
        std::lock_guard lock(mutex_);
        executor_.reset();
    }

  private:
    std::mutex mutex_;
    std::optional<asio::any_io_executor> executor_;
    std::weak_ptr<Inbox> inbox_;
};

template <class Inbox, class Ended>
Task<void> forward_central_events(central::Stream<central::CentralEvent> events,
                                  std::weak_ptr<Inbox> weak_inbox) {
    // Holds the inbox only for each push, so waiting for the next event does not keep it alive
    // after the loop has gone.
    while (auto event = co_await events->pop()) {
        auto inbox = weak_inbox.lock();
        if (!inbox) co_return;
        inbox->push(std::move(*event));
    }
    // Queued behind the events already forwarded, so the loop handles those before it stops.
    if (auto inbox = weak_inbox.lock()) inbox->push(Ended{});
}

}  // namespace

Task<void> RunningManager::main_loop(central::Stream<central::CentralEvent> central_events) {
    auto executor = co_await asio::this_coro::executor;
    executor_ = executor;
    auto inbox = Inbox::create(executor);
    inbox_ = inbox;
    auto waker = std::make_shared<CommandWaker<Inbox, CommandsArrived>>(executor, inbox);
    manager_.cmd_rx_.set_waker([waker] { waker->notify(); });
    asio::co_spawn(
        executor,
        forward_central_events<Inbox, CentralEventsEnded>(std::move(central_events), inbox),
        asio::detached);

    for (;;) {
        // The first pass also takes commands that were sent before the waker was set.
        co_await run_pending_commands();
        auto item = co_await inbox->pop();
        if (!item) break;
        // Commands go before any central event still queued, so a busy scan cannot hold back
        // an ERG target.
        co_await run_pending_commands();
        if (std::holds_alternative<CentralEventsEnded>(*item)) break;
        if (auto* lost = std::get_if<ControlLost>(&*item)) {
            // Run as its own task because it may wait out the regain pause, which would hold up
            // every command and event.
            asio::co_spawn(executor, regain_control(std::move(lost->id)), asio::detached);
            continue;
        }
        const auto* event = std::get_if<central::CentralEvent>(&*item);
        // A command marker has nothing more to do: two commands may leave two markers, yet one
        // drain can take both and the second marker then finds an empty queue.
        if (!event) continue;
        switch (event->type) {
            case central::CentralEvent::Type::DeviceDiscovered:
                co_await handle_discovery(event->id);
                break;
            case central::CentralEvent::Type::DeviceDisconnected:
                handle_disconnection(event->id);
                break;
            default:
                break;
        }
    }
    // Attempts and reconnect loops still under way find this and let go.
    ended_ = true;
    // Disarmed first, since a sender may already be inside the callback that the next line
    // removes.
    waker->disarm();
    manager_.cmd_rx_.set_waker({});
}

Task<void> RunningManager::run_pending_commands() {
    while (auto command = manager_.cmd_rx_.try_recv()) co_await handle_command(std::move(*command));
}

Task<void> BleManager::run(BleManager manager, std::shared_ptr<central::Central> central) {
    auto adapters = co_await central->adapters();
    if (!adapters) {
        manager.event_tx_.send(event::AdapterUnavailable{adapters.error()});
        co_return;
    }
    if (adapters->empty()) {
        manager.event_tx_.send(event::AdapterUnavailable{"No Bluetooth adapter found"});
        co_return;
    }
    central::AdapterPtr adapter = adapters->front();
    // Sent before the event stream is opened, so a receiver can still get AdapterUnavailable after
    // it.
    manager.event_tx_.send(event::AdapterReady{});

    auto events = co_await adapter->events();
    if (!events) {
        manager.event_tx_.send(event::AdapterUnavailable{events.error()});
        co_return;
    }
    auto session = std::make_shared<RunningManager>(manager, adapter);
    co_await session->main_loop(*events);
}

BleManager::BleManager(CommandReceiver commands, EventSender events, core::MonotonicNow now)
    : BleManager(std::move(commands), std::move(events), polled_manager_clock(std::move(now))) {}

}  // namespace pelmora::devices
