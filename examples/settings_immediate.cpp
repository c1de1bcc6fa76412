// The same settings form in immediate mode: one function draws it every frame from the
// application's own data, and the public TestDriver plays the user.
#include <cstdio>
#include <string>
#include <vector>

#include <veltrin/ui.hpp>
#include <veltrin/ui/test_driver.hpp>

namespace ui = veltrin::ui;

struct Settings {
    std::string name;
    bool dark = false;
    float volume = 0;
    int quality = 1;
    int saves = 0;
};

const std::vector<std::string> kQualities{"Low", "Medium", "High"};

// Rectangles are absolute; nothing is laid out for you in immediate mode.
void settings_form(ui::Ui& ui, Settings& s) {
    ui.panel({20, 20, 360, 330}, "Settings", true);  // panel() draws the title itself
    ui.text_field("name", {40, 70, 320, 36}, s.name, "Display name");
    ui.checkbox("dark", {40, 116, 320, 30}, "Dark mode", s.dark);
    ui.slider("volume", {40, 156, 320, 30}, s.volume, 0, 100);
    ui.combo("quality", {40, 196, 320, 36}, kQualities, s.quality);
    ui.disabled(s.name.empty());  // Save stays dimmed and inert until there is a name
    if (ui.button("save", {40, 290, 120, 36}, "Save")) ++s.saves;
}

int main() {
    Settings settings;
    ui::Ui ui;
    ui::Canvas canvas;
    ui::TestDriver driver(ui, canvas, [&](ui::Ui& u) { settings_form(u, settings); });
    driver.click({100, 308});  // Save while disabled: nothing
    driver.click({60, 88});
    driver.type("Ada");
    driver.click({50, 131});
    driver.drag({60, 171}, {400, 171});
    driver.click({200, 214});  // opens the combo's popup below it ...
    driver.click({200, 320});  // ... and picks its third option
    driver.click({100, 308});

    std::printf("immediate: name=%s dark=%s volume=%.0f quality=%s saves=%d\n",
                settings.name.c_str(), settings.dark ? "on" : "off", settings.volume,
                kQualities[static_cast<std::size_t>(settings.quality)].c_str(), settings.saves);
    return 0;
}
