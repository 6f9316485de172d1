/*
 * Runs Dear ImGui frames without a window or renderer and feeds them made-up input. The input
 * helpers change the IO state and then run frames with the caller's draw function, while the probe
 * collects the items drawn. Each frame clears the probe first, so clicking by label needs an
 * earlier frame that drew the item. Contexts share one font atlas.
 */
#include "support/headless_ui.hpp"

namespace pelmora::testing {

namespace {
// One atlas for every test context: the fonts are baked once per test process.
ImFontAtlas& shared_atlas() {
    // A context that was given an atlas does not own it, so destroying one test's context leaves
    // the baked fonts for the next.
    static ImFontAtlas* atlas = new ImFontAtlas();
    return *atlas;
}
}  // namespace

HeadlessUi::HeadlessUi(ImVec2 display_size) {
    context_ = ImGui::CreateContext(&shared_atlas());
    ImGuiIO& io = ImGui::GetIO();
    // Without a file name ImGui neither loads nor saves window positions, so no layout carries
    // over between runs.
    io.IniFilename = nullptr;
    io.DisplaySize = display_size;
    // Time passes by frames, not by the real clock. Two `click_at` calls in a row press four
    // frames apart, about 0.07 s, which ImGui's default timing takes as a double click when the
    // position is the same.
    io.DeltaTime = 1.0f / 60.0f;
    io.KeyMap[ImGuiKey_Space] = kKeySpace;
    io.KeyMap[ImGuiKey_Escape] = kKeyEscape;
    io.KeyMap[ImGuiKey_Enter] = kKeyEnter;
    io.KeyMap[ImGuiKey_UpArrow] = kKeyUp;
    io.KeyMap[ImGuiKey_DownArrow] = kKeyDown;
    ui::install_item_probe(&probe_);
}

HeadlessUi::~HeadlessUi() {
    // The probe is a member, so it must be uninstalled before it goes away.
    ui::install_item_probe(nullptr);
    ImGui::DestroyContext(context_);
}

void HeadlessUi::frame(const std::function<void()>& draw) {
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    // No renderer: building the atlas is all the toolkit needs to lay out text.
    if (!io.Fonts->IsBuilt()) {
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // Called for its side effect of building the atlas; the pixels are not used and stay the
        // atlas's own.
        io.Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
    }
    probe_.clear();
    ImGui::NewFrame();
    draw();
    ImGui::Render();
}

std::string HeadlessUi::frame_text(const std::function<void()>& draw) {
    // The toolkit hands a finished log to the clipboard; catching it there needs nothing of
    // the toolkit's internals.
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    const auto saved_fn = io.SetClipboardTextFn;
    void* const saved_data = io.ClipboardUserData;
    std::string text;
    io.ClipboardUserData = &text;
    // The hook is a plain function pointer and cannot capture, so the string reaches it through
    // the user data.
    io.SetClipboardTextFn = [](void* out, const char* logged) {
        *static_cast<std::string*>(out) = logged;
    };
    frame([&] {
        ImGui::LogToClipboard();
        draw();
        ImGui::LogFinish();
    });
    // `text` is local, so the context must not keep pointing at it after the return.
    io.SetClipboardTextFn = saved_fn;
    io.ClipboardUserData = saved_data;
    return text;
}

void HeadlessUi::move_mouse(ImVec2 position) {
    ImGui::SetCurrentContext(context_);
    ImGui::GetIO().MousePos = position;
}

void HeadlessUi::click_at(ImVec2 position, const std::function<void()>& draw) {
    ImGuiIO& io = ImGui::GetIO();
    move_mouse(position);
    frame(draw);
    io.MouseDown[0] = true;
    frame(draw);
    io.MouseDown[0] = false;
    frame(draw);
    // One more frame so that what the click changed is drawn (and probed) before the next step.
    frame(draw);
}

bool HeadlessUi::click(std::string_view label, const std::function<void()>& draw) {
    auto item = probe_.find(label);
    if (!item) return false;
    // Aims at the middle of the rectangle: an item from (100, 40) to (180, 60) is clicked at (140,
    // 50).
    click_at(ImVec2((item->min.x + item->max.x) / 2, (item->min.y + item->max.y) / 2), draw);
    return true;
}

bool HeadlessUi::ctrl_click(std::string_view label, const std::function<void()>& draw) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = true;
    const bool clicked = click(label, draw);
    // Released even when no item was found, so Ctrl does not leak into later frames.
    io.KeyCtrl = false;
    return clicked;
}

void HeadlessUi::wheel(ImVec2 position, float lines, const std::function<void()>& draw) {
    move_mouse(position);
    frame(draw);
    // ImGui clears the wheel at the end of a frame, so the second frame does not scroll again.
    ImGui::GetIO().MouseWheel = lines;
    frame(draw);
    frame(draw);
}

void HeadlessUi::press_key(int key, bool shift, const std::function<void()>& draw) {
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.KeyShift = shift;
    io.KeysDown[key] = true;
    frame(draw);
    io.KeysDown[key] = false;
    // Shift covers only the frame in which the key goes down.
    io.KeyShift = false;
    frame(draw);
    frame(draw);
}

void HeadlessUi::type(std::string_view text, const std::function<void()>& draw) {
    ImGui::SetCurrentContext(context_);
    // The copy supplies the terminating null that a string view need not have.
    ImGui::GetIO().AddInputCharactersUTF8(std::string(text).c_str());
    frame(draw);
    frame(draw);
}

}  // namespace pelmora::testing
