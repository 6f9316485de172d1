// A compact JSON writer for the wire: the caller decides the key order, numbers are written
// in their exact forms (32-bit floats shortest with a point, absent values null) and strings
// are escaped, invalid UTF-8 replaced so a text frame is always valid. Any thread.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora::companion {

class JsonText {
  public:
    // Object and array brackets; the commas between members are the writer's.
    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    void key(std::string_view name);

    void value(std::string_view text);
    void value(const char* text) { value(std::string_view(text)); }
    void value(bool flag);
    void value(float number);
    template <std::unsigned_integral T>
    requires(!std::same_as<T, bool>) void value(T number) { unsigned_value(number); }
    void null();
    template <class T>
    void value(const std::optional<T>& maybe) {
        if (maybe) {
            value(*maybe);
        } else {
            null();
        }
    }

    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

  private:
    void unsigned_value(std::uint64_t number);
    void separate();
    std::string out_;
    bool first_ = true;  // the next member opens its object or array
};

// Appends `text` as a quoted JSON string.
void append_json_string(std::string& out, std::string_view text);

}  // namespace pelmora::companion
