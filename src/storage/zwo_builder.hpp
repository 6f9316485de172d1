// Turns the events of a workout file's XML into a ZwoDocument: which element owns a run of
// text, which metadata text wins, where the block section opens and closes, and the block
// elements' raw attributes. Both XML readers feed it the same events, so they agree.
#pragma once

#include "storage/zwo_reader.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::storage {

class ZwoBuilder {
  public:
    ZwoBuilder() {
        doc_.blocks.reserve(32);
        open_.reserve(16);
    }

    // A start tag (or an empty-element tag, then followed by `end`). `attributes(visit)`
    // calls visit(name, value) for each attribute as written, `decoded(visit)` with the
    // values as XML reads them (entities replaced); they are only asked for block, tag and
    // text event elements.
    template <class Attributes, class Decoded>
    void start(std::string_view qualified, bool empty_element, Attributes&& attributes,
               Decoded&& decoded) {
        flush_text();
        const auto local = local_name(qualified);
        open_.push_back(slot_for(local));
        keep_workout_open_ = false;
        if (local == "workout") {
            in_workout_ = true;
            // An empty-element tag opens the section without closing it again.
            keep_workout_open_ = empty_element;
            return;
        }
        if (!in_workout_) {
            if (local == "tags") tags_at_ = open_.size();
            if (local == "tag" && tags_at_ != 0 && open_.size() == tags_at_ + 1) tag(decoded);
            return;
        }
        if (is_text_event(local) && block_at_ != 0 && open_.size() == block_at_ + 1) {
            text_event(decoded);
            return;
        }
        if (!is_block_kind(local)) return;
        core::RawBlock block;
        block.kind = std::string(local);
        attributes([&](std::string_view name, std::string_view value) {
            core::apply_block_attribute(block, name, value);
        });
        doc_.blocks.push_back(std::move(block));
        block_at_ = open_.size();
    }
    // Readers whose attribute values hold no entity references give them once for both.
    template <class Attributes>
    void start(std::string_view qualified, bool empty_element, Attributes&& attributes) {
        start(qualified, empty_element, attributes, attributes);
    }

    void end(std::string_view qualified);

    // Decoded character data; only the text of metadata elements is kept.
    void text(std::string_view decoded) {
        if (in_cdata_ || open_.empty() || open_.back() == Slot::other) return;
        text_.append(decoded);
    }
    bool wants_text() const { return !in_cdata_ && !open_.empty() && open_.back() != Slot::other; }

    // Comments, processing instructions and CDATA sections end a run of text.
    void markup() { flush_text(); }
    void cdata_start() {
        flush_text();
        in_cdata_ = true;
    }
    void cdata_end() { in_cdata_ = false; }

    ZwoDocument take() { return std::move(doc_); }

    static std::string_view local_name(std::string_view qualified) {
        const auto colon = qualified.rfind(':');
        return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
    }

  private:
    enum class Slot : std::uint8_t { other, name, author, category, description };

    static Slot slot_for(std::string_view local);
    static bool is_block_kind(std::string_view local);
    static bool is_text_event(std::string_view local) {
        return local == "textevent" || local == "TextEvent";
    }
    void flush_text();

    template <class Decoded>
    void tag(Decoded&& decoded) {
        decoded([&](std::string_view name, std::string_view value) {
            if (name == "name") doc_.tags.emplace_back(value);
        });
    }
    // A text event of the block open right around it; one without a time or a message is
    // no message at all.
    template <class Decoded>
    void text_event(Decoded&& decoded) {
        core::BlockText t;
        std::optional<std::uint32_t> offset;
        bool has_message = false;
        decoded([&](std::string_view name, std::string_view value) {
            if (name == "timeoffset") offset = core::parse_unsigned_attribute(value);
            if (name == "duration") t.duration_secs = core::parse_unsigned_attribute(value);
            if (name == "message") {
                t.message = std::string(value);
                has_message = true;
            }
        });
        if (!offset || !has_message) return;
        t.offset_secs = *offset;
        doc_.blocks.back().texts.push_back(std::move(t));
    }

    ZwoDocument doc_;
    std::vector<Slot> open_;
    std::string text_;
    bool in_cdata_ = false;
    bool in_workout_ = false;
    bool keep_workout_open_ = false;
    // How many elements were open with the block element (or the tags section) innermost;
    // 0 when none is open.
    std::size_t block_at_ = 0;
    std::size_t tags_at_ = 0;
};

}  // namespace pelmora::storage
