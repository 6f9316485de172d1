// Where this frame drew its labelled items, for a test driver that clicks by label.
// Off (and free) unless a probe is installed; main thread only.
#pragma once

#include <imgui.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::ui {

struct ProbedItem {
    std::string label;
    ImVec2 min;
    ImVec2 max;
};

class ItemProbe {
  public:
    void clear() { items_.clear(); }
    void add(std::string_view label, ImVec2 min, ImVec2 max) {
        items_.push_back({std::string(label), min, max});
    }
    // The last item drawn with this label this frame.
    std::optional<ProbedItem> find(std::string_view label) const;
    const std::vector<ProbedItem>& items() const { return items_; }

  private:
    std::vector<ProbedItem> items_;
};

void install_item_probe(ItemProbe* probe);

// Records the last submitted item under `label` when a probe is installed.
void note_item(std::string_view label);
// Records painted text (no item of its own) under `label`, over min..max.
void note_painted(std::string_view label, ImVec2 min, ImVec2 max);

}  // namespace pelmora::ui
