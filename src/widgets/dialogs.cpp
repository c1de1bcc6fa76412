// Dialogs, message box and command palette.
//
// Sections, in the order they appear:
//   [dialog]   Dialog: title bar, dragging, close glyph, open/close; Modal
//   [message]  MessageBox: message label, OK / Cancel, Enter / Escape
//   [palette]  PaletteQuery and CommandPalette: filtering, keys, execution
#include "veltrin/ui/dialogs.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>
#include <utility>

#include "veltrin/ui/scene.hpp"

namespace veltrin::ui {

// ---------------------------------------------------------------------------------------
// [dialog]
//
// Pointer handling of the title bar (events arrive directly or bubble up from children):
//
//   event     where                              effect                          handled
//   press     above bounds.y + 44 (title bar)    drag starts at the pointer      yes
//   press     below the title bar                -                               no
//   move      while dragging                     frame follows the pointer       yes
//   release   anywhere                           drag ends                       yes
//   release   inside the 44 x 44 close corner    the dialog closes               yes

Dialog::Dialog(std::string title) : Panel(std::move(title)) {
    focusable = true;
    frame = {0, 0, 500, 300};
}

Dialog::~Dialog() = default;

void Dialog::event(Event& e) {
    switch (e.kind) {
        case Event::Kind::press:
            if (e.position.y < bounds.y + kTitleBar) {
                dragging = true;
                drag_start = e.position;
                drag_origin = {frame.x, frame.y};
                e.handled = true;
            }
            break;
        case Event::Kind::move:
            if (dragging) {
                // A non-finite pointer (or a sum that overflows) would leave a frame that
                // every later placement rejects, breaking each following frame of the scene:
                // such a move leaves the dialog where it is.
                const float x = e.position.x + drag_origin.x - drag_start.x;
                const float y = e.position.y + drag_origin.y - drag_start.y;
                if (std::isfinite(x) && std::isfinite(y)) {
                    frame.x = x;
                    frame.y = y;
                }
                e.handled = true;
            }
            break;
        case Event::Kind::release: {
            dragging = false;
            e.handled = true;
            // The close corner is the part of the dialog right of the glyph's left margin and
            // above the divider; a release outside the dialog never closes it.
            const bool on_close = bounds.contains(e.position) &&
                                  e.position.x > bounds.x + bounds.w - kCloseZone &&
                                  e.position.y < bounds.y + kCloseZone;
            if (on_close) close();
            break;
        }
        default:
            break;
    }
}

void Dialog::paint(PaintContext& context) {
    Panel::paint(context);
    const Rect& b = bounds;
    const Theme& theme = context.theme;
    context.canvas.text(text, {b.x + 16, b.y + 17}, 16, theme.text, 600);
    centered(context, "×", {b.x + b.w - 42, b.y + 6, 34, 34}, theme.text_disabled, 22, 400);
    context.canvas.fill({b.x + 16, b.y + kTitleBar, std::max(0.0f, b.w - 32), 1}, theme.separator,
                        0);
}

void Dialog::open(Scene& target) {
    target.show(shared_from_this(), modal, false, {-1, -1}, false);
}

void Dialog::close() {
    if (scene != nullptr) scene->close(this);
}

Modal::Modal(std::string title) : Dialog(std::move(title)) {
    modal = true;
}

Modal::~Modal() = default;

// ---------------------------------------------------------------------------------------
// [message]

namespace {

// The buttons find their box through the tree rather than a captured pointer, so a button
// taken out of its box can never reach a box that no longer exists.
void answer_from(Widget& button, bool yes) {
    if (auto* box = dynamic_cast<MessageBox*>(button.parent)) box->answer(yes);
}

}  // namespace

MessageBox::MessageBox(std::string title, std::string text, std::function<void(bool)> answer)
    : Modal(std::move(title)), message(std::move(text)), on_answer(std::move(answer)) {
    modal = true;
    frame = {0, 0, 460, 190};
    label = emplace<Label>(message);
    confirm = emplace<Button>("确定");
    confirm->primary = true;
    confirm->on_activate = [](Widget& w) { answer_from(w, true); };
    cancel = emplace<Button>("取消");
    cancel->on_activate = [](Widget& w) { answer_from(w, false); };
}

MessageBox::~MessageBox() = default;

void MessageBox::event(Event& e) {
    if (e.kind == Event::Kind::key && (e.key == keys::enter || e.key == keys::escape)) {
        e.handled = true;
        answer(e.key == keys::enter);
        return;
    }
    Dialog::event(e);
}

void MessageBox::layout(Scene&) {
    if (label) {
        label->text = message;
        label->frame = {20, 62, std::max(0.0f, frame.w - 40), 60};
    }
    if (confirm) confirm->frame = {frame.w - 110, frame.h - 54, 90, 36};
    if (cancel) cancel->frame = {frame.w - 210, frame.h - 54, 90, 36};
}

void MessageBox::answer(bool yes) {
    // The callback may drop the last reference to the box; keep it alive until we return.
    const std::shared_ptr<Widget> keep = weak_from_this().lock();
    const std::function<void(bool)> callback = on_answer;
    if (scene != nullptr) scene->close(this);
    if (callback) callback(yes);
}

// ---------------------------------------------------------------------------------------
// [palette]

namespace {

char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when `needle` (already lowered) occurs in `haystack` compared with ASCII letters
// lowered; other bytes, including every byte of a multi-byte character, must match exactly.
bool contains_folded(std::string_view haystack, std::string_view needle) {
    if (needle.empty()) return true;
    if (needle.size() > haystack.size()) return false;
    for (std::size_t start = 0; start + needle.size() <= haystack.size(); ++start) {
        std::size_t i = 0;
        while (i < needle.size() && ascii_lower(haystack[start + i]) == needle[i])
            ++i;
        if (i == needle.size()) return true;
    }
    return false;
}

}  // namespace

PaletteQuery::PaletteQuery() = default;

PaletteQuery::~PaletteQuery() = default;

void PaletteQuery::event(Event& e) {
    if (e.kind == Event::Kind::key &&
        (e.key == keys::enter || e.key == keys::up || e.key == keys::down)) {
        e.handled = true;
        // A copy: the handler may close and destroy the palette that owns this field.
        const std::function<void(int)> handler = on_key;
        if (handler) handler(e.key);
        return;
    }
    SearchField::event(e);
}

CommandPalette::CommandPalette() : Modal("命令面板 · Ctrl+K") {
    modal = true;
    frame = {0, 0, 520, 380};
    query = std::make_shared<PaletteQuery>();
    add(query);
    list = std::make_shared<ListBox>(std::vector<std::string>{});
    add(list);
    list->glass = false;
    // The callbacks reach the palette through the tree (see answer_from above).
    query->on_change = [](Widget& w) {
        if (auto* palette = dynamic_cast<CommandPalette*>(w.parent)) palette->filter();
    };
    query->on_key = [field = query.get()](int key) {
        if (auto* palette = dynamic_cast<CommandPalette*>(field->parent)) palette->navigate(key);
    };
    list->on_open = [box = list.get()](int row) {
        if (auto* palette = dynamic_cast<CommandPalette*>(box->parent)) palette->execute(row);
    };
}

CommandPalette::~CommandPalette() = default;

void CommandPalette::layout(Scene&) {
    const float inner = std::max(0.0f, frame.w - 32);
    if (query) query->frame = {16, 56, inner, 38};
    if (list) list->frame = {16, 104, inner, std::max(0.0f, frame.h - 120)};
}

void CommandPalette::tick(Scene& s) {
    if (s.focus().get() == this && query) s.focus(query);
}

void CommandPalette::command(std::string label, std::function<void()> action) {
    commands.push_back({std::move(label), std::move(action)});
    filter();
}

void CommandPalette::search(std::string text) {
    if (query) query->value(std::move(text));
    filter();
}

void CommandPalette::filter() {
    filtered.clear();
    if (list) list->items.clear();
    std::string needle = query ? query->text : std::string{};
    for (char& c : needle)
        c = ascii_lower(c);
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (!contains_folded(commands[i].label, needle)) continue;
        filtered.push_back(static_cast<int>(i));
        if (list) list->items.push_back(commands[i].label);
    }
    if (list) list->select(0);
}

void CommandPalette::execute(int row) {
    if (row < 0) row = list ? list->selected : -1;
    if (row < 0 || row >= static_cast<int>(filtered.size())) return;
    const int index = filtered[static_cast<std::size_t>(row)];
    // `commands` is public and may have shrunk since the last filter.
    if (index < 0 || index >= static_cast<int>(commands.size())) return;
    const std::function<void()> action = commands[static_cast<std::size_t>(index)].action;
    // The action may drop the last reference to the palette; keep it alive until we return.
    const std::shared_ptr<Widget> keep = weak_from_this().lock();
    if (scene != nullptr) scene->close(this);
    if (action) action();
}

void CommandPalette::navigate(int key) {
    if (key == keys::enter) {
        execute(-1);
    } else if (list && (key == keys::up || key == keys::down)) {
        // Up on the first row stays there rather than dropping the selection, so Enter still
        // runs a command; Down clamps at the last row inside ListBox::select.
        const int next = list->selected + (key == keys::up ? -1 : 1);
        list->select(std::max(next, list->items.empty() ? -1 : 0));
    }
}

}  // namespace veltrin::ui
