/*
 * Keeps a table of live connections by ticket and decides which may enter and which must close for
 * them. A connection comes in through admit, changes stage through upgraded, answered or paired,
 * and leaves through release or an eviction. Closing functions are gathered under the lock and
 * handed to the caller to run afterwards, so one that calls release does not lock the same mutex
 * twice. LogGate is separate and limits log lines per key.
 */
#include "companion/connection_limits.hpp"

#include <iterator>

namespace pelmora::companion {

// Lowering the caps closes nothing by itself; they are applied at the next admit or upgraded.
void ConnectionLimits::set_caps(Caps caps) {
    std::lock_guard lock(mutex_);
    caps_ = caps;
}

ConnectionLimits::Admission ConnectionLimits::admit(const std::string& address, bool address_paired,
                                                    Close close) {
    std::lock_guard lock(mutex_);
    Admission out;
    if (!address_paired) {
        // With the default caps, an address with 2 upgrading and 2 waiting loses its older
        // upgrading one, counts 3 and gets in; one with 4 answered has nothing to replace and is
        // refused. After caps were lowered, a refusal can still carry closings, so they must be
        // run even without a ticket.
        if (count(address, Stage::Upgrading) >= caps_.upgrading_per_address) {
            if (auto oldest = oldest_of(address, Stage::Upgrading)) evict(*oldest, out.evicted);
        }
        if (count(address, std::nullopt) >= caps_.per_address) return out;
    }
    if (entries_.size() >= caps_.connections) {
        const auto victim = stranger_to_close();
        if (!victim) return out;
        evict(*victim, out.evicted);
    }
    // Tickets only rise, so the map's order is also the order of age, and starting at 1 leaves 0
    // free to mean "no exception" in oldest_of.
    const Ticket ticket = next_++;
    entries_.emplace(ticket, Entry{address, Stage::Upgrading, std::move(close)});
    out.ticket = ticket;
    return out;
}

std::vector<ConnectionLimits::Close> ConnectionLimits::upgraded(Ticket ticket, bool paired) {
    std::lock_guard lock(mutex_);
    std::vector<Close> closes;
    const auto it = entries_.find(ticket);
    // The connection may have been evicted while it was upgrading; its ticket is then unknown and
    // nothing changes.
    if (it == entries_.end()) return closes;
    it->second.stage = paired ? Stage::Paired : Stage::Waiting;
    // This connection is already counted, hence `>`: with a cap of 2, the third waiting client
    // closes the oldest. Its own ticket is excepted so that it never closes itself.
    if (!paired && count(it->second.address, Stage::Waiting) > caps_.unpaired_per_address) {
        if (auto oldest = oldest_of(it->second.address, Stage::Waiting, ticket))
            evict(*oldest, closes);
    }
    return closes;
}

void ConnectionLimits::answered(Ticket ticket) {
    std::lock_guard lock(mutex_);
    if (const auto it = entries_.find(ticket); it != entries_.end())
        it->second.stage = Stage::Answered;
}

void ConnectionLimits::paired(const std::string& address) {
    std::lock_guard lock(mutex_);
    for (auto& [ticket, entry] : entries_) {
        // Connections still upgrading are left alone, as their own call to upgraded sets their
        // stage.
        if (entry.address == address && entry.stage == Stage::Waiting) entry.stage = Stage::Paired;
    }
}

void ConnectionLimits::release(Ticket ticket) {
    std::lock_guard lock(mutex_);
    entries_.erase(ticket);
}

std::size_t ConnectionLimits::connections() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

void ConnectionLimits::evict(std::map<Ticket, Entry>::iterator it, std::vector<Close>& closes) {
    if (it->second.close) closes.push_back(std::move(it->second.close));
    entries_.erase(it);
}

std::optional<std::map<ConnectionLimits::Ticket, ConnectionLimits::Entry>::iterator>
ConnectionLimits::stranger_to_close() {
    // Closing from the address that holds the most leaves a lone newcomer (a phone in the
    // middle of its upgrade) for last.
    std::map<std::string, std::pair<std::size_t, std::map<Ticket, Entry>::iterator>> held;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->second.stage == Stage::Paired) continue;
        // The walk goes from oldest to newest and try_emplace keeps the first iterator, so each
        // slot holds its address's oldest connection.
        auto [slot, inserted] = held.try_emplace(it->second.address, 0, it);
        ++slot->second.first;
    }
    std::optional<std::map<Ticket, Entry>::iterator> victim;
    std::size_t most = 0;
    for (const auto& [address, slot] : held) {
        const auto& [n, oldest] = slot;
        // On a tie the older connection goes: if one address holds tickets 3 and 7 and another 2
        // and 5, ticket 2 is the victim.
        if (n > most || (n == most && victim && oldest->first < (*victim)->first)) {
            most = n;
            victim = oldest;
        }
    }
    return victim;
}

std::optional<std::map<ConnectionLimits::Ticket, ConnectionLimits::Entry>::iterator>
ConnectionLimits::oldest_of(const std::string& address, Stage stage, Ticket except) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->first != except && it->second.address == address && it->second.stage == stage)
            return it;
    }
    return std::nullopt;
}

std::size_t ConnectionLimits::count(const std::string& address, std::optional<Stage> stage) const {
    std::size_t n = 0;
    for (const auto& [ticket, entry] : entries_)
        n += entry.address == address && (!stage || entry.stage == *stage);
    return n;
}

bool LogGate::allow(const std::string& key, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    // Keys whose interval is over are dropped, so many addresses cannot grow the map.
    if (last_.size() > 256) {
        for (auto it = last_.begin(); it != last_.end();)
            it = now - it->second >= interval_ ? last_.erase(it) : std::next(it);
    }
    const auto [it, inserted] = last_.try_emplace(key, now);
    if (inserted) return true;
    // A refused line does not move the stored time, so a steady stream still gets through: with a
    // 1 s interval, calls at 0, 0.6 and 1.2 s give yes, no, yes.
    if (now - it->second < interval_) return false;
    it->second = now;
    return true;
}

}  // namespace pelmora::companion
