// The gallery's scene: every control of the registry on a page of its category, the live
// material settings, an immediate-mode page, the command palette and notifications.
//
//   kPages        the pages: the registry's nine categories, then "material" and "immediate"
//   Tile          a titled box holding one control (and an "Open" button for an overlay)
//   configure     representative content for a control made by the registry's factory
//   Gallery       builds the scene, lays it out for a viewport, switches pages and themes,
//                 draws the immediate-mode page
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <veltrin/ui.hpp>

namespace gallery {

namespace ui = veltrin::ui;

// Spacing used by Gallery::layout around and between the header, the sidebar and the pages.
inline constexpr float kMargin = 16;
inline constexpr float kHeaderHeight = 56;
inline constexpr float kSidebarWidth = 210;

// One sidebar entry and page. Its position in kPages is its page index.
struct PageInfo {
    const char* id;        // the --page name
    const char* title;     // shown in the sidebar
    const char* category;  // the registry category, or null for the extra pages
};

// The order matters. build_pages creates the nine category panes in this order and then the
// material and immediate panes, so an index here is also the index into Gallery::pages and the
// sidebar's items. Only the last two entries have a null category.
inline constexpr std::array<PageInfo, 11> kPages{{
    {"basic", "基础 Basics", "基础"},
    {"input", "输入 Input", "输入"},
    {"value", "数值 Values", "数值"},
    {"choice", "选择 Choice", "选择"},
    {"data", "数据 Data", "数据"},
    {"layout", "布局 Layout", "布局"},
    {"navigation", "导航 Navigation", "导航"},
    {"menus", "菜单与弹层 Menus", "菜单与弹层"},
    {"feedback", "反馈 Feedback", "反馈"},
    {"material", "材质 Material", nullptr},
    {"immediate", "即时模式 Immediate", nullptr},
}};
// Must equal the number of category entries: build_pages searches only the indices below it for a
// category.
inline constexpr std::size_t kMaterialPage = 9;
inline constexpr std::size_t kImmediatePage = 10;

// Index of the page named `id`, or kPages.size() when there is none.
inline std::size_t page_index(std::string_view id) {
    // A linear scan by id. An unknown id returns kPages.size(), and show_page clamps that to the
    // last page.
    for (std::size_t i = 0; i < kPages.size(); ++i)
        if (id == kPages[i].id) return i;
    return kPages.size();
}

// A titled box for one control. Controls that fill their box follow its width.
class Tile : public ui::GroupBox {
  public:
    // The control sized in layout; stays null until add_tile sets it.
    std::shared_ptr<ui::Widget> control;
    // Set from configure's result. When false, the control keeps the width configure gave it.
    bool stretch = true;

    // The inset is the margin that layout subtracts on each side and that add_tile uses as the
    // control's left offset.
    explicit Tile(std::string title) : GroupBox(std::move(title)) { inset = 12; }

    // The base layout runs first. The control is then widened to the tile's inner width, floored
    // at zero: a 300-wide tile gives 300 - 2 * 12 = 276.
    void layout(ui::Scene& scene) override {
        GroupBox::layout(scene);
        if (control && stretch) control->frame.w = std::max(0.0f, frame.w - 2 * inset);
    }
};

// Fills the given menu in place and returns it, so a caller can pass a fresh PopupMenu, a
// ContextMenu or an existing menu. Each item gets an empty callback.
inline std::shared_ptr<ui::PopupMenu> edit_menu(std::shared_ptr<ui::PopupMenu> menu) {
    auto more = std::make_shared<ui::PopupMenu>();
    more->item("Export as PNG", {});
    more->item("Export as PDF", {});
    menu->item("剪切 Cut", {});
    menu->item("复制 Copy", {});
    menu->disabled("粘贴 Paste");
    menu->separator();
    menu->checked("Word wrap", true, {});
    menu->submenu("More", more);
    return menu;
}

// A three-level tree; its "docs" node starts collapsed.
inline std::shared_ptr<ui::TreeNode> sample_tree() {
    auto project = std::make_shared<ui::TreeNode>("veltrin");
    auto src = std::make_shared<ui::TreeNode>("src");
    src->node(std::make_shared<ui::TreeNode>("scene.cpp"));
    src->node(std::make_shared<ui::TreeNode>("widgets 控件"));
    auto docs = std::make_shared<ui::TreeNode>("docs");
    docs->node(std::make_shared<ui::TreeNode>("getting-started.md"));
    docs->expanded = false;
    project->node(src);
    project->node(docs);
    project->node(std::make_shared<ui::TreeNode>("README.md"));
    return project;
}

// Representative content for the default instance of `kind`; sets the control's height (and
// its width where it does not fill the tile). Returns whether it fills the tile's width.
inline bool configure(ui::Widget& w, ui::ControlKind kind) {
    using K = ui::ControlKind;
    // Resets the position only. add_tile places the control below the tile's title after this
    // returns.
    w.frame.x = 0;
    w.frame.y = 0;
    switch (kind) {
        case K::Button: {
            auto& b = static_cast<ui::Button&>(w);
            b.text = "保存 Save";
            b.primary = true;
            b.tooltip = "Writes the document";
            return true;
        }
        case K::Label: {
            auto& l = static_cast<ui::Label&>(w);
            l.text = "Veltrin UI 玻璃界面";
            l.size = 17;
            l.weight = 600;
            l.frame.h = 28;
            return true;
        }
        // For the check and choice kinds the casts rely on the factory having made that exact type
        // for the kind.
        case K::CheckBox:
            w.text = "Blur background";
            static_cast<ui::CheckBox&>(w).selected(true);
            return true;
        case K::RadioButton:
            w.text = "本地 Local";
            static_cast<ui::RadioButton&>(w).selected(true);
            return true;
        case K::Switch:
            w.text = "Wi-Fi";
            static_cast<ui::Switch&>(w).selected(true);
            return true;
        case K::TextField: {
            auto& f = static_cast<ui::TextField&>(w);
            f.value("Ada Lovelace 艾达");
            f.placeholder = "Display name";
            return true;
        }
        case K::TextArea: {
            auto& f = static_cast<ui::TextArea&>(w);
            f.value("Glass refracts what lies below.\n玻璃折射其下的内容。\nThird line");
            f.frame.h = 110;
            return true;
        }
        case K::PasswordField:
            static_cast<ui::PasswordField&>(w).value("correct horse");
            return true;
        case K::SearchField:
            static_cast<ui::SearchField&>(w).value("glass");
            return true;
        case K::Slider:
            static_cast<ui::Slider&>(w).value(0.62);
            w.frame.h = 30;
            return true;
        case K::ProgressBar:
            static_cast<ui::ProgressBar&>(w).value(0.45);
            w.frame.h = 24;
            return true;
        case K::ScrollBar:
            static_cast<ui::ScrollBar&>(w).value(0.3);
            w.frame.h = 16;
            return true;
        // Selects index 1 and then index 0, leaving item 0 selected.
        case K::ComboSelect: {
            auto& c = static_cast<ui::ComboSelect&>(w);
            c.items = {"Liquid glass 液态玻璃", "Frosted", "Flat"};
            c.select(1);
            c.select(0);
            return true;
        }
        case K::ComboBox: {
            auto& c = static_cast<ui::ComboBox&>(w);
            c.suggestions = {"Apple", "Banana", "Cherry", "Durian 榴莲"};
            c.value("Banana");
            return true;
        }
        case K::ListBox: {
            auto& l = static_cast<ui::ListBox&>(w);
            l.items = {"Quarterly report.pdf", "设计稿 Design v3", "Shader notes",
                       "Release checklist", "Budget 2026.xlsx"};
            l.select(1);
            l.frame.h = 150;
            return true;
        }
        case K::Spinner: {
            auto& s = static_cast<ui::Spinner&>(w);
            s.range(0, 100);
            s.decimals(0);
            s.number(42);
            return true;
        }
        case K::Tabs: {
            auto& t = static_cast<ui::Tabs&>(w);
            auto general = t.emplace<ui::TabPage>("General");
            general->arrangement = ui::Panel::Arrangement::column;
            general->emplace<ui::CheckBox>("Start at login")->selected(true);
            general->emplace<ui::Switch>("Sync");
            auto advanced = t.emplace<ui::TabPage>("Advanced 高级");
            advanced->arrangement = ui::Panel::Arrangement::column;
            advanced->emplace<ui::Slider>(0.3);
            t.select(0);
            t.frame.h = 170;
            return true;
        }
        case K::MenuBar: {
            w.frame.h = 46;
            for (const char* name : {"File", "Edit", "View"}) {
                auto menu = w.emplace<ui::DropDownMenu>(name);
                menu->frame.w = 76;
                menu->menu = edit_menu(std::make_shared<ui::PopupMenu>());
            }
            return true;
        }
        case K::DropDownMenu: {
            auto& d = static_cast<ui::DropDownMenu&>(w);
            d.text = "Actions ▾";
            d.menu = edit_menu(std::make_shared<ui::PopupMenu>());
            return true;
        }
        case K::RightClickMenu:
        case K::PopupMenu:
        // The registry's instance is filled in place through shared_from_this, which requires it
        // to be owned by a shared_ptr, as the factory's result is in add_tile. The active index is
        // then set to -1.
        case K::ContextMenu: {
            auto& m = static_cast<ui::PopupMenu&>(w);
            edit_menu(std::static_pointer_cast<ui::PopupMenu>(m.shared_from_this()));
            m.active = -1;
            return true;
        }
        case K::ToolBar:
            w.frame.h = 46;
            for (const char* name : {"New", "Open", "Save"})
                w.emplace<ui::Button>(name)->frame.w = 72;
            w.emplace<ui::IconButton>("+");
            return true;
        case K::StatusBar: {
            auto& s = static_cast<ui::StatusBar&>(w);
            s.text = "Ready 就绪";
            s.right_text = "Ln 12, Col 4";
            return true;
        }
        case K::Callout: {
            auto& c = static_cast<ui::Callout&>(w);
            c.text = "提示 Tip";
            c.body = "Press Ctrl+K for the command palette";
            return true;
        }
        case K::Tooltip:
            w.text = "Shown after 0.6 s of hover";
            return true;
        case K::Notification: {
            auto& n = static_cast<ui::Notification&>(w);
            n.text = "通知 Saved";
            n.body = "3 files written to disk";
            return true;
        }
        case K::Dialog:
        case K::Modal:
            w.frame.h = 170;
            w.emplace<ui::Label>("Dialog content 对话框内容")->frame = {20, 60, 260, 24};
            return true;
        case K::MessageBox: {
            auto& m = static_cast<ui::MessageBox&>(w);
            m.text = "确认 Confirm";
            m.message = "Delete 3 files?";
            // The label may be null. When it exists, it is given the message so that it shows the
            // new text.
            if (m.label) m.label->text = m.message;
            return true;
        }
        case K::Panel:
            w.frame.h = 90;
            w.emplace<ui::Label>("A glass panel")->frame = {16, 16, 200, 24};
            return true;
        case K::GroupBox: {
            auto& g = static_cast<ui::GroupBox&>(w);
            g.text = "Options";
            g.arrangement = ui::Panel::Arrangement::column;
            g.emplace<ui::CheckBox>("Shadows")->selected(true);
            g.emplace<ui::CheckBox>("Reflections");
            g.frame.h = 140;
            return true;
        }
        case K::Accordion: {
            auto& a = static_cast<ui::Accordion&>(w);
            a.text = "Details 详情";
            a.arrangement = ui::Panel::Arrangement::column;
            a.emplace<ui::Label>("Size: 2.4 MB");
            a.emplace<ui::Label>("Modified: today");
            a.frame.h = 140;
            return true;
        }
        case K::SplitPane: {
            auto left = w.emplace<ui::Panel>();
            left->emplace<ui::Label>("Left")->frame = {16, 16, 80, 24};
            auto right = w.emplace<ui::Panel>();
            right->emplace<ui::Label>("Right")->frame = {16, 16, 80, 24};
            w.frame.h = 120;
            return true;
        }
        case K::ScrollPane: {
            auto& s = static_cast<ui::ScrollPane&>(w);
            s.arrangement = ui::Panel::Arrangement::column;
            s.spacing = 4;
            for (int i = 1; i <= 12; ++i)
                s.emplace<ui::Label>("Row " + std::to_string(i) + " 行")->frame.h = 22;
            s.frame.h = 150;
            return true;
        }
        case K::TreeView: {
            auto& t = static_cast<ui::TreeView&>(w);
            t.root(sample_tree());
            t.frame.h = 236;
            return true;
        }
        case K::Table: {
            auto& t = static_cast<ui::Table&>(w);
            t.columns = {"名称 Name", "Size", "Type"};
            t.row({"report.pdf", "2.4", "PDF"});
            t.row({"设计稿.fig", "18", "Figma"});
            t.row({"notes.md", "0.3", "Text"});
            t.row({"budget.xlsx", "1.1", "Sheet"});
            t.select(1);
            t.frame.h = 200;
            return true;
        }
        case K::GridView: {
            auto& g = static_cast<ui::GridView&>(w);
            g.items = {"Red", "Green", "Blue", "青 Cyan", "Magenta", "Yellow"};
            g.select(3);
            g.frame.h = 180;
            return true;
        }
        case K::PropertyGrid: {
            auto& p = static_cast<ui::PropertyGrid&>(w);
            p.property("Name", std::string("Ada"));
            p.property("Visible", true);
            p.property("Opacity", 0.8);
            p.frame.h = 200;
            return true;
        }
        case K::Paginator: {
            auto& p = static_cast<ui::Paginator&>(w);
            p.pages(12);
            p.select(3);
            return true;
        }
        case K::Sidebar: {
            auto& s = static_cast<ui::Sidebar&>(w);
            s.items = {"收件箱 Inbox", "Drafts", "Sent"};
            s.select(0);
            s.frame.h = 150;
            return true;
        }
        case K::NavBar:
            static_cast<ui::NavBar&>(w).option("Reports");
            return true;
        case K::Breadcrumb:
            static_cast<ui::Breadcrumb&>(w).items = {"Home", "Projects", "veltrin", "src"};
            return true;
        case K::ColorPicker:
            static_cast<ui::ColorPicker&>(w).color(0xFF4FA3FF);
            return true;
        case K::DatePicker:
            static_cast<ui::DatePicker&>(w).value(ui::Date{2026, 3, 14});
            return true;
        case K::TimePicker:
            static_cast<ui::TimePicker&>(w).value(ui::Time{9, 30, 15});
            return true;
        case K::FilePicker:
            static_cast<ui::FilePicker&>(w).path("quarterly-report.pdf");
            return true;
        case K::DirectoryPicker:
            static_cast<ui::DirectoryPicker&>(w).path(std::filesystem::temp_directory_path());
            return true;
        case K::IconButton:
            w.text = "★";
            w.tooltip = "Favourite";
            // Returns false, as do Avatar, Badge, SpinnerIndicator and RingProgress below, so
            // Tile::layout leaves the control's width alone.
            return false;
        case K::ToggleButton:
            w.text = "Pinned 置顶";
            static_cast<ui::ToggleButton&>(w).selected(true);
            return true;
        case K::RadioGroup:
            static_cast<ui::RadioGroup&>(w).option("Hybrid");
            return true;
        case K::ButtonGroup: {
            auto& g = static_cast<ui::ButtonGroup&>(w);
            g.clear();
            for (const char* name : {"Day", "Week", "Month"})
                g.option(name);
            g.select(1);
            return true;
        }
        case K::ListItem:
            w.text = "Inbox — 3 unread";
            static_cast<ui::ListItem&>(w).selected(true);
            return true;
        case K::TreeNode: {
            auto& n = static_cast<ui::TreeNode&>(w);
            n.text = "Standalone node";
            n.node(std::make_shared<ui::TreeNode>("child"));
            return true;
        }
        case K::TableCell:
            static_cast<ui::TableCell&>(w).value("Cell 42");
            return true;
        case K::TabPage:
            w.text = "Page";
            w.frame.h = 80;
            static_cast<ui::TabPage&>(w).glass = true;
            w.emplace<ui::Label>("One page of a Tabs")->frame = {16, 16, 220, 24};
            return true;
        case K::Card: {
            auto& c = static_cast<ui::Card&>(w);
            c.text = "Card";
            c.subtitle = "with a subtitle 副标题";
            c.frame.h = 130;
            c.emplace<ui::Label>("Titled glass card")->frame = {16, 72, 220, 24};
            return true;
        }
        case K::Avatar:
            w.text = "Ada Lovelace";
            return false;
        case K::Badge:
            w.text = "12";
            return false;
        case K::Separator:
            return true;
        case K::SpinnerIndicator:
            return false;
        case K::RingProgress:
            static_cast<ui::RingProgress&>(w).value(0.72);
            w.frame.w = 72;
            w.frame.h = 72;
            return false;
        case K::DragBar:
            w.text = "拖动此条 Drag me";
            return true;
        case K::RangeSlider:
            static_cast<ui::RangeSlider&>(w).values(0.2, 0.7);
            w.frame.h = 30;
            return true;
        case K::NumberField: {
            auto& n = static_cast<ui::NumberField&>(w);
            n.decimals(2);
            n.number(3.14);
            return true;
        }
        case K::KeyBindingField: {
            auto& k = static_cast<ui::KeyBindingField&>(w);
            k.key = 'K';
            k.modifiers = ui::KeyBindingField::kCtrl | ui::KeyBindingField::kShift;
            // The shown text is derived from the key and modifiers just set, so the two agree.
            k.value(ui::KeyBindingField::describe(k.key, k.modifiers));
            return true;
        }
        case K::AutoComplete: {
            auto& a = static_cast<ui::AutoComplete&>(w);
            a.suggestions = {"Veltrin", "Vulkan", "OpenGL", "Direct3D", "Metal"};
            a.placeholder = "Type V…";
            return true;
        }
        case K::CommandPalette: {
            auto& p = static_cast<ui::CommandPalette&>(w);
            p.command("Open file…", {});
            p.command("Toggle theme", {});
            p.command("Show notification", {});
            // Called after the commands are added, as build_palette also does.
            p.filter();
            p.frame.h = 260;
            return true;
        }
        default:
            // Kinds without a case keep the factory's content and fill the tile's width.
            return true;
    }
}

// Owns the retained scene and an immediate-mode Ui. The constructor builds the header, the
// sidebar, the eleven pages and the palette, and shows page 0. The host calls layout when the
// viewport changes and calls immediate after each scene frame. The callbacks stored in the scene
// capture this, so the Gallery must stay at one address after construction.
class Gallery {
  public:
    ui::Scene scene;
    ui::Ui immediate_ui;
    std::shared_ptr<ui::Sidebar> sidebar;
    std::shared_ptr<ui::Panel> header;
    std::shared_ptr<ui::Switch> dark;
    std::shared_ptr<ui::Switch> animate;  // the background moves (and frames never idle)
    // One pane per kPages entry, in the same order.
    std::vector<std::shared_ptr<ui::ScrollPane>> pages;
    std::shared_ptr<ui::GlassSettingsPanel> material;
    // The shown page: an index into pages and kPages.
    std::size_t page = 0;
    int notices = 0;

    // The order is needed: show_page uses the sidebar made in build_header and the pages made in
    // build_pages.
    Gallery() {
        build_header();
        build_pages();
        build_palette();
        show_page(0);
    }

    void show_page(std::size_t index) {
        // Clamps to the last page. show_page(kPages.size()), the result of page_index for an
        // unknown id, therefore shows the immediate page. pages holds eleven panes after
        // construction, so size() - 1 does not wrap.
        page = std::min(index, pages.size() - 1);
        for (std::size_t i = 0; i < pages.size(); ++i)
            pages[i]->visible = i == page;
        // The sidebar is selected only when its selection differs, so a show_page started from the
        // sidebar's own on_select leaves the sidebar as it is.
        if (static_cast<std::size_t>(sidebar->selected) != page)
            sidebar->select(static_cast<int>(page));
    }

    void set_dark(bool on) {
        // Copies the theme first: assigning a fresh palette below would otherwise lose the
        // material values the settings panel changed.
        const ui::Theme material_of = scene.theme;
        scene.theme = on ? ui::Theme{} : ui::Theme::light();
        // The material stays what the settings made it; only the palette changes.
        scene.theme.tint = material_of.tint;
        scene.theme.blur = material_of.blur;
        scene.theme.sigma = material_of.sigma;
        scene.theme.refraction = material_of.refraction;
        scene.theme.shine = material_of.shine;
        scene.theme.dispersion = material_of.dispersion;
        scene.theme.radius = material_of.radius;
        scene.theme.corner_smoothing = material_of.corner_smoothing;
        // The settings panel is re-synced with the new theme. The switch is set only when it
        // differs, so a set_dark started by the switch's on_change does not set it again.
        if (material) material->sync();
        if (dark->selected() != on) dark->selected(on);
    }

    void notify(std::string title, std::string body) {
        // Shows the notification in the scene for 4.
        std::make_shared<ui::Notification>(std::move(title), std::move(body))->show(scene, 4);
    }

    // Places the header, the sidebar and the pages for a viewport in logical pixels.
    void layout(float width, float height) {
        // For a 1280 x 800 viewport: top = 88, body_h = 800 - 88 - 16 = 696, page_x = 242 and
        // page_w = 1280 - 242 - 16 = 1022, which gives 3 columns. A width from 560 to 899 gives 2
        // columns, and anything narrower gives 1.
        const float inner_w = std::max(0.0f, width - 2 * kMargin);
        header->frame = {kMargin, kMargin, inner_w, kHeaderHeight};
        const float top = kMargin * 2 + kHeaderHeight;
        const float body_h = std::max(0.0f, height - top - kMargin);
        sidebar->frame = {kMargin, top, kSidebarWidth, body_h};
        const float page_x = kMargin * 2 + kSidebarWidth;
        const float page_w = std::max(0.0f, width - page_x - kMargin);
        for (auto& p : pages) {
            p->frame = {page_x, top, page_w, body_h};
            p->columns = page_w >= 900 ? 3 : page_w >= 560 ? 2 : 1;
        }
        // Stored for immediate_controls, which draws at this origin.
        immediate_area = {page_x, top, page_w, body_h};
    }

    // The immediate-mode page, drawn after the scene's frame into the same canvas.
    void immediate(ui::Canvas& canvas, const ui::Input& input) {
        // begin and end run on every frame, even when another page is shown, so the Ui's frame
        // stays paired with the scene's. If the controls throw, end is called before the exception
        // is rethrown.
        immediate_ui.begin(canvas, input);
        try {
            if (page == kImmediatePage) immediate_controls();
        } catch (...) {
            immediate_ui.end();
            throw;
        }
        immediate_ui.end();
    }

    // The immediate Ui's text focus counts only while its page is shown.
    bool wants_text_input() const {
        return scene.wants_text_input() ||
               (page == kImmediatePage && immediate_ui.wants_text_input());
    }
    // Prefers the immediate field's rectangle under the same condition as wants_text_input, so
    // both report the same source.
    ui::Rect text_input_rect() const {
        return page == kImmediatePage && immediate_ui.wants_text_input()
                   ? immediate_ui.text_input_rect()
                   : scene.text_input_rect();
    }

  private:
    // Set by layout; zero until layout has run.
    ui::Rect immediate_area{};
    // The immediate-mode page's own data: nothing else is kept between its frames.
    struct ImmediateData {
        bool check = true;
        bool toggle = false;
        int radio = 0;
        float volume = 40;
        std::string name = "Grace Hopper";
        float count = 3;
        int tab = 0;
        int combo = 1;
        int row = 2;
        int clicks = 0;
    } data;

    // A row of the title, two switches and two buttons. dark starts on, matching the default theme
    // that set_dark(true) installs, and its on_change routes to set_dark. The sidebar's entries
    // are the kPages titles, so a selected index is a page index. Negative indices are ignored.
    void build_header() {
        header = scene.root()->emplace<ui::Panel>();
        header->arrangement = ui::Panel::Arrangement::row;
        header->inset = 10;
        header->spacing = 14;
        auto title = header->emplace<ui::Label>("veltrin::ui — 68 controls");
        title->size = 18;
        title->weight = 600;
        title->frame = {0, 0, 300, 36};
        dark = header->emplace<ui::Switch>("Dark 深色");
        dark->frame.w = 130;
        dark->selected(true);
        dark->on_change = [this](ui::Widget& w) {
            set_dark(static_cast<ui::Switch&>(w).selected());
        };
        animate = header->emplace<ui::Switch>("Animate background");
        animate->frame.w = 200;
        auto notify_button = header->emplace<ui::Button>("Notify 通知");
        notify_button->frame.w = 120;
        notify_button->on_activate = [this](ui::Widget&) {
            ++notices;
            notify("通知 Notice " + std::to_string(notices), "Disappears after 4 seconds");
        };
        auto palette_button = header->emplace<ui::Button>("Ctrl+K  Commands");
        palette_button->frame.w = 170;
        palette_button->on_activate = [this](ui::Widget&) { scene.palette->open(scene); };

        sidebar = scene.root()->emplace<ui::Sidebar>(std::vector<std::string>{});
        for (const PageInfo& p : kPages)
            sidebar->items.emplace_back(p.title);
        sidebar->glass = true;
        sidebar->on_select = [this](int index) {
            if (index >= 0) show_page(static_cast<std::size_t>(index));
        };
    }

    // Every pane starts as a three-column grid. layout overrides the column count for the
    // viewport's width.
    std::shared_ptr<ui::ScrollPane> new_page() {
        auto p = scene.root()->emplace<ui::ScrollPane>();
        p->arrangement = ui::Panel::Arrangement::grid;
        p->columns = 3;
        p->inset = 14;
        p->spacing = 12;
        pages.push_back(p);
        return p;
    }

    void build_pages() {
        // The nine category panes come first, so pages[i] matches kPages[i].
        for (std::size_t i = 0; i < kMaterialPage; ++i)
            new_page();
        for (const ui::ControlDescriptor& d : ui::control_registry()) {
            std::size_t index = 0;
            // Finds the pane whose category equals the descriptor's. A category that matches none
            // falls to page 0. Only indices below kMaterialPage are compared, so the null
            // categories are never read.
            while (index < kMaterialPage && std::string_view(kPages[index].category) != d.category)
                ++index;
            if (index == kMaterialPage) index = 0;
            add_tile(*pages[index], d);
        }

        auto material_page = new_page();
        // The material page uses fixed frames: the settings panel at the left, the preview card
        // and the ring to its right.
        material_page->arrangement = ui::Panel::Arrangement::none;
        material = material_page->emplace<ui::GlassSettingsPanel>(scene.theme);
        material->frame = {16, 16, 430, 530};
        auto preview = material_page->emplace<ui::Card>("Preview 预览");
        preview->subtitle = "Every surface follows the material";
        preview->frame = {466, 16, 420, 300};
        preview->arrangement = ui::Panel::Arrangement::column;
        preview->emplace<ui::TextField>("Refraction and dispersion");
        preview->emplace<ui::Slider>(0.5);
        preview->emplace<ui::CheckBox>("Frosted")->selected(true);
        auto buttons =
            preview->emplace<ui::ButtonGroup>(std::vector<std::string>{"Small", "Medium", "Large"});
        buttons->select(0);
        auto ring = material_page->emplace<ui::RingProgress>(0.72);
        ring->frame = {466, 336, 96, 96};

        // An empty, transparent pane; immediate draws the immediate-mode controls in its area.
        auto immediate_page = new_page();
        immediate_page->arrangement = ui::Panel::Arrangement::none;
        immediate_page->glass = false;
        immediate_page->transparent = true;
    }

    // configure must run before the position is set, because it resets x and y to zero and
    // supplies the control's height. The tile's height is its title area, plus the control's
    // height, plus 42 when there is an opener, plus one inset.
    void add_tile(ui::ScrollPane& page_pane, const ui::ControlDescriptor& d) {
        std::shared_ptr<ui::Widget> control = d.factory();
        auto tile = page_pane.emplace<Tile>(d.name);
        tile->stretch = configure(*control, d.kind);
        tile->control = control;
        tile->add(control);
        // Frames are relative to the tile's top-left: the control goes below the title.
        const float top = tile->content_top();
        control->frame.x = tile->inset;
        control->frame.y = top;
        float height = control->frame.h;
        // The "Open" button sits 8 below the control and is 34 high, so the tile grows by 8 + 34 =
        // 42.
        if (auto opener = overlay_opener(d.kind)) {
            auto open = tile->emplace<ui::Button>("Open " + std::string(d.name));
            open->frame = {tile->inset, top + height + 8, 200, 34};
            // The button's own callback holds it only weakly. A shared_ptr captured in its
            // on_activate would keep the button alive through itself.
            open->on_activate = [this, opener,
                                 weak = std::weak_ptr<ui::Widget>(open)](ui::Widget&) {
                if (auto button = weak.lock()) opener(*this, *button);
            };
            height += 42;
        }
        tile->frame.h = top + height + tile->inset;
        // A context menu on the tiles of the menus page: a right click anywhere on them.
        if (d.kind == ui::ControlKind::ContextMenu || d.kind == ui::ControlKind::RightClickMenu) {
            // For these two kinds, right-clicking anywhere on the tile opens a separate context
            // menu.
            tile->context_menu = edit_menu(std::make_shared<ui::ContextMenu>());
        }
    }

    using Opener = void (*)(Gallery&, ui::Widget& button);

    // The overlay kinds get a button that opens a live instance.
    static Opener overlay_opener(ui::ControlKind kind) {
        using K = ui::ControlKind;
        // Captureless lambdas convert to the plain function pointer Opener. Kinds without an
        // overlay return nullptr, and add_tile then adds no button.
        switch (kind) {
            case K::Dialog:
                return [](Gallery& g, ui::Widget&) {
                    auto d = std::make_shared<ui::Dialog>("Dialog 对话框");
                    d->arrangement = ui::Panel::Arrangement::column;
                    d->emplace<ui::Label>("Drag the title bar; close with ×");
                    d->emplace<ui::TextField>("Editable inside a dialog");
                    d->open(g.scene);
                };
            case K::Modal:
                return [](Gallery& g, ui::Widget&) {
                    auto m = std::make_shared<ui::Modal>("Modal 模态");
                    m->arrangement = ui::Panel::Arrangement::column;
                    m->emplace<ui::Label>("Escape or × closes it");
                    m->emplace<ui::SpinnerIndicator>();
                    m->open(g.scene);
                };
            case K::MessageBox:
                return [](Gallery& g, ui::Widget&) {
                    auto box = std::make_shared<ui::MessageBox>(
                        "确认 Confirm", "Delete 3 files?", [&g](bool yes) {
                            g.notify(yes ? "Deleted" : "Kept",
                                     yes ? "3 files removed" : "Nothing changed");
                        });
                    box->open(g.scene);
                };
            case K::PopupMenu:
            case K::RightClickMenu:
            case K::ContextMenu:
                return [](Gallery& g, ui::Widget& button) {
                    auto menu = edit_menu(std::make_shared<ui::PopupMenu>());
                    // Opens 4 px below the pressed button's bounds, aligned to its left edge.
                    menu->open(g.scene, {button.bounds.x, button.bounds.y + button.bounds.h + 4},
                               false);
                };
            case K::CommandPalette:
                return [](Gallery& g, ui::Widget&) { g.scene.palette->open(g.scene); };
            case K::Notification:
                return [](Gallery& g, ui::Widget&) {
                    ++g.notices;
                    g.notify("通知 Notice " + std::to_string(g.notices), "From the gallery");
                };
            default:
                return nullptr;
        }
    }

    void build_palette() {
        scene.palette = std::make_shared<ui::CommandPalette>();
        // One "Go to" command per kPages entry, each capturing its own index.
        for (std::size_t i = 0; i < kPages.size(); ++i) {
            scene.palette->command(std::string("Go to ") + kPages[i].title,
                                   [this, i] { show_page(i); });
        }
        scene.palette->command("Toggle light / dark theme",
                               [this] { set_dark(!dark->selected()); });
        scene.palette->command("Show a notification", [this] {
            ++notices;
            notify("通知 Notice " + std::to_string(notices), "From the command palette");
        });
        scene.palette->command("Animate the background",
                               [this] { animate->selected(!animate->selected()); });
        scene.palette->filter();
    }

    // Draws one fixed 420 x 600 panel at the page's origin, with rows stacked downward: cy
    // advances by each row's height plus 12. The static lists are built on the first call. Every
    // ID string is distinct.
    void immediate_controls() {
        const float x = immediate_area.x;
        const float y = immediate_area.y;
        ImmediateData& d = data;
        ui::Ui& u = immediate_ui;
        static const std::vector<std::string> kTabs{"One", "Two", "Three"};
        static const std::vector<std::string> kRows{"Alpha", "Beta", "Gamma", "Delta", "Epsilon"};
        static const std::vector<std::string> kLevels{"Low", "Medium", "High"};
        u.panel({x, y, 420, 600}, "Immediate mode 即时模式", true);
        const float cx = x + 20;
        float cy = y + 50;
        if (u.button("im.button", {cx, cy, 180, 36}, "Click me")) ++d.clicks;
        u.badge({cx + 196, cy + 6, 46, 24}, std::to_string(d.clicks));
        // Uses the same rectangle as the button above, so hovering the button shows the tooltip.
        u.tooltip({cx, cy, 180, 36}, "An immediate-mode tooltip");
        cy += 48;
        u.checkbox("im.check", {cx, cy, 180, 30}, "Checkbox", d.check);
        u.toggle("im.toggle", {cx + 190, cy, 180, 30}, "Toggle", d.toggle);
        cy += 42;
        u.radio("im.radio.0", {cx, cy, 120, 30}, "Local", 0, d.radio);
        u.radio("im.radio.1", {cx + 130, cy, 120, 30}, "Cloud", 1, d.radio);
        cy += 42;
        u.slider("im.slider", {cx, cy, 380, 30}, d.volume, 0, 100);
        cy += 42;
        u.text_field("im.name", {cx, cy, 380, 36}, d.name, "Name");
        cy += 48;
        u.number_field("im.count", {cx, cy, 200, 36}, d.count, 0, 10, 1);
        cy += 48;
        // The progress bar follows the slider's 0–100 value scaled to a fraction: a volume of 40
        // draws 0.4.
        u.progress({cx, cy, 380, 22}, d.volume / 100);
        cy += 34;
        u.separator({cx, cy, 380, 1});
        cy += 12;
        u.tabs("im.tabs", {cx, cy, 380, 36}, kTabs, d.tab);
        cy += 48;
        u.list("im.list", {cx, cy, 180, 120}, kRows, d.row, 28);
        u.combo("im.combo", {cx + 196, cy, 184, 36}, kLevels, d.combo);
        // Edits scene.theme directly, beside the panel at x + 440. When it reports a change, the
        // retained settings panel is re-synced to match.
        if (u.material_settings("im.material", {x + 440, y, 420, 600}, scene.theme))
            material->sync();
    }
};

}  // namespace gallery
