// A headless tour of both ways to build an interface: a retained Scene with a button and a
// text field driven by synthetic input, and an immediate-mode frame with a slider. It prints
// what happened and how many drawing commands each frame produced.
#include <iostream>

#include <veltrin/ui.hpp>

namespace ui = veltrin::ui;

int main() {
    // Retained: the scene owns the tree and turns each frame's Input into events.
    ui::Scene scene;
    ui::Canvas canvas;
    auto button = scene.root()->emplace<ui::Button>("Save");
    button->frame = {20, 20, 120, 36};
    int saves = 0;
    button->on_activate = [&](ui::Widget&) { ++saves; };
    auto name = scene.root()->emplace<ui::TextField>("");
    name->frame = {20, 70, 240, 36};
    name->placeholder = "Name";

    auto run = [&](const ui::Input& input, double time) {
        canvas.begin(800, 600, scene.theme);
        scene.frame(canvas, input, time);
    };
    ui::Input press;
    press.pointer = {30, 30};
    press.pointer_down = press.pointer_pressed = true;
    run(press, 0.0);
    ui::Input release;
    release.pointer = {30, 30};
    release.pointer_released = true;
    run(release, 0.1);

    scene.focus(name);
    ui::Input typing;
    typing.text = "Ada 中文";
    run(typing, 0.2);
    std::cout << "retained: " << saves << " save, text \"" << name->text << "\", "
              << canvas.commands.size() << " commands\n";

    // Immediate: controls are function calls; only small per-ID state survives frames.
    ui::Ui imm;
    float volume = 0.5f;
    canvas.begin(800, 600, ui::Theme{});
    imm.begin(canvas, ui::Input{});
    imm.panel({10, 10, 300, 120}, "Mixer", true);
    imm.slider("volume", {26, 60, 260, 30}, volume, 0, 1);
    imm.end();
    std::cout << "immediate: volume " << volume << ", " << canvas.commands.size()
              << " commands\n";
    return 0;
}
