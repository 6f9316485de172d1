// The premultiplied painter as the toolkit sees it: translucent colours drawn in two passes
// around the renderer's additive blend, opaque ones once, and translucent labels laid out
// exactly where the toolkit's own text would be.
#include "ui/premultiplied.hpp"
#include "support/headless_ui.hpp"
#include "ui/components.hpp"
#include "ui/palette.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <vector>

namespace pelmora::ui {
namespace {

void additive_stand_in(const ImDrawList*, const ImDrawCmd*) {}

// Installs the stand-in for the renderer's callback for one test.
struct WithAdditiveBlend {
    WithAdditiveBlend() { set_additive_blend_callback(additive_stand_in); }
    ~WithAdditiveBlend() { set_additive_blend_callback(nullptr); }
};

// The colours of the draw list's vertices, in order, and where the callbacks sit.
struct Drawn {
    std::vector<ImU32> colours;
    std::vector<ImDrawCallback> callbacks;
};

Drawn drawn(const ImDrawList& list) {
    Drawn out;
    for (const ImDrawVert& v : list.VtxBuffer) {
        if ((v.col & IM_COL32_A_MASK) == 0) continue;  // paints nothing
        if (out.colours.empty() || out.colours.back() != v.col) out.colours.push_back(v.col);
    }
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
        if (cmd.UserCallback) out.callbacks.push_back(cmd.UserCallback);
    }
    return out;
}

TEST(Premultiplied, ATranslucentColourIsBlackAtItsAlphaThenItsChannelsAdded) {
    testing::HeadlessUi ui;
    WithAdditiveBlend blend;
    Drawn seen;
    ui.frame([&] {
        ImDrawList fresh(ImGui::GetDrawListSharedData());
        fresh._ResetForNewFrame();
        fresh.Flags = ImDrawListFlags_None;  // no anti-aliased fringes: one colour per pass
        fresh.PushClipRectFullScreen();
        fill_rect(&fresh, ImVec2(0, 0), ImVec2(10, 10), ACCENT.faded(0.25f));
        seen = drawn(fresh);
    });
    ASSERT_EQ(seen.colours.size(), 2u);
    EXPECT_EQ(seen.colours[0], IM_COL32(0, 0, 0, 64));
    EXPECT_EQ(seen.colours[1], IM_COL32(34, 117, 72, 255));
    ASSERT_EQ(seen.callbacks.size(), 2u);
    EXPECT_EQ(seen.callbacks[0], &additive_stand_in);
    EXPECT_EQ(seen.callbacks[1], ImDrawCallback_ResetRenderState);
}

TEST(Premultiplied, AnOpaqueColourIsDrawnOnceAndWithoutARendererAllIs) {
    testing::HeadlessUi ui;
    Drawn without, opaque;
    ui.frame([&] {
        ImDrawList list(ImGui::GetDrawListSharedData());
        list._ResetForNewFrame();
        list.Flags = ImDrawListFlags_None;
        list.PushClipRectFullScreen();
        fill_rect(&list, ImVec2(0, 0), ImVec2(10, 10), ACCENT.faded(0.25f));
        without = drawn(list);
        {
            WithAdditiveBlend blend;
            ImDrawList other(ImGui::GetDrawListSharedData());
            other._ResetForNewFrame();
            other.Flags = ImDrawListFlags_None;
            other.PushClipRectFullScreen();
            fill_rect(&other, ImVec2(0, 0), ImVec2(10, 10), ACCENT);
            opaque = drawn(other);
        }
    });
    EXPECT_EQ(without.colours, std::vector<ImU32>{ACCENT.faded(0.25f).to_imgui()});
    EXPECT_TRUE(without.callbacks.empty());
    EXPECT_EQ(opaque.colours, std::vector<ImU32>{ACCENT.to_imgui()});
    EXPECT_TRUE(opaque.callbacks.empty());
}

TEST(Premultiplied, AShapePaintedLastInATableCellKeepsItsReset) {
    // Cards side by side in a table, each ending with a translucent shape inside a clip
    // rectangle (a chart's last grid line): merging the cells' channels must not drop the
    // reset after it, or the next card and window would be blended additively.
    testing::HeadlessUi ui;
    WithAdditiveBlend blend;
    FrameStyle card;
    card.fill = PANEL_BG;
    card.margin_left = 8;
    card.min_content = ImVec2(100, 60);
    const auto chart = [] {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ImGui::Dummy(ImVec2(100, 40));
        dl->PushClipRect(at, ImVec2(at.x + 100, at.y + 40), true);
        stroke_line(dl, at, ImVec2(at.x + 100, at.y), ACCENT.faded(0.25f), 1);
        dl->PopClipRect();
    };
    ui.frame([&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(600, 300));
        ImGui::Begin("cards");
        if (ImGui::BeginTable("##cells", 2, ImGuiTableFlags_SizingStretchSame)) {
            for (int column = 0; column < 2; ++column) {
                ImGui::TableNextColumn();
                framed(card, chart);
            }
            ImGui::EndTable();
        }
        ImGui::End();
    });
    const ImDrawData& data = *ImGui::GetDrawData();
    int lists_checked = 0;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        bool additive = false;
        int begins = 0;
        for (const ImDrawCmd& cmd : data.CmdLists[n]->CmdBuffer) {
            if (cmd.UserCallback == &additive_stand_in) {
                EXPECT_FALSE(additive) << "an additive pass began inside another";
                additive = true;
                ++begins;
            } else if (cmd.UserCallback == ImDrawCallback_ResetRenderState) {
                additive = false;
            }
        }
        EXPECT_FALSE(additive) << "the list ends blending additively";
        if (begins > 0) ++lists_checked;
    }
    EXPECT_EQ(lists_checked, 1);
}

TEST(Premultiplied, ATranslucentLabelTakesTheToolkitsPlace) {
    testing::HeadlessUi ui;
    ImVec2 toolkit_min, toolkit_max, painted_min, painted_max, after_toolkit, after_painted;
    const auto draw = [&](bool translucent) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::Begin("labels");
        label("Sweet Spot 3x10", font_medium(14), translucent ? ACCENT.faded(0.5f) : ACCENT);
        (translucent ? painted_min : toolkit_min) = ImGui::GetItemRectMin();
        (translucent ? painted_max : toolkit_max) = ImGui::GetItemRectMax();
        (translucent ? after_painted : after_toolkit) = ImGui::GetCursorScreenPos();
        ImGui::End();
    };
    ui.frame([&] { draw(false); });
    {
        WithAdditiveBlend blend;
        ui.frame([&] { draw(true); });
    }
    EXPECT_EQ(painted_min.x, toolkit_min.x);
    EXPECT_EQ(painted_min.y, toolkit_min.y);
    EXPECT_EQ(painted_max.x, toolkit_max.x);
    EXPECT_EQ(painted_max.y, toolkit_max.y);
    EXPECT_EQ(after_painted.y, after_toolkit.y);
}

}  // namespace
}  // namespace pelmora::ui
