// A headless program served over AT-SPI for the real-client test: a scene of the controls
// the client operates, run frame by frame without a window, waiting on the bus between frames.
// Buttons let the client drive what it cannot type: "Press Tab" sends Tab in the next frame,
// "Open dialog" opens a modal message box, "Notify" shows a notification. Ends after
// 60 seconds or when "Quit" is clicked.
#include <poll.h>

#include <chrono>
#include <memory>

#include "veltrin/ui.hpp"
#include "veltrin/ui/accessibility.hpp"
#include "veltrin/ui/atspi.hpp"

using namespace veltrin::ui;

int main() {
    Scene scene;
    Panel& root = *scene.root();
    root.arrangement = Panel::Arrangement::column;
    SceneAccessibility access(scene);
    access.title = "Accessibility test";

    auto status = root.emplace<Label>("Ready");
    auto save = root.emplace<Button>("Save");
    save->on_activate = [&](Widget&) { status->text = "Saved"; };
    auto bold = root.emplace<CheckBox>("Bold");
    auto volume_label = root.emplace<Label>("Volume");
    auto volume = root.emplace<Slider>(2);
    volume->range(0, 10);
    volume->step(0.5);
    access.label(volume, volume_label);
    auto name_label = root.emplace<Label>("Name");
    auto name = root.emplace<TextField>("héllo");
    name->max_length = 64;
    access.label(name, name_label);
    auto list = root.emplace<ListBox>();
    list->frame.h = 120;
    auto tree = root.emplace<TreeView>();
    auto docs = std::make_shared<TreeNode>("Docs");
    docs->node(std::make_shared<TreeNode>("a.txt"));
    tree->root(docs);
    tree->frame.h = 100;
    bool tab = false;
    bool quit = false;
    root.emplace<Button>("Press Tab")->on_activate = [&](Widget&) { tab = true; };
    root.emplace<Button>("Open dialog")->on_activate = [&](Widget&) {
        std::make_shared<MessageBox>("Confirm", "Really delete?")->open(scene);
    };
    root.emplace<Button>("Notify")->on_activate = [&](Widget&) {
        std::make_shared<Notification>("Saved", "All files written")->show(scene, 30);
    };
    root.emplace<Button>("Quit")->on_activate = [&](Widget&) { quit = true; };

    Canvas canvas;
    const auto frame = [&](double time) {
        Input input;
        input.tab = tab;
        tab = false;
        canvas.begin(800, 1000, scene.theme);
        scene.frame(canvas, input, time);
        access.update();
    };
    frame(0);
    AtspiBridge bridge(access, "veltrin-a11y-test");
    if (!bridge.enabled()) return 2;
    const auto start = std::chrono::steady_clock::now();
    while (!quit) {
        const double time =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (time > 60) return 3;
        pollfd fd{bridge.descriptor(), POLLIN, 0};
        poll(&fd, 1, 20);
        bridge.process();
        frame(time);
        bridge.process();
    }
    return 0;
}
