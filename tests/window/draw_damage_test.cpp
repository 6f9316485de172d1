/*
 * Feeds real Dear ImGui frames to DrawDamage and checks which parts of the display it reports for
 * repainting. Each update compares the draw data with that of the update before, so a test first
 * draws a baseline frame and then examines a later one. An empty optional means the whole display,
 * an empty list means nothing changed, and otherwise the rectangles must cover the change.
 * draw_clipped, which narrows draw data to one rectangle while a callback paints, is tested on its
 * own, and the last test measures a frame of the application's dashboard.
 */
#include "window/draw_damage.hpp"

#include "support/headless_ui.hpp"
#include "support/ui_harness.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace pelmora::window {
namespace {

using namespace std::chrono_literals;
using pelmora::testing::HeadlessUi;

// One full-display window whose content the test writes into with the draw list.
void canvas(const std::function<void(ImDrawList&)>& paint) {
    // Position and size act on the next Begin, so they must be set before it. Without decoration
    // the window adds no title bar, scrollbar or resize grip to the draw data.
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("canvas", nullptr, ImGuiWindowFlags_NoDecoration);
    paint(*ImGui::GetWindowDrawList());
    ImGui::End();
}

// Keeps one UI and one DrawDamage together, so successive frames share a history. A new Fixture
// has none, and its first frame therefore yields an empty optional.
struct Fixture {
    HeadlessUi ui{ImVec2(1000, 800)};
    DrawDamage damage;

    std::optional<std::vector<DamageRect>> frame(const std::function<void(ImDrawList&)>& paint) {
        ui.frame([&] { canvas(paint); });
        // ImGui's draw data is valid only until the next frame begins, so the comparison has to
        // happen here.
        return damage.update(*ImGui::GetDrawData());
    }
};

// Edges may coincide, so a box contains itself. The tests use this both ways round: a region must
// hold the changed shape, and a slightly larger box must hold the region, which bounds the excess.
bool contains(const DamageRect& r, ImVec2 min, ImVec2 max) {
    // Whether r holds the box min..max.
    return r.x0 <= min.x && r.y0 <= min.y && r.x1 >= max.x && r.y1 >= max.y;
}

// Rectangles are summed one by one, so an overlap counts twice. The sum is never below the area
// really covered, and an upper limit that holds for it holds for that area too.
float total_area(const std::vector<DamageRect>& rects) {
    float a = 0;
    for (const auto& r : rects) a += r.area();
    return a;
}

TEST(DrawDamage, FirstFrameIsWholeThenAnUnchangedFrameIsNothing) {
    Fixture f;
    const auto paint = [](ImDrawList& d) { d.AddText(ImVec2(100, 100), 0xFFFFFFFF, "230 W"); };
    EXPECT_FALSE(f.frame(paint).has_value());
    const auto same = f.frame(paint);
    ASSERT_TRUE(same.has_value());
    EXPECT_TRUE(same->empty());
}

TEST(DrawDamage, ChangedTextIsOneSmallRegionCoveringOldAndNew) {
    Fixture f;
    f.frame([](ImDrawList& d) {
        d.AddText(ImVec2(100, 100), 0xFFFFFFFF, "230 W");
        d.AddText(ImVec2(800, 700), 0xFFFFFFFF, "unchanged");
    });
    const auto rects = f.frame([](ImDrawList& d) {
        d.AddText(ImVec2(100, 100), 0xFFFFFFFF, "1230 W");
        d.AddText(ImVec2(800, 700), 0xFFFFFFFF, "unchanged");
    });
    ASSERT_TRUE(rects.has_value());
    ASSERT_EQ(rects->size(), 1u);
    // Around the glyphs of the text, and nowhere near the other one.
    const ImVec2 size = ImGui::CalcTextSize("1230 W");
    const DamageRect& r = rects->front();
    // Glyphs do not fill their text box, so the region may fall up to 4 pixels short of it on each
    // side. The next check lets it reach at most 4 pixels beyond, from 96 to 104 + size.
    EXPECT_TRUE(contains(r, ImVec2(104, 104), ImVec2(100 + size.x - 4, 100 + size.y - 4)));
    EXPECT_TRUE(
        contains({96, 96, 104 + size.x, 104 + size.y}, ImVec2(r.x0, r.y0), ImVec2(r.x1, r.y1)));
    // One per cent of the display, 8000 square pixels.
    EXPECT_LT(total_area(*rects), 0.01f * 1000 * 800);
}

TEST(DrawDamage, WhatDisappearsIsDamagedAsWellAsWhatAppears) {
    Fixture f;
    f.frame([](ImDrawList& d) { d.AddRectFilled(ImVec2(50, 50), ImVec2(90, 90), 0xFF00FF00); });
    auto rects = f.frame(
        [](ImDrawList& d) { d.AddRectFilled(ImVec2(850, 650), ImVec2(900, 700), 0xFF00FF00); });
    ASSERT_TRUE(rects.has_value());
    ASSERT_EQ(rects->size(), 2u);
    // The order of the regions is not part of the expectation; sorting by left edge makes the
    // indexes below meaningful.
    std::sort(rects->begin(), rects->end(), [](auto& a, auto& b) { return a.x0 < b.x0; });
    EXPECT_TRUE(contains(rects->at(0), ImVec2(50, 50), ImVec2(90, 90)));
    EXPECT_TRUE(contains(rects->at(1), ImVec2(850, 650), ImVec2(900, 700)));
}

TEST(DrawDamage, ASecondIdenticalShapeOnTopCounts) {
    // Blended twice, a translucent shape looks different from once.
    Fixture f;
    const auto once = [](ImDrawList& d) {
        d.AddRectFilled(ImVec2(10, 10), ImVec2(40, 40), 0x80FFFFFF);
    };
    f.frame(once);
    // Both frames hold the same distinct triangles and differ only in how often they occur, so a
    // comparison that ignored repeats would report nothing.
    const auto rects = f.frame([&](ImDrawList& d) {
        once(d);
        once(d);
    });
    ASSERT_TRUE(rects.has_value());
    ASSERT_EQ(rects->size(), 1u);
    EXPECT_TRUE(contains(rects->front(), ImVec2(10, 10), ImVec2(40, 40)));
}

TEST(DrawDamage, OverlappingShapesThatSwapOrderDamageTheirOverlap) {
    // The same triangles as before, but the other colour now ends up on top.
    Fixture f;
    const auto red = [](ImDrawList& d) {
        d.AddRectFilled(ImVec2(100, 100), ImVec2(300, 300), 0xFF0000FF);
    };
    const auto blue = [](ImDrawList& d) {
        d.AddRectFilled(ImVec2(200, 200), ImVec2(400, 400), 0xFFFF0000);
    };
    f.frame([&](ImDrawList& d) {
        red(d);
        blue(d);
    });
    const auto rects = f.frame([&](ImDrawList& d) {
        blue(d);
        red(d);
    });
    ASSERT_TRUE(rects.has_value());
    bool covered = false;
    // Red spans 100..300 and blue 200..400, so only 200..300 looks different after the swap. One
    // region must hold that whole box; more damage than this is allowed.
    for (const auto& r : *rects)
        covered = covered || contains(r, ImVec2(200, 200), ImVec2(300, 300));
    EXPECT_TRUE(covered);
}

TEST(DrawDamage, AShapeInsertedAmongOthersIsItsOwnRegion) {
    // Everything after it moves along in the frame, but keeps its order.
    Fixture f;
    const auto paint = [](bool inserted) {
        // The flag is captured by value because the returned painter outlives this call.
        return [inserted](ImDrawList& d) {
            d.AddRectFilled(ImVec2(50, 50), ImVec2(100, 100), 0xFF00FF00);
            d.AddText(ImVec2(50, 200), 0xFFFFFFFF, "before");
            if (inserted) d.AddRectFilled(ImVec2(450, 350), ImVec2(500, 400), 0xFF0000FF);
            d.AddRectFilled(ImVec2(800, 600), ImVec2(850, 650), 0xFFFF0000);
            d.AddText(ImVec2(700, 100), 0xFFFFFFFF, "after");
        };
    };
    f.frame(paint(false));
    const auto rects = f.frame(paint(true));
    ASSERT_TRUE(rects.has_value());
    ASSERT_EQ(rects->size(), 1u);
    const DamageRect& r = rects->front();
    EXPECT_TRUE(contains(r, ImVec2(450, 350), ImVec2(500, 400)));
    // A margin of 2 pixels around the inserted square, 450 - 2 = 448 to 500 + 2 = 502. It fails if
    // the shapes drawn after the square are reported merely because their place in the buffers
    // moved.
    EXPECT_TRUE(contains({448, 348, 502, 402}, ImVec2(r.x0, r.y0), ImVec2(r.x1, r.y1)));
}

TEST(DrawDamage, ChangesOutsideTheClipRectangleAreInvisible) {
    Fixture f;
    const auto paint = [](float x) {
        return [x](ImDrawList& d) {
            d.PushClipRect(ImVec2(0, 0), ImVec2(200, 200));
            // The rectangle lies at y 300..320, below the clip's lower edge at 200. Moving x from
            // 10 to 50 changes its vertices but not one visible pixel.
            d.AddRectFilled(ImVec2(x, 300), ImVec2(x + 20, 320), 0xFFFFFFFF);
            d.PopClipRect();
        };
    };
    f.frame(paint(10));
    const auto rects = f.frame(paint(50));
    ASSERT_TRUE(rects.has_value());
    EXPECT_TRUE(rects->empty());
}

TEST(DrawDamage, AFrameWithMuchMoreThanTheLastOneIsCompared) {
    // The last frame drew nothing of its own; this one draws far more than it.
    Fixture f;
    f.frame([](ImDrawList&) {});
    const auto rects = f.frame([](ImDrawList& d) {
        // The squares are 2 pixels wide and 4 apart. The last starts at 20 + 4 * 99 = 416 and ends
        // at 418, the right edge checked below, and the whole row must come back as a single
        // region.
        for (int i = 0; i < 100; ++i) {
            const float x = 20.0f + 4.0f * i;
            d.AddRectFilled(ImVec2(x, 20), ImVec2(x + 2, 22), 0xFFFFFFFF);
        }
    });
    ASSERT_TRUE(rects.has_value());
    ASSERT_EQ(rects->size(), 1u);
    EXPECT_TRUE(contains(rects->front(), ImVec2(20, 20), ImVec2(418, 22)));
}

TEST(DrawDamage, ManyScatteredChangesBecomeAFewRegions) {
    Fixture f;
    const auto dots = [](unsigned colour) {
        return [colour](ImDrawList& d) {
            // The dots step right by 45 pixels and cycle through five rows: dot 7 is at x = 20 +
            // 315 = 335 and y = 20 + 35 * 2 = 90. All of them change colour, so regions have to be
            // merged to stay within the limit.
            for (int i = 0; i < 20; ++i) {
                const float x = 20.0f + 45.0f * i;
                const float y = 20.0f + 35.0f * (i % 5);
                d.AddRectFilled(ImVec2(x, y), ImVec2(x + 4, y + 4), colour);
            }
        };
    };
    f.frame(dots(0xFF0000FF));
    const auto rects = f.frame(dots(0xFF00FF00));
    ASSERT_TRUE(rects.has_value());
    EXPECT_LE(rects->size(), DrawDamage::kMaxRects);
    // Merging may take in unchanged pixels but must not lose a dot, so each has to lie whole
    // within one region.
    for (int i = 0; i < 20; ++i) {
        const float x = 20.0f + 45.0f * i, y = 20.0f + 35.0f * (i % 5);
        bool covered = false;
        for (const auto& r : *rects)
            covered = covered || contains(r, ImVec2(x, y), ImVec2(x + 4, y + 4));
        EXPECT_TRUE(covered) << "dot " << i;
    }
}

TEST(DrawDamage, WholeDisplayWhenMostOfItChangesOrCannotBeCompared) {
    Fixture f;
    // Fills 700 of the 800 rows, 87.5 per cent of the display, enough for the answer to be the
    // whole display instead of a list.
    const auto fill = [](unsigned colour) {
        return
            [colour](ImDrawList& d) { d.AddRectFilled(ImVec2(0, 0), ImVec2(1000, 700), colour); };
    };
    f.frame(fill(0xFF000000));
    EXPECT_FALSE(f.frame(fill(0xFF101010)).has_value()) << "most of the display changed";
    // A whole-display answer still records its frame as the new baseline, so the identical frame
    // after it can be compared again. The same holds after invalidate.
    ASSERT_TRUE(f.frame(fill(0xFF101010)).has_value());
    f.damage.invalidate();
    EXPECT_FALSE(f.frame(fill(0xFF101010)).has_value()) << "after invalidate";
    EXPECT_TRUE(f.frame(fill(0xFF101010)).has_value());
}

TEST(DrawDamage, WindowsChangingOrderRedrawEverything) {
    Fixture f;
    const auto two_windows = [&](const char* front) {
        f.ui.frame([&] {
            for (const char* name : {"one", "two"}) {
                // The second letter tells "one" from "two". The windows span 10..210 and 60..260,
                // so they overlap and their order is visible.
                ImGui::SetNextWindowPos(name[1] == 'n' ? ImVec2(10, 10) : ImVec2(60, 60));
                ImGui::SetNextWindowSize(ImVec2(200, 200));
                ImGui::Begin(name);
                ImGui::End();
            }
            // Focusing by name looks up an existing window, so it comes after both have been
            // begun. It also brings that window to the front.
            ImGui::SetWindowFocus(front);
        });
        return f.damage.update(*ImGui::GetDrawData());
    };
    // The first two frames let the windows and their order settle. The third proves that an
    // unchanged order can be compared, so the empty optional from the fourth comes from the new
    // order.
    two_windows("two");
    two_windows("two");
    ASSERT_TRUE(two_windows("two").has_value());
    EXPECT_FALSE(two_windows("one").has_value());
}

TEST(DrawDamage, DrawClippedNarrowsEveryCommandAndRestoresIt) {
    HeadlessUi ui(ImVec2(1000, 800));
    ui.frame([] {
        canvas([](ImDrawList& d) { d.AddRectFilled(ImVec2(0, 0), ImVec2(500, 500), 0xFFFFFFFF); });
    });
    ImDrawData& data = *ImGui::GetDrawData();
    // Copies of the clip rectangles in list and then command order; the closing loop walks the
    // same order with one running index.
    std::vector<ImVec4> before;
    for (int n = 0; n < data.CmdListsCount; ++n)
        for (auto& cmd : data.CmdLists[n]->CmdBuffer) before.push_back(cmd.ClipRect);
    int calls = 0;
    // ClipRect holds the upper left corner in x and y and the lower right one in z and w, so the
    // four limits match the DamageRect's fields in order.
    draw_clipped(data, DamageRect{100, 120, 300, 340}, [&](ImDrawData& d) {
        ++calls;
        for (int n = 0; n < d.CmdListsCount; ++n) {
            for (auto& cmd : d.CmdLists[n]->CmdBuffer) {
                EXPECT_GE(cmd.ClipRect.x, 100);
                EXPECT_GE(cmd.ClipRect.y, 120);
                EXPECT_LE(cmd.ClipRect.z, 300);
                EXPECT_LE(cmd.ClipRect.w, 340);
            }
        }
    });
    // Exactly one call: with none, the checks inside the callback would pass unnoticed.
    EXPECT_EQ(calls, 1);
    std::size_t i = 0;
    for (int n = 0; n < data.CmdListsCount; ++n)
        for (auto& cmd : data.CmdLists[n]->CmdBuffer) {
            EXPECT_EQ(cmd.ClipRect.x, before[i].x);
            EXPECT_EQ(cmd.ClipRect.w, before[i].w);
            ++i;
        }
}

// What the ride screen gains: within a second, a new power reading repaints the number and
// the newest end of the charts, a small part of the window.
// Stands in for a renderer callback that changes how what follows is blended.
void blend_differently(const ImDrawList*, const ImDrawCmd*) {}

TEST(DrawDamage, TheSameShapeUnderAnotherRenderStateIsDamaged) {
    // The card's triangles do not change, only the state the callbacks before it leave: a
    // callback left unreset (or reset again) makes the card blend differently.
    const auto shade = [](ImDrawList& d) {
        d.AddRectFilled(ImVec2(20, 20), ImVec2(60, 60), 0xFF204060);
    };
    const auto card = [](ImDrawList& d) {
        d.AddRectFilled(ImVec2(500, 400), ImVec2(900, 700), 0x80405060);
    };
    using Paint = std::function<void(ImDrawList&)>;
    // A callback is a command in the draw list and affects what is drawn after it. Here only the
    // shade falls under the changed blending; in reset_lost both shapes do, and in no_callbacks
    // neither does.
    const Paint reset_after_shade = [&](ImDrawList& d) {
        d.AddCallback(blend_differently, nullptr);
        shade(d);
        // ImDrawCallback_ResetRenderState is a marker value that renderer backends recognise, not
        // a function to be called.
        d.AddCallback(ImDrawCallback_ResetRenderState, nullptr);
        card(d);
    };
    const Paint reset_lost = [&](ImDrawList& d) {
        d.AddCallback(blend_differently, nullptr);
        shade(d);
        card(d);
    };
    const Paint no_callbacks = [&](ImDrawList& d) {
        shade(d);
        card(d);
    };
    // The card's state differs between before and after in each row, so its damage is always
    // expected. The shade's differs only in the last row, where a callback appears ahead of it.
    struct Case {
        const char* name;
        Paint before, after;
        bool shade_damaged;
    };
    const Case cases[] = {
        {"the reset is lost", reset_after_shade, reset_lost, false},
        {"the reset comes back", reset_lost, reset_after_shade, false},
        {"a state is set before both", no_callbacks, reset_lost, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Fixture for each row keeps the previous row's last frame from serving as the
        // baseline.
        Fixture f;
        f.frame(c.before);
        const auto rects = f.frame(c.after);
        ASSERT_TRUE(rects.has_value());
        bool card_damaged = false, shade_damaged = false;
        for (const auto& r : *rects) {
            card_damaged = card_damaged || contains(r, ImVec2(500, 400), ImVec2(900, 700));
            shade_damaged = shade_damaged || contains(r, ImVec2(20, 20), ImVec2(60, 60));
        }
        EXPECT_TRUE(card_damaged);
        // Equality also catches excess: in the first two rows no region may hold the shade.
        EXPECT_EQ(shade_damaged, c.shade_damaged);
    }
}

TEST(DrawDamage, AnUnchangedFrameWithCallbacksIsNothing) {
    Fixture f;
    const auto paint = [](ImDrawList& d) {
        d.AddCallback(blend_differently, nullptr);
        d.AddRectFilled(ImVec2(20, 20), ImVec2(60, 60), 0xFF204060);
        d.AddCallback(ImDrawCallback_ResetRenderState, nullptr);
        d.AddRectFilled(ImVec2(500, 400), ImVec2(900, 700), 0x80405060);
    };
    // The same callbacks at the same places must compare as equal, or a screen that uses them
    // would be repainted on every frame.
    f.frame(paint);
    const auto rects = f.frame(paint);
    ASSERT_TRUE(rects.has_value());
    EXPECT_TRUE(rects->empty());
}

TEST(DrawDamage, ANewPowerReadingOnTheDashboardIsASmallRegion) {
    namespace ev = devices::event;
    pelmora::testing::UiHarness h;
    h.send(ev::RoleStatus{core::DeviceRole::Trainer, devices::ConnectionState::Connected});
    h.app->start_free_ride();
    // Ten seconds of readings, 40 steps of 250 ms, alternating between 240 and 180 so that the
    // dashboard has a varied history before the measurement.
    for (int i = 0; i < 40; ++i) {
        h.send(ev::TrainerData{i % 2 ? 180.0f : 240.0f, 90.0f, 30.0f, 0.0f});
        h.advance(250ms);
        h.frame();
    }
    DrawDamage damage;
    // The result is dropped on purpose: this first update only records the baseline.
    damage.update(*ImGui::GetDrawData());

    // Only the first value differs from the readings before; the other three stay the same so that
    // they add no changes of their own.
    h.send(ev::TrainerData{215.0f, 90.0f, 30.0f, 0.0f});
    h.advance(100ms);  // before the next quarter-second sample
    h.frame();
    const auto rects = damage.update(*ImGui::GetDrawData());
    ASSERT_TRUE(rects.has_value());
    ASSERT_FALSE(rects->empty());
    // Three per cent of 1440 by 900, which is 38880 square pixels.
    EXPECT_LT(total_area(*rects), 0.03f * 1440 * 900);
}

}  // namespace
}  // namespace pelmora::window
