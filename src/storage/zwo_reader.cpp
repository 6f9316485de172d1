#include "storage/zwo_reader.hpp"

#include "storage/zwo_builder.hpp"
#include "storage/zwo_plain_reader.hpp"

// The system expat is built with DTD support; this exposes its entity-expansion limits.
#ifndef XML_DTD
#define XML_DTD
#endif
#include <expat.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>

namespace pelmora::storage {

namespace {

// Entity expansion beyond this many bytes is held to expat's amplification limit, so a
// small file cannot blow up into gigabytes of text.
constexpr unsigned long long kEntityActivationBytes = 1024 * 1024;
constexpr float kEntityMaxAmplification = 100.0f;

char device_fallback_marker;

// A fresh secret salt for each parser's hash tables without a system call per file: one
// random seed per process, stepped through splitmix64.
unsigned long hash_salt() {
    static const std::uint64_t seed = []() -> std::uint64_t {
        try {
            std::random_device device;
            return (std::uint64_t{device()} << 32) ^ device();
        } catch (...) {
            // No entropy source: the clock and an address still vary between runs.
            return static_cast<std::uint64_t>(
                       std::chrono::steady_clock::now().time_since_epoch().count()) ^
                   reinterpret_cast<std::uintptr_t>(&device_fallback_marker);
        }
    }();
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t z = seed + 0x9E3779B97F4A7C15ull * (counter.fetch_add(1) + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<unsigned long>(z ^ (z >> 31));
}

bool is_xml_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Calls `visit(name, value)` for each attribute of a start tag exactly as written in the
// source. Expat has already checked the tag, so only the shape needs following.
template <class Visit>
void for_each_raw_attribute(std::string_view tag, Visit&& visit) {
    std::size_t i = 1;  // past '<'
    while (i < tag.size() && !is_xml_space(tag[i]) && tag[i] != '/' && tag[i] != '>') ++i;
    while (i < tag.size()) {
        while (i < tag.size() && is_xml_space(tag[i])) ++i;
        if (i >= tag.size() || tag[i] == '/' || tag[i] == '>') return;
        const std::size_t name_start = i;
        while (i < tag.size() && tag[i] != '=' && !is_xml_space(tag[i])) ++i;
        const auto name = tag.substr(name_start, i - name_start);
        while (i < tag.size() && tag[i] != '=') ++i;
        ++i;
        while (i < tag.size() && is_xml_space(tag[i])) ++i;
        if (i >= tag.size()) return;
        const char quote = tag[i++];
        const std::size_t value_start = i;
        while (i < tag.size() && tag[i] != quote) ++i;
        if (i >= tag.size()) return;
        visit(name, tag.substr(value_start, i - value_start));
        ++i;
    }
}

// The state of one parse; expat's callbacks land here.
class Session {
  public:
    Session(XML_Parser parser, std::string_view xml) : parser_(parser), xml_(xml) {}

    std::variant<ZwoDocument, std::string> run() {
        XML_SetHashSalt(parser_, hash_salt());
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, &Session::on_start, &Session::on_end);
        XML_SetCharacterDataHandler(parser_, &Session::on_text);
        XML_SetCdataSectionHandler(parser_, &Session::on_cdata_start, &Session::on_cdata_end);
        XML_SetCommentHandler(parser_, &Session::on_comment);
        XML_SetProcessingInstructionHandler(parser_, &Session::on_pi);
        // Refusing external entities outright: nothing outside the file is ever read.
        XML_SetExternalEntityRefHandler(parser_, &Session::on_external_entity);
        XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
        XML_SetBillionLaughsAttackProtectionActivationThreshold(parser_, kEntityActivationBytes);
        XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser_, kEntityMaxAmplification);

        if (!parse_all()) {
            const auto code = XML_GetErrorCode(parser_);
            return "XML parse error: " + std::string(XML_ErrorString(code)) + " at line " +
                   std::to_string(XML_GetCurrentLineNumber(parser_)) + ", column " +
                   std::to_string(XML_GetCurrentColumnNumber(parser_) + 1);
        }
        return builder_.take();
    }

  private:
    bool parse_all() {
        // expat takes an int length; feed very large inputs in pieces.
        constexpr std::size_t kChunk = 1 << 30;
        std::string_view rest = xml_;
        do {
            const auto piece = rest.substr(0, kChunk);
            rest.remove_prefix(piece.size());
            if (XML_Parse(parser_, piece.data(), static_cast<int>(piece.size()), rest.empty()) !=
                XML_STATUS_OK) {
                return false;
            }
        } while (!rest.empty());
        return true;
    }

    // The start tag as written, when it comes from the file itself rather than from an
    // entity's replacement text.
    std::string_view raw_tag() const {
        const auto index = XML_GetCurrentByteIndex(parser_);
        const auto count = XML_GetCurrentByteCount(parser_);
        if (index < 0 || count <= 0) return {};
        const auto start = static_cast<std::size_t>(index);
        const auto length = static_cast<std::size_t>(count);
        if (start > xml_.size() || length > xml_.size() - start) return {};
        return xml_.substr(start, length);
    }

    void start(std::string_view qualified, const XML_Char** atts) {
        const auto tag = raw_tag();
        const auto decoded = [&](auto&& visit) {
            for (auto a = atts; a[0] && a[1]; a += 2) visit(a[0], a[1]);
        };
        builder_.start(
            qualified, tag.ends_with("/>"),
            [&](auto&& visit) {
                if (!tag.empty()) {
                    for_each_raw_attribute(tag, visit);
                } else {
                    decoded(visit);
                }
            },
            decoded);
    }

    static void on_start(void* self, const XML_Char* name, const XML_Char** atts) {
        static_cast<Session*>(self)->start(name, atts);
    }
    static void on_end(void* self, const XML_Char* name) {
        static_cast<Session*>(self)->builder_.end(name);
    }
    static void on_text(void* self, const XML_Char* s, int len) {
        static_cast<Session*>(self)->builder_.text(
            std::string_view(s, static_cast<std::size_t>(len)));
    }
    static void on_cdata_start(void* self) { static_cast<Session*>(self)->builder_.cdata_start(); }
    static void on_cdata_end(void* self) { static_cast<Session*>(self)->builder_.cdata_end(); }
    static void on_comment(void* self, const XML_Char*) {
        static_cast<Session*>(self)->builder_.markup();
    }
    static void on_pi(void* self, const XML_Char*, const XML_Char*) {
        static_cast<Session*>(self)->builder_.markup();
    }
    static int on_external_entity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*,
                                  const XML_Char*) {
        return XML_STATUS_ERROR;
    }

    XML_Parser parser_;
    std::string_view xml_;
    ZwoBuilder builder_;
};

}  // namespace

ZwoReader::ZwoReader() : parser_(XML_ParserCreate("UTF-8")) {}

ZwoReader::~ZwoReader() {
    if (parser_) XML_ParserFree(parser_);
}

std::variant<ZwoDocument, std::string> ZwoReader::parse(std::string_view xml) {
    // Most files are plain enough for the quick reader; expat reads the rest.
    if (auto plain = read_plain_zwo(xml)) return std::move(*plain);
    return parse_with_expat(xml);
}

std::variant<ZwoDocument, std::string> ZwoReader::parse_with_expat(std::string_view xml) {
    if (!parser_) parser_ = XML_ParserCreate("UTF-8");
    if (!parser_ || !XML_ParserReset(parser_, "UTF-8")) {
        return std::string("XML parse error: out of memory");
    }
    return Session(parser_, xml).run();
}

std::variant<ZwoDocument, std::string> parse_zwo(std::string_view xml) {
    return ZwoReader().parse(xml);
}

}  // namespace pelmora::storage
