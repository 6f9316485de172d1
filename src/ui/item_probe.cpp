/*
 * Keeps a pointer to the installed probe and passes it labels with their screen rectangles; with
 * none installed the notes do nothing.
 */
#include "ui/item_probe.hpp"

namespace pelmora::ui {
namespace {
ItemProbe* g_probe = nullptr;
}

// Searched from the back, so the latest of several equal labels wins.
std::optional<ProbedItem> ItemProbe::find(std::string_view label) const {
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        if (it->label == label) return *it;
    }
    return std::nullopt;
}

// The probe is not owned: it must outlive its use here, and null switches recording off.
void install_item_probe(ItemProbe* probe) {
    g_probe = probe;
}

void note_item(std::string_view label) {
    if (g_probe) g_probe->add(label, ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
}

void note_painted(std::string_view label, ImVec2 min, ImVec2 max) {
    if (g_probe) g_probe->add(label, min, max);
}

}  // namespace pelmora::ui
