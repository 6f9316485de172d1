/*
 * Gathers a workout file's metadata while its markup is walked. open_ is the stack of open
 * elements, text_ the current run of characters, and flush_text moves that run into the doc_ field
 * of the innermost element. block_at_ and tags_at_ hold a stack depth, with 0 for none.
 */
#include "storage/zwo_builder.hpp"

#include <array>

namespace pelmora::storage {
namespace {

// Matched exactly, case included, hence both FreeRide and Freeride. Keep the array size equal to
// the number of names: a spare slot would be an empty string that matches an empty element name.
constexpr std::array<std::string_view, 9> kBlockKinds = {"Warmup",      "Cooldown",   "Ramp",
                                                         "SteadyState", "SolidState", "MaxEffort",
                                                         "FreeRide",    "Freeride",   "IntervalsT"};

bool is_xml_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_xml_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_xml_space(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

ZwoBuilder::Slot ZwoBuilder::slot_for(std::string_view local) {
    if (local == "name") return Slot::name;
    if (local == "author") return Slot::author;
    if (local == "category") return Slot::category;
    if (local == "description") return Slot::description;
    return Slot::other;
}

bool ZwoBuilder::is_block_kind(std::string_view local) {
    for (auto kind : kBlockKinds) {
        if (kind == local) return true;
    }
    return false;
}

void ZwoBuilder::end(std::string_view qualified) {
    // Must come before the pop below, because the text belongs to the element now closing.
    flush_text();
    // Depths are compared while the closing element is still counted: a block_at_ of 3 is cleared
    // by the end that arrives with three elements open.
    if (open_.size() == block_at_) block_at_ = 0;
    if (open_.size() == tags_at_) tags_at_ = 0;
    if (!open_.empty()) open_.pop_back();
    if (local_name(qualified) == "workout" && !keep_workout_open_) in_workout_ = false;
    // The flag spares in_workout_ for one end only.
    keep_workout_open_ = false;
}

// A run of text ends at any markup; the innermost open element owns it, and the last
// non-empty run of a metadata element wins.
void ZwoBuilder::flush_text() {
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
        // Copied, since t is a view into text_, which is cleared below.
        if (field) *field = std::string(t);
    }
    text_.clear();
}

}  // namespace pelmora::storage
