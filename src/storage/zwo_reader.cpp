#include "storage/zwo_reader.hpp"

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

constexpr std::array<std::string_view, 9> kBlockKinds = {"Warmup",      "Cooldown",   "Ramp",
                                                         "SteadyState", "SolidState", "MaxEffort",
                                                         "FreeRide",    "Freeride",   "IntervalsT"};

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

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_xml_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_xml_space(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view local_name(std::string_view qualified) {
    const auto colon = qualified.rfind(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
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
    Session(XML_Parser parser, std::string_view xml) : parser_(parser), xml_(xml) {
        doc_.blocks.reserve(32);
        open_.reserve(16);
    }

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
        return std::move(doc_);
    }

  private:
    enum class Slot : std::uint8_t { other, name, author, category, description };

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

    static Slot slot_for(std::string_view local) {
        if (local == "name") return Slot::name;
        if (local == "author") return Slot::author;
        if (local == "category") return Slot::category;
        if (local == "description") return Slot::description;
        return Slot::other;
    }

    // A run of text ends at any markup; the innermost open element owns it, and the last
    // non-empty run of a metadata element wins.
    void flush_text() {
        if (text_.empty()) return;
        const auto t = trim(text_);
        if (!t.empty() && !open_.empty()) {
            std::optional<std::string>* field = nullptr;
            switch (open_.back()) {
                case Slot::name:
                    field = &doc_.name;
                    break;
                case Slot::author:
                    field = &doc_.author;
                    break;
                case Slot::category:
                    field = &doc_.category;
                    break;
                case Slot::description:
                    field = &doc_.description;
                    break;
                case Slot::other:
                    break;
            }
            if (field) *field = std::string(t);
        }
        text_.clear();
    }

    void start(std::string_view qualified, const XML_Char** atts) {
        flush_text();
        const auto local = local_name(qualified);
        open_.push_back(slot_for(local));
        const auto tag = raw_tag();
        keep_workout_open_ = false;
        if (local == "workout") {
            in_workout_ = true;
            // An empty-element tag opens the section without closing it again.
            keep_workout_open_ = tag.ends_with("/>");
            return;
        }
        if (!in_workout_) return;
        bool is_block = false;
        for (auto kind : kBlockKinds) is_block = is_block || kind == local;
        if (!is_block) return;
        core::RawBlock block;
        block.kind = std::string(local);
        if (!tag.empty()) {
            for_each_raw_attribute(tag, [&](std::string_view name, std::string_view value) {
                core::apply_block_attribute(block, name, value);
            });
        } else {
            for (auto a = atts; a[0] && a[1]; a += 2)
                core::apply_block_attribute(block, a[0], a[1]);
        }
        doc_.blocks.push_back(std::move(block));
    }

    void end(std::string_view qualified) {
        flush_text();
        if (!open_.empty()) open_.pop_back();
        if (local_name(qualified) == "workout") {
            if (!keep_workout_open_) in_workout_ = false;
        }
        keep_workout_open_ = false;
    }

    static void on_start(void* self, const XML_Char* name, const XML_Char** atts) {
        static_cast<Session*>(self)->start(name, atts);
    }
    static void on_end(void* self, const XML_Char* name) { static_cast<Session*>(self)->end(name); }
    static void on_text(void* self, const XML_Char* s, int len) {
        auto* r = static_cast<Session*>(self);
        // Only metadata elements keep their text; the white space between blocks is dropped.
        if (r->in_cdata_ || r->open_.empty() || r->open_.back() == Slot::other) return;
        r->text_.append(s, static_cast<std::size_t>(len));
    }
    static void on_cdata_start(void* self) {
        auto* r = static_cast<Session*>(self);
        r->flush_text();
        r->in_cdata_ = true;
    }
    static void on_cdata_end(void* self) { static_cast<Session*>(self)->in_cdata_ = false; }
    static void on_comment(void* self, const XML_Char*) {
        static_cast<Session*>(self)->flush_text();
    }
    static void on_pi(void* self, const XML_Char*, const XML_Char*) {
        static_cast<Session*>(self)->flush_text();
    }
    static int on_external_entity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*,
                                  const XML_Char*) {
        return XML_STATUS_ERROR;
    }

    XML_Parser parser_;
    std::string_view xml_;
    ZwoDocument doc_;
    std::vector<Slot> open_;
    std::string text_;
    bool in_cdata_ = false;
    bool in_workout_ = false;
    bool keep_workout_open_ = false;
};

}  // namespace

ZwoReader::ZwoReader() : parser_(XML_ParserCreate("UTF-8")) {}

ZwoReader::~ZwoReader() {
    if (parser_) XML_ParserFree(parser_);
}

std::variant<ZwoDocument, std::string> ZwoReader::parse(std::string_view xml) {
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
