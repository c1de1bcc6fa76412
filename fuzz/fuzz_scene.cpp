// libFuzzer target for Scene: a tree holding every control kind, driven by a decoded stream of
// Input frames and a few tree operations.
//
// The tree: the 68 control kinds from the registry in a grid over a 1280 x 800 frame, and a
// card holding a text field, a combo and a list. The input is a sequence of steps, each one
// byte picking the step and its arguments:
//
//   0..4  a frame: pointer position (NaN and huge values included), primary and secondary
//         button events, wheel, one key of the scene's key table with modifiers and edit
//         flags, typed and pasted bytes (possibly invalid UTF-8), the time step
//   5     focus a widget of the tree, or nothing
//   6     close the top overlay
//   7     lay the scene out at another size
//
// After every frame the focus is null or in the focus order (Scene::focus may take a widget
// that a modal overlay hides; the next frame drops it). After every step: the pointer capture
// and the hover widget belong to this scene (their top ancestor is the root, an overlay or a
// notice, and they point back at the scene); every overlay points at the scene; an overlay
// that was shown and is no longer (closed) is detached: no widget of its subtree points at the
// scene or stays hovered or pressed. A frame never throws, leaves no shaped clip open and
// writes only finite values.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz_support.hpp"
#include "veltrin/ui.hpp"
#include "veltrin/ui/registry.hpp"

namespace {

using namespace veltrin::ui;

constexpr const char* kTarget = "scene";
constexpr float kWidth = 1280;
constexpr float kHeight = 800;

// Key byte -> (virtual key, the Input flag it sets).
struct KeyEntry {
    int key;
    bool Input::*flag;
};
constexpr KeyEntry kKeys[] = {
    {0, nullptr},
    {keys::backspace, &Input::backspace},
    {keys::tab, &Input::tab},
    {keys::enter, &Input::enter},
    {keys::escape, &Input::escape},
    {keys::space, &Input::space},
    {keys::page_up, &Input::page_up},
    {keys::page_down, &Input::page_down},
    {keys::end, &Input::end},
    {keys::home, &Input::home},
    {keys::left, &Input::left},
    {keys::up, &Input::up},
    {keys::right, &Input::right},
    {keys::down, &Input::down},
    {keys::del, &Input::del},
    {'A', &Input::select_all},
    {'C', &Input::copy},
    {'X', &Input::cut},
    {'Z', &Input::undo},
    {'Y', &Input::redo},
    {'K', nullptr},
};

const Widget* top_of(const Widget* w) {
    while (w->parent != nullptr)
        w = w->parent;
    return w;
}

struct Harness {
    Scene scene;
    Canvas canvas;
    std::vector<std::shared_ptr<Widget>> widgets;  // every widget placed, for focus steps
    std::vector<std::weak_ptr<Widget>> shown;      // every overlay seen so far
    Vec2 size{kWidth, kHeight};
    double time = 0;

    Harness() {
        const auto& registry = control_registry();
        const int columns = 10;
        const float cell_w = kWidth / columns;
        const float cell_h = kHeight / 8;
        for (std::size_t i = 0; i < registry.size(); ++i) {
            auto w = registry[i].factory();
            w->frame = {static_cast<float>(i % columns) * cell_w + 2,
                        static_cast<float>(i / columns) * cell_h + 2, cell_w - 4, cell_h - 4};
            scene.root()->add(w);
            widgets.push_back(w);
        }
        auto card = scene.root()->emplace<Card>("Card");
        card->frame = {kWidth - 380, kHeight - 100 - 4, 376, 100};
        card->arrangement = Panel::Arrangement::column;
        widgets.push_back(card);
        widgets.push_back(card->emplace<TextField>("text 文字"));
        widgets.push_back(
            card->emplace<ComboSelect>(std::vector<std::string>{"One", "Two", "Three"}));
        widgets.push_back(card->emplace<ListBox>());
    }

    bool belongs(const Widget& w) const {
        if (w.scene != &scene) return false;
        const Widget* top = top_of(&w);
        if (top == scene.root().get()) return true;
        for (const auto& o : scene.overlays)
            if (o.widget.get() == top) return true;
        for (const auto& n : scene.notices)
            if (n.widget.get() == top) return true;
        return false;
    }

    static bool detached(const Widget& w) {
        if (w.scene != nullptr || w.hovered || w.pressed) return false;
        return std::all_of(w.children.begin(), w.children.end(),
                           [](const auto& c) { return !c || detached(*c); });
    }

    void check(bool after_frame) {
        if (const auto& focus = scene.focus(); focus && after_frame) {
            const auto order = scene.focus_order();
            FUZZ_REQUIRE(std::find(order.begin(), order.end(), focus) != order.end());
        }
        if (scene.capture) FUZZ_REQUIRE(belongs(*scene.capture));
        if (scene.hover) FUZZ_REQUIRE(belongs(*scene.hover));
        for (const auto& o : scene.overlays) {
            FUZZ_REQUIRE(o.widget && o.widget->scene == &scene);
            if (std::none_of(shown.begin(), shown.end(),
                             [&](const auto& s) { return s.lock() == o.widget; }))
                shown.push_back(o.widget);
        }
        for (const auto& weak : shown) {
            const auto w = weak.lock();
            if (!w) continue;
            const bool open = std::any_of(scene.overlays.begin(), scene.overlays.end(),
                                          [&](const auto& o) { return o.widget == w; });
            // A closed overlay that nobody re-attached to the tree.
            if (!open && w->parent == nullptr) FUZZ_REQUIRE(detached(*w));
        }
    }

    void frame(fuzz::Reader& r) {
        Input in;
        in.pointer = {r.coordinate(0, 5.0f), r.coordinate(0, 3.2f)};
        const std::uint8_t buttons = r.byte();
        in.pointer_pressed = buttons & 1;
        in.pointer_down = (buttons & 1) || (buttons & 4);
        in.pointer_released = buttons & 2;
        in.secondary_pressed = buttons & 8;
        in.secondary_released = buttons & 16;
        if (buttons & 32) in.wheel = static_cast<float>(static_cast<std::int8_t>(r.byte())) / 8;
        if (buttons & 64) {
            in.text = r.bytes();
            in.paste = r.bytes();
        }
        in.cancel = (buttons & 0xC0) == 0xC0;
        const KeyEntry& key = kKeys[r.byte() % std::size(kKeys)];
        in.key = key.key;
        if (key.flag != nullptr) in.*key.flag = true;
        const std::uint8_t modifiers = r.byte();
        in.shift = modifiers & 1;
        in.ctrl = modifiers & 2;
        in.alt = modifiers & 4;
        // Quick repeats give double clicks; long gaps let tooltips and notices time out.
        time += static_cast<double>(r.byte()) / 64;

        canvas.begin(size.x, size.y, scene.theme);
        scene.frame(canvas, in, time);
        FUZZ_REQUIRE(canvas.clip_stack.empty());
        for (const Command& c : canvas.commands)
            for (float v : c.values)
                FUZZ_REQUIRE(std::isfinite(v));
    }

    void step(fuzz::Reader& r) {
        const std::uint8_t op = r.byte() % 8;
        if (op <= 4) {
            frame(r);
        } else if (op == 5) {
            const std::size_t pick = r.byte();
            scene.focus(pick < widgets.size() ? widgets[pick] : nullptr);
        } else if (op == 6) {
            scene.close_top();
        } else {
            size = {64 + static_cast<float>(r.byte()) * 8, 64 + static_cast<float>(r.byte()) * 5};
            scene.layout(size.x, size.y);
        }
        check(op <= 4);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Reader r(data, size);
    Harness h;
    for (int steps = 0; !r.done() && steps < 200; ++steps)
        h.step(r);
    return 0;
}
