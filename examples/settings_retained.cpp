// A settings form built as a retained widget tree, then used through the public TestDriver
// the way a person would use it: type a name, tick a box, drag a slider, save.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <veltrin/ui.hpp>
#include <veltrin/ui/test_driver.hpp>

namespace ui = veltrin::ui;

int main() {
    ui::Scene scene;
    auto form = scene.root()->emplace<ui::GroupBox>("Settings");  // a GroupBox draws its title
    form->frame = {20, 20, 360, 330};
    form->arrangement = ui::Panel::Arrangement::column;  // children get the column's width
    auto name = form->emplace<ui::TextField>();
    name->placeholder = "Display name";
    auto dark = form->emplace<ui::CheckBox>("Dark mode");  // checked: dark->selected()
    auto volume = form->emplace<ui::Slider>();
    volume->range(0, 100);
    auto quality =
        form->emplace<ui::ComboSelect>(std::vector<std::string>{"Low", "Medium", "High"});
    quality->select(1);
    auto save = form->emplace<ui::Button>("Save");
    int saves = 0;
    // The callback receives its widget as Widget&, and holds other widgets weakly, so the
    // tree does not keep itself alive through its own callbacks.
    save->on_activate = [&saves, weak_name = std::weak_ptr(name)](ui::Widget&) {
        if (auto field = weak_name.lock(); field && !field->text.empty()) ++saves;
    };

    ui::Canvas canvas;
    ui::TestDriver driver(scene, canvas);  // 800 x 600 frames
    driver.idle();                         // the first frame lays the form out
    driver.click(*name);
    driver.type("Ada");
    driver.click(*dark);
    const ui::Rect track = volume->bounds;
    driver.drag({track.x + 10, track.y + track.h / 2}, {track.x + track.w + 50, track.y + 10});
    quality->select(2);
    driver.click(*save);

    std::printf("retained: name=%s dark=%s volume=%.0f quality=%s saves=%d\n", name->text.c_str(),
                dark->selected() ? "on" : "off", volume->value(), quality->value().c_str(), saves);
    return 0;
}
