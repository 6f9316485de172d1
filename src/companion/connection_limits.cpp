#include "companion/connection_limits.hpp"

#include <iterator>

namespace pelmora::companion {

void ConnectionLimits::set_caps(Caps caps) {
    std::lock_guard lock(mutex_);
    caps_ = caps;
}

bool ConnectionLimits::admit(const std::string& address) {
    std::lock_guard lock(mutex_);
    auto& from_address = per_address_[address];
    if (total_ >= caps_.connections || upgrading_ >= caps_.upgrading ||
        from_address >= caps_.per_address) {
        if (from_address == 0) per_address_.erase(address);
        return false;
    }
    ++total_;
    ++upgrading_;
    ++from_address;
    return true;
}

void ConnectionLimits::upgraded() {
    std::lock_guard lock(mutex_);
    if (upgrading_ > 0) --upgrading_;
}

void ConnectionLimits::release(const std::string& address, bool upgrading) {
    std::lock_guard lock(mutex_);
    if (total_ > 0) --total_;
    if (upgrading && upgrading_ > 0) --upgrading_;
    const auto it = per_address_.find(address);
    if (it != per_address_.end() && --it->second == 0) per_address_.erase(it);
}

std::size_t ConnectionLimits::connections() const {
    std::lock_guard lock(mutex_);
    return total_;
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
    if (now - it->second < interval_) return false;
    it->second = now;
    return true;
}

}  // namespace pelmora::companion
