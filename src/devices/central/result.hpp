// The outcome of a fallible central operation: a value, or the error text the program shows
// unchanged. Nothing in the device layer throws across its interfaces.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace pelmora::devices::central {

struct Failure {
    std::string message;
};

template <class T>
class [[nodiscard]] Result {
  public:
    Result(T value) : value_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : value_(std::in_place_index<1>, std::move(failure.message)) {}

    bool ok() const { return value_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() { return std::get<0>(value_); }
    const T& value() const { return std::get<0>(value_); }
    T& operator*() { return value(); }
    T* operator->() { return &value(); }
    const std::string& error() const { return std::get<1>(value_); }

  private:
    std::variant<T, std::string> value_;
};

// For operations that only succeed or fail.
using Done = Result<std::monostate>;

inline Done done() {
    return std::monostate{};
}

}  // namespace pelmora::devices::central
