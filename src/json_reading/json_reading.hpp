// What the modules that read JSON share, without the parser's types: finding a key that an
// object repeats while the parser reports its events, and the words their error texts use
// for a value's type. Any thread; one RepeatedKeys per parse.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::json_reading {

// One set of keys per open object; the parser's events are passed on as they come.
class RepeatedKeys {
  public:
    void object_start();
    void key(const std::string& key);
    // The innermost object closes: the first key it repeated, if any.
    std::optional<std::string> object_end();

    // The body of a parser callback (event, value just parsed): passes the event on and
    // gives an object that repeated a key the member `mark` holding that key, so that a
    // reader can refuse the object where it reads it. Keeps every value.
    template <class Event, class Value>
    bool track(Event event, Value& parsed, const char* mark) {
        switch (event) {
            case Event::object_start:
                object_start();
                break;
            case Event::key:
                key(parsed.template get_ref<const std::string&>());
                break;
            case Event::object_end:
                if (auto repeated = object_end(); repeated && parsed.is_object()) {
                    parsed[mark] = *repeated;
                }
                break;
            default:
                break;
        }
        return true;
    }

  private:
    struct Open {
        std::set<std::string> keys;
        std::optional<std::string> repeated;
    };
    std::vector<Open> open_;
};

// "null", "boolean", "string", "sequence", "map", "floating point" or "integer", from the
// parser's own type name ("array", "object", "number", …) and whether a number is a
// floating-point one.
std::string type_word(std::string_view parser_type_name, bool floating_point);

}  // namespace pelmora::json_reading
