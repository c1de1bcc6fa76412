// Accessibility tree: identities, the comparison that raises events, and the walk that maps
// every control of a Scene onto accessible nodes.
//
//   [SECTION] UTF-8 offsets
//   [SECTION] AccessibleTree: identities and building
//   [SECTION] AccessibleTree: comparison and events
//   [SECTION] SceneAccessibility: roles, names and states per control
//   [SECTION] SceneAccessibility: the walk
//   [SECTION] SceneAccessibility: requests
//
// The comparison, per node present in both versions (in tree order), raises:
//
//   what differs                      event(s)
//   name / description                name / description
//   a state bit                       state (bit, new value), one per bit
//   value, minimum or maximum         value
//   text                              text_removed then text_inserted (common prefix and
//                                     suffix kept), in bytes
//   caret / text selection            caret / text_selection
//   children                          child_removed (last first), then child_added
//   selected children of a container  selection
//
// and for nodes new in this version: announcement for a notification, window_opened for a
// dialog, alert or chooser; window_closed for such a node that went away; focus when the
// focused node changed. The first version raises nothing.
#include "veltrin/ui/accessibility.hpp"

#include <algorithm>
#include <cmath>

#include "veltrin/ui/buttons.hpp"
#include "veltrin/ui/containers.hpp"
#include "veltrin/ui/dialogs.hpp"
#include "veltrin/ui/display.hpp"
#include "veltrin/ui/file_browser.hpp"
#include "veltrin/ui/immediate.hpp"
#include "veltrin/ui/inputs.hpp"
#include "veltrin/ui/lists.hpp"
#include "veltrin/ui/material.hpp"
#include "veltrin/ui/menus.hpp"
#include "veltrin/ui/pickers.hpp"
#include "veltrin/ui/range.hpp"
#include "veltrin/ui/scene.hpp"
#include "veltrin/ui/table.hpp"
#include "veltrin/ui/text_field.hpp"
#include "veltrin/ui/tree.hpp"

namespace veltrin::ui {

// =============================================================================================
// [SECTION] UTF-8 offsets
// =============================================================================================

namespace detail {

// Counts the bytes among the first `bytes` that are not UTF-8 continuation bytes (10xxxxxx), which
// is the number of code points that start before that offset; the offset is clamped to the text
// size. For "é!" (C3 A9 21), bytes = 2 gives 1 and bytes = 3 gives 2, and an offset inside a
// sequence still counts the code point it splits.
std::int64_t code_points_before(std::string_view text, std::uint64_t bytes) {
    const std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, text.size()));
    std::int64_t count = 0;
    for (std::size_t i = 0; i < end; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++count;
    return count;
}

// Inverse of code_points_before: the byte where the code point numbered `index` (zero-based)
// starts. Zero or a negative index gives 0, and an index at or past the count gives the text size,
// so the result always lies within the text. For "é!", index 1 gives 2 and index 5 gives 3.
std::uint64_t byte_offset(std::string_view text, std::int64_t index) {
    if (index <= 0) return 0;
    std::int64_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (count == index) return i;
            ++count;
        }
    }
    return text.size();
}

// Decodes UTF-8 into code points without validating: the lead byte alone decides how many
// continuation bytes follow, and those bytes are not checked. The result has at most one element
// per byte, so the reserve covers it.
std::u32string code_points(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // A lead byte below 0xC0, including a stray continuation byte, starts a one-byte unit and
        // is kept as its own value.
        const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        // The shifted mask keeps the lead byte's payload bits: 0x1F for two-byte, 0x0F for
        // three-byte and 0x07 for four-byte sequences. For "é" (C3 A9): 0xC3 & 0x1F = 0x03, then
        // (0x03 << 6) | (0xA9 & 0x3F) = 0xE9.
        char32_t c = extra == 0 ? lead : lead & (0x3Fu >> extra);
        // Stops at the end of the text, so a sequence cut short decodes from the bytes that are
        // present.
        for (int k = 1; k <= extra && i + k < text.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        out.push_back(c);
        // Steps past the whole sequence the lead byte announced, even when it was cut short, which
        // moves i past the end and ends the loop.
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

namespace {

// The classes that word boundaries compare: a word boundary falls where the class of neighbouring
// code points changes.
enum class CharKind { space, word, punctuation, ideograph };

// The tests run in order, and the order decides overlaps: U+3000 counts as space although it lies
// in the ideograph range, and pictographs and dingbats are caught before the final rule that makes
// every other code point from 0x80 up a word letter, so accented letters join the ASCII letters
// around them.
CharKind char_kind(char32_t c) {
    if ((c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 ||
        (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
        c == 0x3000)
        return CharKind::space;
    if ((c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
        (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3FFFF))
        return CharKind::ideograph;
    // Pictographs and dingbats stand apart from the letters around them.
    if ((c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF))
        return CharKind::punctuation;
    if (c >= 0x80 || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
        (c >= 'A' && c <= 'Z'))
        return CharKind::word;
    return CharKind::punctuation;
}

}  // namespace

// The start and the end of the text are boundaries for every unit. A word starts after a newline,
// before each ideograph, and where the class changes, but never at a space, so spaces stay with
// what precedes them. In "ab, c": index 2 (',' after 'b') is a boundary, index 3 (the space) is
// not, index 4 ('c') is, giving "ab", ", " and "c".
bool text_unit_boundary(std::u32string_view text, std::size_t index, TextUnit unit) {
    if (index == 0 || index >= text.size()) return true;
    switch (unit) {
        case TextUnit::character:
            return true;
        case TextUnit::word: {
            if (text[index - 1] == U'\n') return true;
            const CharKind here = char_kind(text[index]);
            if (here == CharKind::space) return false;
            return here == CharKind::ideograph || here != char_kind(text[index - 1]);
        }
        // A line starts only just after a newline, so the newline belongs to the line it ends.
        case TextUnit::line:
            return text[index - 1] == U'\n';
    }
    return true;
}

// Returns the half-open range [first, last) of the unit that holds `index`, or an empty range at
// the end for an index at or past it. Both scans stop because index 0 and the text size are always
// boundaries. In "ab, c" with index 3 and words: 3 is no boundary, 2 is, so first = 2; 4 is a
// boundary, so the range is [2, 4), ", ".
std::pair<std::size_t, std::size_t> text_unit_at(std::u32string_view text, std::size_t index,
                                                 TextUnit unit) {
    if (index >= text.size()) return {text.size(), text.size()};
    std::size_t first = index;
    while (!text_unit_boundary(text, first, unit))
        --first;
    std::size_t last = index + 1;
    while (!text_unit_boundary(text, last, unit))
        ++last;
    return {first, last};
}

}  // namespace detail

// =============================================================================================
// [SECTION] AccessibleTree: identities and building
// =============================================================================================

std::size_t AccessibleTree::KeyHash::operator()(const AccessibleKey& k) const {
    // Mixes the object address, index and part into one hash, then the name only when it is not
    // empty, so keys that carry no name hash by their other fields alone.
    std::size_t h = std::hash<const void*>{}(k.object);
    h ^= std::hash<std::int64_t>{}(k.index) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h ^= std::hash<std::int32_t>{}(k.part) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    if (!k.name.empty()) h ^= std::hash<std::string>{}(k.name) + (h << 6) + (h >> 2);
    return h;
}

// The tree starts with the root window already in place, so node(kRoot) answers before the first
// build.
AccessibleTree::AccessibleTree() {
    AccessibleNode root;
    root.id = kRoot;
    root.role = AccessibleRole::window;
    nodes_.emplace(kRoot, root);
}

const AccessibleNode* AccessibleTree::node(AccessibleId id) const {
    const auto it = nodes_.find(id);
    return it == nodes_.end() ? nullptr : &it->second;
}

const AccessibleKey* AccessibleTree::key(AccessibleId id) const {
    const auto it = identities_.find(id);
    return it == identities_.end() ? nullptr : &it->second.key;
}

std::shared_ptr<void> AccessibleTree::owner(AccessibleId id) const {
    const auto it = identities_.find(id);
    return it == identities_.end() ? nullptr : it->second.owner.lock();
}

// Only a key added during the current version finds its node; a slot left over from the previous
// version answers 0 even though it still exists until end() drops it.
AccessibleId AccessibleTree::find(const AccessibleKey& key) const {
    const auto it = slots_.find(key);
    return it == slots_.end() || it->second.version != version_ ? 0 : it->second.id;
}

// Opens a new version: raising the version makes every slot stale until add() touches it again.
// The new tree is built in next_, while nodes_ keeps the previous version for the comparison in
// end(). The returned root is for the caller to fill.
AccessibleNode& AccessibleTree::begin() {
    ++version_;
    next_.clear();
    pending_.clear();
    AccessibleNode& root = next_[kRoot];
    root.id = kRoot;
    root.role = AccessibleRole::window;
    return root;
}

// Appends the node to its parent's children, so the order of add() calls is the tree order. A key
// keeps its ID from version to version while its owner lives; a ListBox row keyed (list, kListRow,
// 3) has the same ID on every update until the list goes away, and a new widget at the same
// address then gets a fresh ID.
AccessibleNode& AccessibleTree::add(AccessibleId parent, AccessibleKey key,
                                    std::weak_ptr<void> owner) {
    // Remembers whether an owner was given at all, so a key added without one, as UiAccessibility
    // does, never counts as having lost its owner.
    const bool owned = !owner.expired();
    auto [it, fresh] = slots_.try_emplace(std::move(key));
    Slot& slot = it->second;
    // A dead owner means the address now belongs to something else; a slot already used in
    // this version means the same thing appears twice (it gets a second node).
    if (fresh || slot.version == version_ || (slot.owned && slot.owner.expired())) {
        slot.id = next_id_++;
        slot.owner = owner;
        slot.owned = owned;
        // The identity lets requests turn an ID back into its key and owner. The key is taken from
        // the map entry because the argument was moved into it.
        identities_[slot.id] = Identity{it->first, std::move(owner), owned};
    }
    // Marks the slot as used by this version, which makes find() answer for it and spares it from
    // the pruning in end().
    slot.version = version_;
    AccessibleNode& node = next_[slot.id];
    node.id = slot.id;
    node.parent = parent;
    next_[parent].children.push_back(slot.id);
    return node;
}

AccessibleNode& AccessibleTree::add(AccessibleId parent, AccessibleKey key) {
    return add(parent, std::move(key), std::weak_ptr<void>{});
}

// Kept by the target's key because the target may not have been added yet; end() resolves it once
// the whole version is known.
void AccessibleTree::relate(AccessibleId from, AccessibleRelationType type,
                            const AccessibleKey& to) {
    pending_.push_back({from, type, to});
}

// =============================================================================================
// [SECTION] AccessibleTree: comparison and events
// =============================================================================================

namespace {

// Events that are not about a child carry child 0.
AccessibleEvent make_event(AccessibleEvent::Kind kind, AccessibleId node, AccessibleId child = 0) {
    AccessibleEvent e;
    e.kind = kind;
    e.node = node;
    e.child = child;
    return e;
}

// The roles that raise window_opened when they appear and window_closed when they disappear.
bool is_window_role(AccessibleRole role) {
    return role == AccessibleRole::dialog || role == AccessibleRole::alert ||
           role == AccessibleRole::file_chooser;
}

// Keeps one relation per type on a node and adds the target to it unless it is already listed.
void add_relation(AccessibleNode& node, AccessibleRelationType type, AccessibleId target) {
    for (AccessibleRelation& r : node.relations) {
        if (r.type != type) continue;
        if (std::find(r.targets.begin(), r.targets.end(), target) == r.targets.end())
            r.targets.push_back(target);
        return;
    }
    node.relations.push_back({type, {target}});
}

}  // namespace

// Closes a version in a fixed order: resolve relations, drop identities not seen, compare with the
// previous version, then make this version the current one. Events are appended to the caller's
// vector, which is not cleared first.
void AccessibleTree::end(AccessibleId focus, std::vector<AccessibleEvent>& events) {
    // Relations by key: resolved against this version's slots.
    for (const Pending& p : pending_) {
        const auto it = slots_.find(p.to);
        // A relation whose target was not added in this version is dropped without a trace.
        if (it == slots_.end() || it->second.version != version_) continue;
        const auto from = next_.find(p.from);
        if (from == next_.end()) continue;
        add_relation(from->second, p.type, it->second.id);
        // A labelled_by relation also gets its reverse, label_for, on the label node.
        if (p.type == AccessibleRelationType::labelled_by)
            add_relation(next_[it->second.id], AccessibleRelationType::label_for, p.from);
    }
    pending_.clear();
    // Forget identities not seen in this version.
    for (auto it = slots_.begin(); it != slots_.end();) {
        if (it->second.version != version_) {
            identities_.erase(it->second.id);
            it = slots_.erase(it);
        } else {
            ++it;
        }
    }
    // A focus ID that is not in this version's tree counts as no focus.
    if (!next_.count(focus)) focus = 0;

    // The first version only sets the baseline: nodes_ holds just the constructor's root, so
    // comparing would report every node as new.
    if (built_) {
        // Tree order, so that a parent's events come before its children's.
        std::vector<AccessibleId> stack{kRoot};
        while (!stack.empty()) {
            const AccessibleId id = stack.back();
            stack.pop_back();
            const AccessibleNode& after = next_[id];
            const auto before = nodes_.find(id);
            if (before != nodes_.end()) {
                compare(before->second, after, events);
            } else if (after.role == AccessibleRole::notification) {
                AccessibleEvent e = make_event(AccessibleEvent::Kind::announcement, id);
                e.text = after.name;
                if (!after.description.empty()) e.text.append(": ").append(after.description);
                events.push_back(std::move(e));
            } else if (is_window_role(after.role)) {
                events.push_back(make_event(AccessibleEvent::Kind::window_opened, id));
            }
            for (auto c = after.children.rbegin(); c != after.children.rend(); ++c)
                stack.push_back(*c);
        }
        // These window_closed events follow the map's iteration order, not tree order, and come
        // after all events of the walk.
        for (const auto& [id, before] : nodes_)
            if (!next_.count(id) && is_window_role(before.role))
                events.push_back(make_event(AccessibleEvent::Kind::window_closed, id));
        // Raised only when focus moved onto a node; moving the focus to nothing raises no event.
        if (focus != focus_ && focus != 0)
            events.push_back(make_event(AccessibleEvent::Kind::focus, focus));
    }
    // The swap makes next_ the previous version for the next end(), and clearing the old map lets
    // the next begin() start empty.
    nodes_.swap(next_);
    next_.clear();
    focus_ = focus;
    built_ = true;
}

// Reads nodes_ as the old version and next_ as the new one for the selection check, so it only
// gives the right answer before end() swaps them.
void AccessibleTree::compare(const AccessibleNode& before, const AccessibleNode& after,
                             std::vector<AccessibleEvent>& events) const {
    using Kind = AccessibleEvent::Kind;
    const AccessibleId id = after.id;
    if (before.name != after.name) events.push_back(make_event(Kind::name, id));
    if (before.description != after.description)
        events.push_back(make_event(Kind::description, id));
    // The XOR holds exactly the bits that changed; each yields one event, in bit order, carrying
    // the bit's new value.
    if (const std::uint64_t flipped = before.states ^ after.states) {
        for (std::uint32_t bit = 0; bit < static_cast<std::uint32_t>(AccessibleState::count);
             ++bit) {
            if (!((flipped >> bit) & 1u)) continue;
            AccessibleEvent e = make_event(Kind::state, id);
            e.state = static_cast<AccessibleState>(bit);
            e.on = (after.states >> bit) & 1u;
            events.push_back(e);
        }
    }
    // Only a node that has a value afterwards raises this; a node that lost its value raises
    // nothing.
    if (after.has_value && (!before.has_value || before.value != after.value ||
                            before.minimum != after.minimum || before.maximum != after.maximum))
        events.push_back(make_event(Kind::value, id));
    // Text events need text in both versions; a node that gains or loses text raises none.
    if (after.has_text && before.has_text) {
        if (before.text != after.text) {
            const std::string& a = before.text;
            const std::string& b = after.text;
            // The common prefix and suffix frame the edit. "cat" to "cart": the prefix is 2
            // ("ca"), the suffix is 1 ("t"), so nothing is removed and "r" is inserted at byte 2.
            std::size_t prefix = 0;
            while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix])
                ++prefix;
            // Keep the split on a code-point boundary of both texts.
            while (prefix > 0 &&
                   (static_cast<unsigned char>(a[prefix < a.size() ? prefix : 0]) & 0xC0) == 0x80)
                --prefix;
            // The suffix is bounded by what the prefix leaves in both texts, so the two never
            // overlap and the removed and inserted lengths below cannot go negative.
            std::size_t suffix = 0;
            while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
                   a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
                ++suffix;
            // Backs the suffix off until it begins on a lead byte, so the removed and inserted
            // pieces hold whole code points.
            while (suffix > 0 && (static_cast<unsigned char>(a[a.size() - suffix]) & 0xC0) == 0x80)
                --suffix;
            if (a.size() - prefix - suffix > 0) {
                AccessibleEvent e = make_event(Kind::text_removed, id);
                e.position = prefix;
                e.text = a.substr(prefix, a.size() - prefix - suffix);
                events.push_back(std::move(e));
            }
            if (b.size() - prefix - suffix > 0) {
                AccessibleEvent e = make_event(Kind::text_inserted, id);
                e.position = prefix;
                e.text = b.substr(prefix, b.size() - prefix - suffix);
                events.push_back(std::move(e));
            }
        }
        // A caret event goes out only when the caret offset differs; a text change that leaves the
        // offset where it was raises none.
        if (before.caret != after.caret || before.text != after.text) {
            AccessibleEvent e = make_event(Kind::caret, id);
            e.position = after.caret;
            if (before.caret != after.caret) events.push_back(e);
        }
        if (before.selection_start != after.selection_start ||
            before.selection_end != after.selection_end)
            events.push_back(make_event(Kind::text_selection, id));
    }
    // Removals come last first, so each reported position is still right after the removals
    // reported before it; additions come first to last with their positions in the new list. [1,
    // 2, 3] to [1, 3, 4] reports child 2 removed at 1, then child 4 added at 2.
    if (before.children != after.children) {
        for (std::size_t k = before.children.size(); k-- > 0;) {
            const AccessibleId child = before.children[k];
            if (std::find(after.children.begin(), after.children.end(), child) !=
                after.children.end())
                continue;
            AccessibleEvent e = make_event(Kind::child_removed, id, child);
            e.position = k;
            events.push_back(e);
        }
        for (std::size_t k = 0; k < after.children.size(); ++k) {
            const AccessibleId child = after.children[k];
            if (std::find(before.children.begin(), before.children.end(), child) !=
                before.children.end())
                continue;
            AccessibleEvent e = make_event(Kind::child_added, id, child);
            e.position = k;
            events.push_back(e);
        }
    }
    // Compares the selected children of each version, each looked up in its own version's map, so
    // a change of which children are selected raises one selection event.
    if (after.selection_container) {
        const auto selected = [](const std::unordered_map<AccessibleId, AccessibleNode>& nodes,
                                 const AccessibleNode& n) {
            std::vector<AccessibleId> out;
            for (AccessibleId c : n.children) {
                const auto it = nodes.find(c);
                if (it != nodes.end() && it->second.has(AccessibleState::selected))
                    out.push_back(c);
            }
            return out;
        };
        if (selected(nodes_, before) != selected(next_, after))
            events.push_back(make_event(Kind::selection, id));
    }
}

// =============================================================================================
// Accessibility
// =============================================================================================

Accessibility::~Accessibility() = default;

// Hands over every event raised so far and leaves the queue empty for the next update.
std::vector<AccessibleEvent> Accessibility::take_events() {
    std::vector<AccessibleEvent> out;
    out.swap(events_);
    return out;
}

// =============================================================================================
// [SECTION] SceneAccessibility: roles, names and states per control
// =============================================================================================

namespace {

using Role = AccessibleRole;
using State = AccessibleState;
using Action = AccessibleAction;

// Items that are not widgets of their own, addressed as (owner widget, part, index).
enum Part : std::int32_t {
    // A widget's own node; the other parts key items that the widget draws itself, by the owner
    // widget and the item's index.
    kWidgetPart = 0,
    kListRow = 1,
    kTreeRow = 2,
    kColumnHeader = 3,
    kTableRow = 4,
    kMenuRow = 5,
    kCrumb = 6,
};

// Widget nodes use part 0 and index 0 with no name, so their identity rests on the widget's
// address.
AccessibleKey widget_key(const Widget* w, std::int32_t part = kWidgetPart, std::int64_t index = 0) {
    return AccessibleKey{w, part, index, {}};
}

// Maps each widget kind to a role, with dynamic_cast refining a few kinds by their class. A kind
// not listed falls through to panel.
Role role_of(const Widget& w) {
    switch (w.kind()) {
        case ControlKind::Widget:
            return Role::panel;
        case ControlKind::Button:
        case ControlKind::IconButton:
        case ControlKind::DropDownMenu:
        case ControlKind::FilePicker:
        case ControlKind::DirectoryPicker:
            return Role::push_button;
        case ControlKind::Label:
        case ControlKind::Badge:
            return Role::label;
        case ControlKind::CheckBox:
            return Role::check_box;
        case ControlKind::RadioButton:
            return Role::radio_button;
        case ControlKind::Switch:
            return Role::switch_control;
        case ControlKind::TextField:
        case ControlKind::TextArea:
        case ControlKind::SearchField:
        case ControlKind::KeyBindingField:
            return Role::entry;
        case ControlKind::PasswordField:
            return Role::password_text;
        case ControlKind::Slider:
        case ControlKind::RangeSlider:
            return Role::slider;
        case ControlKind::ProgressBar:
        case ControlKind::RingProgress:
            return Role::progress_bar;
        case ControlKind::ScrollBar:
            return Role::scroll_bar;
        case ControlKind::ComboSelect:
        case ControlKind::ComboBox:
            return Role::combo_box;
        case ControlKind::AutoComplete:
            return Role::auto_complete;
        case ControlKind::ListBox:
        case ControlKind::GridView:
        case ControlKind::Sidebar:
        case ControlKind::Breadcrumb:
            return Role::list;
        case ControlKind::Spinner:
        case ControlKind::NumberField:
        case ControlKind::Paginator:
            return Role::spin_button;
        case ControlKind::Tabs:
        case ControlKind::NavBar:
            return Role::page_tab_list;
        case ControlKind::MenuBar:
            return Role::menu_bar;
        case ControlKind::RightClickMenu:
        case ControlKind::PopupMenu:
        case ControlKind::ContextMenu:
            return Role::menu;
        case ControlKind::ToolBar:
            return Role::tool_bar;
        case ControlKind::StatusBar:
            return Role::status_bar;
        case ControlKind::Callout:
            return Role::info_bar;
        case ControlKind::Tooltip:
            return Role::tool_tip;
        case ControlKind::Notification:
            return Role::notification;
        case ControlKind::Dialog:
        case ControlKind::Modal:
        case ControlKind::CommandPalette:
            // A file browser shown under a dialog kind reads as a file chooser, which still counts
            // as a window role.
            if (dynamic_cast<const FileBrowser*>(&w)) return Role::file_chooser;
            return Role::dialog;
        case ControlKind::MessageBox:
            return Role::alert;
        case ControlKind::Panel:
        case ControlKind::Card:
            if (dynamic_cast<const ColorPopup*>(&w)) return Role::color_chooser;
            if (dynamic_cast<const Calendar*>(&w)) return Role::calendar;
            return Role::panel;
        case ControlKind::GroupBox:
        case ControlKind::Accordion:
        case ControlKind::RadioGroup:
        case ControlKind::ButtonGroup:
            return Role::grouping;
        case ControlKind::SplitPane:
            return Role::split_pane;
        case ControlKind::ScrollPane:
        case ControlKind::PropertyGrid:
            return Role::scroll_pane;
        case ControlKind::TreeView:
            return Role::tree;
        case ControlKind::Table:
            return Role::table;
        case ControlKind::ColorPicker:
            return Role::color_chooser;
        case ControlKind::DatePicker:
        case ControlKind::TimePicker:
            return Role::date_editor;
        case ControlKind::ToggleButton:
            return Role::toggle_button;
        case ControlKind::ListItem:
            return Role::list_item;
        case ControlKind::TreeNode:
            return Role::tree_item;
        case ControlKind::TableCell:
            return Role::table_cell;
        case ControlKind::TabPage:
            return Role::page_tab;
        case ControlKind::Avatar:
            return Role::image;
        case ControlKind::Separator:
            return Role::separator;
        case ControlKind::SpinnerIndicator:
            return Role::busy_indicator;
        case ControlKind::DragBar:
            return Role::grip;
    }
    return Role::panel;
}

// The kinds that open a popup of their own; they get the has_popup state.
bool has_popup(const Widget& w) {
    switch (w.kind()) {
        case ControlKind::DropDownMenu:
        case ControlKind::ComboSelect:
        case ControlKind::ComboBox:
        case ControlKind::AutoComplete:
        case ControlKind::ColorPicker:
        case ControlKind::DatePicker:
        case ControlKind::FilePicker:
        case ControlKind::DirectoryPicker:
            return true;
        default:
            return false;
    }
}

// Button-like controls: a click is a pointer release inside them.
bool clickable(const Widget& w) {
    // Any Button or subclass of it counts, and a click on it is delivered as a release at its
    // centre.
    return dynamic_cast<const Button*>(&w) != nullptr;
}

// Copies a field's text, caret and selection into the node. Plain text keeps its byte offsets,
// with the caret passed through field.boundary first.
void text_of(AccessibleNode& n, const TextField& field) {
    n.has_text = true;
    if (!field.password) {
        n.text = field.text;
        n.caret = field.boundary(field.caret);
        n.selection_start = field.selection_start();
        n.selection_end = field.selection_end();
        return;
    }
    // The masked text has other byte lengths: carry the positions over by code point.
    n.text = field.display(field.text);
    // Maps a byte offset in the field's text to the same code point in the shown text: a caret
    // after "é1" (byte 3, two code points) lands at the start of the shown text's third code
    // point, or its end.
    const auto carry = [&](std::uint64_t pos) {
        return detail::byte_offset(n.text, detail::code_points_before(field.text, pos));
    };
    n.caret = carry(field.boundary(field.caret));
    n.selection_start = carry(field.selection_start());
    n.selection_end = carry(field.selection_end());
}

// Marks the node as having a value and sets the value, its range and its step.
void value_range(AccessibleNode& n, double v, double lo, double hi, double step) {
    n.has_value = true;
    n.value = v;
    n.minimum = lo;
    n.maximum = hi;
    n.step = step;
}

// Joins two strings with one space, leaving out an empty one so no stray space appears.
std::string joined(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + " " + b;
}

}  // namespace

// =============================================================================================
// [SECTION] SceneAccessibility: the walk
// =============================================================================================

struct SceneAccessibility::Builder {
    // The accessibility object supplies the label pairs, the tree receives the nodes, and the
    // scene is kept alongside them for the walk.
    SceneAccessibility& self;
    AccessibleTree& tree;
    Scene& scene;

    // States every widget node shares.
    void common(AccessibleNode& n, const Widget& w, bool showing, bool enabled) {
        n.bounds = w.bounds;
        n.set(State::enabled, enabled);
        n.set(State::visible, w.visible);
        n.set(State::showing, showing && w.visible && w.clip.w > 0 && w.clip.h > 0);
        n.set(State::focusable, w.focusable && enabled);
        n.set(State::focused, w.focused());
    }

    // Builds a widget's node and then its subtree. Enabled is inherited, so a disabled widget
    // disables everything below it. The role, name and description set first can be overridden by
    // describe() and by the context rules that follow.
    void widget(AccessibleId parent, const std::shared_ptr<Widget>& ptr, bool showing,
                bool enabled) {
        Widget& w = *ptr;
        enabled = enabled && w.enabled;
        AccessibleNode& n = tree.add(parent, widget_key(&w), ptr);
        const AccessibleId id = n.id;
        n.role = role_of(w);
        n.name = w.text;
        n.description = w.tooltip;
        common(n, w, showing, enabled);
        if (has_popup(w)) n.set(State::has_popup);
        if (clickable(w)) n.allow(Action::click);
        if (const auto* button = dynamic_cast<const Button*>(&w); button && button->primary)
            n.set(State::is_default);
        describe(n, w, enabled);
        // With no name but a description, the tooltip moves to the name and the description is
        // left empty.
        if (n.name.empty() && !n.description.empty()) n.name.swap(n.description);

        // Context overrides: a drop-down in a menu bar is a menu, a navigation bar's options
        // are page tabs.
        if (w.parent && w.parent->kind() == ControlKind::MenuBar &&
            w.kind() == ControlKind::DropDownMenu)
            tree_node(id).role = Role::menu;
        // A toggle button inside a navigation bar reads as a page tab.
        if (w.parent && w.parent->kind() == ControlKind::NavBar &&
            dynamic_cast<const ToggleButton*>(&w))
            tree_node(id).role = Role::page_tab;
        // Each toggle in a button group points member_of at every toggle child of the group,
        // itself included.
        if (const auto* group = dynamic_cast<const ButtonGroup*>(w.parent);
            group && dynamic_cast<const ToggleButton*>(&w)) {
            for (const auto& sibling : group->children)
                if (dynamic_cast<const ToggleButton*>(sibling.get()))
                    tree.relate(id, AccessibleRelationType::member_of, widget_key(sibling.get()));
        }

        // Items the widget draws come before its child widgets in the node's children.
        items(id, w, showing && w.visible, enabled);
        if (!w.children_active()) return;
        const bool tabs = w.kind() == ControlKind::Tabs;
        const bool shown = showing && w.visible;
        for (const auto& child : w.children) {
            if (!child) continue;
            // Invisible children are left out, except the pages of Tabs, which appear as tabs that
            // are not showing and have no subtree.
            if (child->visible) {
                widget(id, child, shown, enabled);
            } else if (tabs) {
                // Hidden pages are still tabs; their content is not shown.
                AccessibleNode& page = tree.add(id, widget_key(child.get()), child);
                page.role = Role::page_tab;
                page.name = child->text;
                page.description = child->tooltip;
                common(page, *child, false, enabled && child->enabled);
                page.set(State::selectable);
                page.allow(Action::click);
            }
        }
    }

    // Looks up a node already added in this version by ID.
    AccessibleNode& tree_node(AccessibleId id);

    // Per-kind names, states, values and text.
    void describe(AccessibleNode& n, Widget& w, bool enabled) {
        if (auto* toggle = dynamic_cast<ToggleButton*>(&w)) {
            n.set(State::checkable);
            n.set(State::checked, toggle->selected());
            // Only a widget of the ToggleButton kind reports pressed; list items and navigation
            // options report selected instead.
            if (w.kind() == ControlKind::ToggleButton) n.set(State::pressed, toggle->selected());
            if (w.kind() == ControlKind::ListItem) {
                n.set(State::selectable);
                n.set(State::selected, toggle->selected());
            }
            if (w.parent && w.parent->kind() == ControlKind::NavBar) {
                n.set(State::selectable);
                n.set(State::selected, toggle->selected());
            }
        }
        // Any text field shows its text; its placeholder becomes the name except in table cells,
        // and the label pairs below can replace it again.
        if (auto* field = dynamic_cast<TextField*>(&w)) {
            text_of(n, *field);
            // Any field that masks its text reads as a password, not only a PasswordField.
            if (field->password && n.role == Role::entry) n.role = Role::password_text;
            n.set(State::editable, !field->readonly && enabled);
            n.set(State::read_only, field->readonly);
            n.set(field->multiline ? State::multi_line : State::single_line);
            if (n.role != Role::table_cell) n.name = field->placeholder;
        }
        // The static casts in these cases rely on each kind being reported only by its matching
        // class.
        switch (w.kind()) {
            case ControlKind::Slider:
            case ControlKind::ScrollBar: {
                auto& s = static_cast<Slider&>(w);
                value(n, s.value(), s.minimum, s.maximum, s.step());
                const bool vertical =
                    w.kind() == ControlKind::ScrollBar && static_cast<ScrollBar&>(w).vertical;
                n.set(vertical ? State::vertical : State::horizontal);
                break;
            }
            case ControlKind::RangeSlider: {
                auto& s = static_cast<RangeSlider&>(w);
                value(n, s.low, s.minimum, s.maximum, s.step());
                // The value carries the low end only; the description adds both ends, each
                // formatted to two places by detail::number.
                n.description = joined(
                    n.description, detail::number(s.low, 2) + " – " + detail::number(s.high, 2));
                n.set(State::horizontal);
                break;
            }
            case ControlKind::ProgressBar:
            case ControlKind::RingProgress:
                // Progress always reads on a fixed range from 0 to 1 with no step.
                value(n, static_cast<ProgressBar&>(w).value(), 0, 1, 0);
                break;
            case ControlKind::SpinnerIndicator:
                n.set(State::busy);
                break;
            case ControlKind::NumberField:
            case ControlKind::Spinner: {
                auto& f = static_cast<NumberField&>(w);
                value(n, f.current, f.minimum, f.maximum, f.step());
                break;
            }
            case ControlKind::Paginator: {
                auto& p = static_cast<Paginator&>(w);
                // The zero-based page is shown counting from one: page 0 of 5 pages reads as value
                // 1 in the range 1 to 5.
                value(n, p.page + 1, 1, p.pages(), 1);
                break;
            }
            case ControlKind::SplitPane: {
                auto& s = static_cast<SplitPane&>(w);
                value(n, s.ratio(), 0, 1, 0);
                n.set(s.vertical ? State::vertical : State::horizontal);
                break;
            }
            case ControlKind::Separator:
                n.set(static_cast<Separator&>(w).vertical ? State::vertical : State::horizontal);
                break;
            case ControlKind::Callout:
            case ControlKind::Notification:
                n.description = joined(static_cast<Callout&>(w).body, w.tooltip);
                break;
            case ControlKind::StatusBar:
                n.name = joined(w.text, static_cast<StatusBar&>(w).right_text);
                break;
            case ControlKind::Card:
                n.description = joined(static_cast<Card&>(w).subtitle, w.tooltip);
                break;
            case ControlKind::MessageBox:
                n.description = joined(static_cast<MessageBox&>(w).message, w.tooltip);
                n.set(State::modal);
                break;
            case ControlKind::Dialog:
            case ControlKind::Modal:
            case ControlKind::CommandPalette:
                n.set(State::modal, static_cast<Dialog&>(w).modal);
                break;
            case ControlKind::Accordion: {
                n.set(State::expandable);
                n.set(State::expanded, static_cast<Accordion&>(w).expanded());
                n.allow(Action::expand);
                break;
            }
            case ControlKind::ComboSelect:
                n.name = static_cast<ComboSelect&>(w).value();
                break;
            case ControlKind::TreeNode: {
                auto& node = static_cast<TreeNode&>(w);
                n.set(State::selectable);
                n.set(State::selected, node.selected);
                if (!node.nodes.empty()) {
                    n.set(State::expandable);
                    n.set(State::expanded, node.expanded);
                }
                break;
            }
            case ControlKind::Tabs:
            case ControlKind::NavBar:
            case ControlKind::ListBox:
            case ControlKind::GridView:
            case ControlKind::Sidebar:
            case ControlKind::TreeView:
            case ControlKind::Table:
            case ControlKind::Breadcrumb:
                n.selection_container = true;
                break;
            case ControlKind::TabPage:
                n.set(State::selectable);
                if (w.parent && w.parent->kind() == ControlKind::Tabs) {
                    const auto& tabs = static_cast<const Tabs&>(*w.parent);
                    const auto& pages = tabs.children;
                    const auto at = std::find_if(pages.begin(), pages.end(),
                                                 [&](const auto& p) { return p.get() == &w; });
                    // A page is selected when its index among the Tabs children equals the Tabs'
                    // selected index.
                    n.set(State::selected, at - pages.begin() == tabs.selected);
                    n.allow(Action::click);
                }
                break;
            default:
                break;
        }
        // Labels: pairs given by the program, the property grid's and the material panel's.
        for (const auto& [control, label] : self.labels_) {
            if (control.lock().get() != &w) continue;
            if (const auto l = label.lock()) {
                if (n.name.empty() || dynamic_cast<TextField*>(&w)) n.name = l->text;
                tree.relate(n.id, AccessibleRelationType::labelled_by, widget_key(l.get()));
            }
        }
        // A property control pairs with the sibling whose ID adds "label." after the
        // nine-character "property." prefix: "property.width" pairs with "property.label.width".
        // Controls that are labels themselves are excluded.
        if (w.parent && w.id.rfind("property.", 0) == 0 && w.id.rfind("property.label.", 0) != 0) {
            const std::string label_id = "property.label." + w.id.substr(9);
            for (const auto& sibling : w.parent->children)
                if (sibling->id == label_id) {
                    n.name = sibling->text;
                    tree.relate(n.id, AccessibleRelationType::labelled_by,
                                widget_key(sibling.get()));
                }
        }
        // The k-th slider of a glass settings panel is named by its k-th label, for as many pairs
        // as both lists hold.
        if (const auto* material = dynamic_cast<const GlassSettingsPanel*>(w.parent)) {
            for (std::size_t k = 0; k < material->sliders.size() && k < material->labels.size();
                 ++k)
                if (material->sliders[k].get() == &w) {
                    n.name = material->labels[k]->text;
                    tree.relate(n.id, AccessibleRelationType::labelled_by,
                                widget_key(material->labels[k].get()));
                }
        }
    }

    // Thin wrapper over value_range for the cases in describe().
    static void value(AccessibleNode& n, double v, double lo, double hi, double step) {
        value_range(n, v, lo, hi, step);
    }

    // Items drawn by the control itself: list rows, tree rows, table rows and cells, menu
    // rows and breadcrumb items.
    void items(AccessibleId id, Widget& w, bool showing, bool enabled) {
        // List rows carry the whole list's bounds, as no row geometry is computed here.
        if (auto* list = dynamic_cast<ListBox*>(&w)) {
            for (std::size_t i = 0; i < list->items.size(); ++i) {
                AccessibleNode& row =
                    tree.add(id, widget_key(&w, kListRow, i), list->weak_from_this());
                row.role = Role::list_item;
                row.name = list->items[i];
                row.row = static_cast<std::int32_t>(i);
                row.set(State::enabled, enabled);
                row.set(State::visible);
                row.set(State::showing, showing);
                row.set(State::selectable);
                row.set(State::selected, static_cast<std::int64_t>(i) == list->selected);
                row.allow(Action::click);
                row.allow(Action::activate);
                row.bounds = w.bounds;
            }
        } else if (auto* view = dynamic_cast<TreeView*>(&w)) {
            // Tree rows are keyed by their TreeNode and owned by it, so a request on a row
            // resolves to the node itself.
            std::vector<TreeView::Row> rows;
            try {
                rows = view->rows();
            } catch (const std::invalid_argument&) {
                rows.clear();  // a malformed hierarchy shows no rows (painting refuses it too)
            }
            // Truncating the path to the row's depth leaves its ancestors at depths 0 to depth -
            // 1, so the last entry is its parent; for depths 0, 1, 1, 0 the third row relates to
            // the first.
            std::vector<const TreeNode*> path;  // the row's ancestors by depth
            for (std::size_t i = 0; i < rows.size(); ++i) {
                TreeNode& node = *rows[i].node;
                const auto depth = static_cast<std::size_t>(rows[i].depth);
                AccessibleNode& row = tree.add(id, widget_key(&node, kTreeRow), rows[i].node);
                row.role = Role::tree_item;
                row.name = node.text;
                row.description = node.tooltip;
                row.level = rows[i].depth + 1;
                row.row = static_cast<std::int32_t>(i);
                row.set(State::enabled, enabled);
                row.set(State::visible);
                row.set(State::showing, showing);
                row.set(State::selectable);
                row.set(State::selected, view->selection.get() == &node);
                row.allow(Action::click);
                if (!node.nodes.empty()) {
                    row.set(State::expandable);
                    row.set(State::expanded, node.expanded);
                    row.allow(Action::expand);
                }
                // Rows are indented by depth and stacked at the row height less the scroll; the
                // width never goes below zero for deep rows.
                row.bounds = {
                    w.bounds.x + TreeView::kInset + TreeView::kIndent * rows[i].depth,
                    w.bounds.y + TreeView::kInset + TreeView::kRowHeight * i - view->scroll,
                    std::max(0.0f,
                             w.bounds.w - 2 * TreeView::kInset - TreeView::kIndent * rows[i].depth),
                    TreeView::kRowHeight};
                path.resize(depth);
                if (depth > 0)
                    tree.relate(row.id, AccessibleRelationType::node_child_of,
                                widget_key(path[depth - 1], kTreeRow));
                path.push_back(&node);
            }
        } else if (auto* table = dynamic_cast<Table*>(&w)) {
            // Headers are added before rows; each column gets an equal share of the width, and a
            // table with no columns has width 0.
            AccessibleNode& t = tree_node(id);
            t.rows = static_cast<std::int32_t>(table->rows.size());
            t.columns = static_cast<std::int32_t>(table->columns.size());
            const auto weak = table->weak_from_this();
            const float column_width =
                table->columns.empty() ? 0 : w.bounds.w / static_cast<float>(table->columns.size());
            for (std::size_t c = 0; c < table->columns.size(); ++c) {
                AccessibleNode& h = tree.add(id, widget_key(&w, kColumnHeader, c), weak);
                h.role = Role::column_header;
                h.name = table->columns[c];
                h.column = static_cast<std::int32_t>(c);
                h.set(State::enabled, enabled);
                h.set(State::visible);
                h.set(State::showing, showing);
                // The sort column is compared as an unsigned value, so a negative sort column
                // matches no header.
                if (c == static_cast<std::size_t>(table->sort_column))
                    h.description = table->ascending ? "ascending" : "descending";
                h.allow(Action::click);
                h.bounds = {w.bounds.x + column_width * c, w.bounds.y, column_width,
                            Table::kHeaderHeight};
            }
            for (std::size_t r = 0; r < table->rows.size(); ++r) {
                // Rows are keyed by the table and row index, while cells are keyed by their own
                // widgets and placed under their row.
                AccessibleNode& row = tree.add(id, widget_key(&w, kTableRow, r), weak);
                const AccessibleId row_id = row.id;
                row.role = Role::table_row;
                row.row = static_cast<std::int32_t>(r);
                row.set(State::enabled, enabled);
                row.set(State::visible);
                row.set(State::showing, showing);
                row.set(State::selectable);
                row.set(State::selected, static_cast<std::int64_t>(r) == table->selected);
                row.allow(Action::click);
                row.bounds = {w.bounds.x,
                              w.bounds.y + Table::kBodyTop + Table::kRowHeight * r - table->scroll,
                              w.bounds.w, Table::kRowHeight};
                std::string name;
                for (std::size_t c = 0; c < table->rows[r].size(); ++c) {
                    const auto& cell = table->rows[r][c];
                    if (!cell) continue;
                    AccessibleNode& n = tree.add(row_id, widget_key(cell.get()), cell);
                    n.role = Role::table_cell;
                    n.row = static_cast<std::int32_t>(r);
                    n.column = static_cast<std::int32_t>(c);
                    text_of(n, *cell);
                    n.name = cell->text;
                    n.set(State::enabled, enabled);
                    n.set(State::visible);
                    n.set(State::showing, showing);
                    n.set(State::editable, table->editable && enabled);
                    n.set(State::read_only, !table->editable);
                    n.set(State::single_line);
                    n.bounds = {w.bounds.x + column_width * c, tree_node(row_id).bounds.y,
                                column_width, Table::kRowHeight};
                    // The row's name is the cell texts joined by spaces, with empty cells adding
                    // nothing.
                    name = joined(name, cell->text);
                }
                tree_node(row_id).name = std::move(name);
            }
        } else if (auto* menu = dynamic_cast<PopupMenu*>(&w)) {
            // Menu rows are laid out top to bottom from the margin less the scroll; separators are
            // shorter and get no name, enabled state or actions.
            float y = w.bounds.y + PopupMenu::kMargin - menu->scroll;
            for (std::size_t i = 0; i < menu->items.size(); ++i) {
                const PopupMenu::Item& item = menu->items[i];
                const float h =
                    item.separator ? PopupMenu::kSeparatorHeight : PopupMenu::kRowHeight;
                AccessibleNode& row =
                    tree.add(id, widget_key(&w, kMenuRow, i), menu->weak_from_this());
                row.bounds = {w.bounds.x, y, w.bounds.w, h};
                y += h;
                row.set(State::visible);
                row.set(State::showing, showing);
                if (item.separator) {
                    row.role = Role::separator;
                    row.set(State::horizontal);
                    continue;
                }
                row.role = item.checkable ? Role::check_menu_item : Role::menu_item;
                row.name = item.label;
                row.set(State::enabled, enabled && item.enabled);
                row.set(State::selectable);
                // The selected row is the menu's active row.
                row.set(State::selected, static_cast<std::int64_t>(i) == menu->active);
                if (item.checkable) {
                    row.set(State::checkable);
                    row.set(State::checked, item.checked);
                }
                if (item.submenu) row.set(State::has_popup);
                // A disabled item offers no click, and its enabled state also folds in the menu's
                // own.
                if (item.enabled) row.allow(Action::click);
            }
        } else if (auto* crumb = dynamic_cast<Breadcrumb*>(&w)) {
            for (std::size_t i = 0; i < crumb->items.size(); ++i) {
                AccessibleNode& item =
                    tree.add(id, widget_key(&w, kCrumb, i), crumb->weak_from_this());
                item.role = Role::link;
                item.name = crumb->items[i];
                item.set(State::enabled, enabled);
                item.set(State::visible);
                item.set(State::showing, showing);
                item.set(State::selectable);
                item.set(State::selected, static_cast<std::int64_t>(i) == crumb->current);
                item.allow(Action::click);
                item.bounds = w.bounds;
                // Item i spans positions[i] to positions[i + 1]; with positions [0, 40, 90], item
                // 0 is 40 wide at 0, item 1 is 50 wide at 40, and item 2 keeps the whole bounds.
                if (i + 1 < crumb->positions.size())
                    item.bounds = {crumb->positions[i], w.bounds.y,
                                   crumb->positions[i + 1] - crumb->positions[i], w.bounds.h};
            }
        }
    }
};

// Resolves the ID through the tree's at().
AccessibleNode& SceneAccessibility::Builder::tree_node(AccessibleId id) {
    return tree.at(id);
}

// =============================================================================================
// [SECTION] SceneAccessibility: requests
// =============================================================================================

SceneAccessibility::SceneAccessibility(Scene& scene) : scene_(scene) {}
SceneAccessibility::~SceneAccessibility() = default;

// Either pointer being null ignores the pair; pairs are held weakly and dropped by update() once
// either widget is gone.
void SceneAccessibility::label(const std::shared_ptr<Widget>& control,
                               const std::shared_ptr<Widget>& label) {
    if (!control || !label) return;
    labels_.emplace_back(control, label);
}

// Rebuilds the whole tree on each call: the scene root, then the visible overlays, then the
// visible notices, all directly under the window. Focus is found by the focused widget's key, and
// the events go to the queue take_events() returns.
void SceneAccessibility::update() {
    std::erase_if(labels_,
                  [](const auto& pair) { return pair.first.expired() || pair.second.expired(); });
    AccessibleNode& root = tree_.begin();
    root.name = title;
    root.bounds = {0, 0, scene_.viewport.x, scene_.viewport.y};
    for (State s : {State::enabled, State::visible, State::showing, State::active})
        root.set(s);
    Builder builder{*this, tree_, scene_};
    if (scene_.root()) builder.widget(AccessibleTree::kRoot, scene_.root(), true, true);
    for (const Scene::Overlay& overlay : scene_.overlays)
        if (overlay.widget && overlay.widget->visible)
            builder.widget(AccessibleTree::kRoot, overlay.widget, true, true);
    for (const Scene::Notice& notice : scene_.notices)
        if (notice.widget && notice.widget->visible)
            builder.widget(AccessibleTree::kRoot, notice.widget, true, true);
    AccessibleId focus = 0;
    if (scene_.focus()) focus = tree_.find(widget_key(scene_.focus().get()));
    tree_.end(focus, events_);
}

namespace {

// The widget a node stands for: the control itself, or the owner of an item.
std::shared_ptr<Widget> widget_of(const AccessibleTree& tree, AccessibleId id) {
    // Every owner the builder passes to add() is a Widget or a subclass, which the static cast
    // relies on.
    return std::static_pointer_cast<Widget>(tree.owner(id));
}

Vec2 centre(const Rect& r) {
    return {r.x + r.w / 2, r.y + r.h / 2};
}

bool send_key(Scene& scene, const std::shared_ptr<Widget>& w, int key) {
    Event e;
    e.kind = Event::Kind::key;
    e.key = key;
    return scene.dispatch(w, e, false);
}

}  // namespace

// Runs an action on a node that offers it and is enabled. The key's part decides what the action
// means; after a successful one the tree is rebuilt at once, so the events it causes are queued.
bool SceneAccessibility::action(AccessibleId id, AccessibleAction action) {
    const AccessibleNode* n = tree_.node(id);
    const AccessibleKey* key = tree_.key(id);
    if (!n || !key || !n->can(action) || !n->has(State::enabled)) return false;
    const std::shared_ptr<Widget> w = widget_of(tree_, id);
    if (!w) return false;
    const std::size_t index = static_cast<std::size_t>(key->index);
    bool done = false;
    switch (key->part) {
        case kWidgetPart:
            // Expand flips an accordion; another action on an accordion goes on to the tab and
            // click cases.
            if (auto* accordion = dynamic_cast<Accordion*>(w.get());
                accordion && action == Action::expand) {
                accordion->expanded(!accordion->expanded());
                done = true;
            } else if (auto* tabs = dynamic_cast<Tabs*>(w->parent);
                       tabs && w->kind() == ControlKind::TabPage) {
                const auto& pages = tabs->children;
                const auto at = std::find(pages.begin(), pages.end(), w);
                tabs->select(static_cast<int>(at - pages.begin()));
                done = true;
            } else if (clickable(*w)) {
                // A click: the release of a press inside the control, delivered to it alone.
                Event e;
                e.kind = Event::Kind::release;
                e.position = centre(w->bounds);
                scene_.dispatch(w, e, false);
                done = true;
            }
            break;
        case kListRow:
            if (auto* list = dynamic_cast<ListBox*>(w.get())) {
                list->select(static_cast<int>(index));
                // Activate selects the row and then sends Enter; a click only selects.
                if (action == Action::activate) send_key(scene_, w, keys::enter);
                done = true;
            }
            break;
        case kTreeRow: {
            // The row's owner is its TreeNode and the tree view owns the parent node; every action
            // selects the row, and expand also flips it open or closed.
            auto* node = dynamic_cast<TreeNode*>(w.get());
            const AccessibleNode* parent = tree_.node(n->parent);
            const std::shared_ptr<Widget> owner = parent ? widget_of(tree_, parent->id) : nullptr;
            auto* view = dynamic_cast<TreeView*>(owner.get());
            if (!node || !view) break;
            if (action == Action::expand) node->expanded = !node->expanded;
            view->select(std::static_pointer_cast<TreeNode>(w));
            done = true;
            break;
        }
        case kColumnHeader:
            if (auto* table = dynamic_cast<Table*>(w.get());
                table && index < table->columns.size()) {
                // A header click sorts by that column.
                table->sort(static_cast<int>(index));
                done = true;
            }
            break;
        case kTableRow:
            if (auto* table = dynamic_cast<Table*>(w.get())) {
                table->select(static_cast<int>(index));
                done = true;
            }
            break;
        case kMenuRow:
            if (auto* menu = dynamic_cast<PopupMenu*>(w.get())) {
                menu->choose(static_cast<int>(index));
                done = true;
            }
            break;
        case kCrumb:
            if (auto* crumb = dynamic_cast<Breadcrumb*>(w.get());
                crumb && index < crumb->items.size()) {
                // Makes the crumb current, then sends Enter to the breadcrumb.
                crumb->current = static_cast<std::int32_t>(index);
                send_key(scene_, w, keys::enter);
                done = true;
            }
            break;
        default:
            break;
    }
    if (done) update();
    return done;
}

// Asks the scene to focus the widget and reports whether the scene then has it focused.
bool SceneAccessibility::focus(AccessibleId id) {
    const std::shared_ptr<Widget> w = widget_of(tree_, id);
    if (!w) return false;
    scene_.focus(w);
    update();
    return scene_.focus() == w;
}

// Sets a value on a widget node that has one, is enabled and gets a finite number.
bool SceneAccessibility::set_value(AccessibleId id, double v) {
    const AccessibleNode* n = tree_.node(id);
    const AccessibleKey* key = tree_.key(id);
    const std::shared_ptr<Widget> w = widget_of(tree_, id);
    if (!n || !key || !w || key->part != kWidgetPart || !n->has_value || !std::isfinite(v) ||
        !n->has(State::enabled))
        return false;
    // A slider snaps to its step grid from the minimum and clamps, as a drag does.
    const auto snap = [](const Slider& s, double x) {
        // Snaps to the step grid counted from the minimum: minimum 0, step 0.5 and x 1.3 give
        // round(2.6) × 0.5 = 1.5. A zero step leaves a non-finite result, so x is used as given;
        // either way it is clamped to the range.
        const double snapped = std::round((x - s.minimum) / s.step()) * s.step() + s.minimum;
        return std::clamp(std::isfinite(snapped) ? snapped : x, s.minimum, s.maximum);
    };
    switch (w->kind()) {
        case ControlKind::Slider:
        case ControlKind::ScrollBar: {
            auto& s = static_cast<Slider&>(*w);
            s.value(snap(s, v));
            break;
        }
        case ControlKind::RangeSlider: {
            auto& s = static_cast<RangeSlider&>(*w);
            // Moves only the low end, never above the high end.
            s.values(std::min(snap(s, v), s.high), s.high);
            break;
        }
        case ControlKind::NumberField:
        case ControlKind::Spinner:
            static_cast<NumberField&>(*w).number(v);
            break;
        case ControlKind::Paginator: {
            // The number is a one-based page, rounded and clamped from 1 up, then passed on
            // counting from zero.
            const double page = std::clamp(std::round(v), 1.0, 1e9);
            static_cast<Paginator&>(*w).select(static_cast<int>(page) - 1);
            break;
        }
        case ControlKind::SplitPane:
            static_cast<SplitPane&>(*w).ratio(static_cast<float>(v));
            break;
        default:
            // No update: nothing changed.
            return false;  // progress is read only
    }
    update();
    return true;
}

namespace {

// Carries byte offsets of a node's shown text over to the field's own text (they differ for
// a masked password).
std::uint64_t raw_offset(const AccessibleNode& n, const TextField& field, std::uint64_t shown) {
    shown = std::min<std::uint64_t>(shown, n.text.size());
    if (!field.password) return field.boundary(shown);
    return detail::byte_offset(field.text, detail::code_points_before(n.text, shown));
}

}  // namespace

// Replaces the shown text between two offsets, given in either order, and rebuilds the tree. Only
// editable text nodes take part.
bool SceneAccessibility::replace_text(AccessibleId id, std::uint64_t start, std::uint64_t end,
                                      std::string text) {
    const AccessibleNode* n = tree_.node(id);
    const std::shared_ptr<Widget> w = widget_of(tree_, id);
    auto* field = dynamic_cast<TextField*>(w.get());
    if (!n || !field || !n->has_text || !n->has(State::editable)) return false;
    const std::uint64_t from = raw_offset(*n, *field, std::min(start, end));
    const std::uint64_t to = raw_offset(*n, *field, std::max(start, end));
    bool done = false;
    // A cell's new text is built here: "abc" with bytes 1 to 2 replaced by "XY" becomes "aXYc". It
    // must be valid UTF-8 and fit max_length, or nothing is done and the tree is not rebuilt.
    if (n->role == Role::table_cell) {
        // A table cell is edited through its table, which reports the edit.
        const AccessibleNode* row = tree_.node(n->parent);
        const std::shared_ptr<Widget> owner = row ? widget_of(tree_, row->id) : nullptr;
        auto* table = dynamic_cast<Table*>(owner.get());
        if (!table || !table->editable || !detail::valid_utf8(text)) return false;
        std::string value = field->text.substr(0, from) + text + field->text.substr(to);
        if (value.size() > field->max_length) return false;
        table->edit(n->row, n->column, std::move(value));
        done = true;
    } else {
        // Other fields edit through their selection; success means the text actually changed.
        const std::string before = field->text;
        field->select(from, to);
        field->replace_selection(std::move(text));
        done = field->text != before;
    }
    update();
    return done;
}

// Works on read-only fields too, since selecting does not edit.
bool SceneAccessibility::select_text(AccessibleId id, std::uint64_t start, std::uint64_t end) {
    const AccessibleNode* n = tree_.node(id);
    const std::shared_ptr<Widget> w = widget_of(tree_, id);
    auto* field = dynamic_cast<TextField*>(w.get());
    if (!n || !field || !n->has_text) return false;
    field->select(raw_offset(*n, *field, start), raw_offset(*n, *field, end));
    update();
    return true;
}

// Selects or deselects a child of a selection container. Deselecting a child that is not selected
// succeeds without doing anything.
bool SceneAccessibility::select_child(AccessibleId container, AccessibleId child, bool on) {
    const AccessibleNode* parent = tree_.node(container);
    const AccessibleNode* item = tree_.node(child);
    if (!parent || !item || item->parent != container || !parent->selection_container ||
        !parent->has(State::enabled))
        return false;
    const std::shared_ptr<Widget> w = widget_of(tree_, container);
    const std::shared_ptr<Widget> part = widget_of(tree_, child);
    if (!w) return false;
    // The child's position among the container's nodes, used by the tabs, button group and
    // breadcrumb cases.
    const auto position =
        static_cast<int>(std::find(parent->children.begin(), parent->children.end(), child) -
                         parent->children.begin());
    const bool selected = item->has(State::selected);
    if (!on && !selected) return true;
    bool done = true;
    if (auto* list = dynamic_cast<ListBox*>(w.get())) {
        list->select(on ? item->row : -1);
    } else if (auto* view = dynamic_cast<TreeView*>(w.get())) {
        view->select(on ? std::static_pointer_cast<TreeNode>(part) : nullptr);
    } else if (auto* table = dynamic_cast<Table*>(w.get())) {
        // A table's children also include its column headers, which are not selectable rows.
        if (item->role != Role::table_row) return false;
        table->select(on ? item->row : -1);
    } else if (auto* tabs = dynamic_cast<Tabs*>(w.get())) {
        // Tabs always show one page, so a page cannot be deselected.
        if (!on) return false;  // a tab list always shows one page
        tabs->select(position);
    } else if (auto* group = dynamic_cast<ButtonGroup*>(w.get())) {
        group->select(on ? position : -1);
    } else if (auto* crumb = dynamic_cast<Breadcrumb*>(w.get())) {
        if (!on) return false;
        crumb->current = position;
    } else {
        done = false;
    }
    // The tree is rebuilt even when the container kind was not handled.
    update();
    return done;
}

// =============================================================================================
// [SECTION] UiAccessibility
// =============================================================================================

UiAccessibility::UiAccessibility(Ui& ui) : ui_(ui) {
    // Asks the Ui to record each frame's controls, which update() reads; the destructor turns
    // recording off again.
    ui_.record_controls = true;
}
UiAccessibility::~UiAccessibility() {
    ui_.record_controls = false;
}

namespace {

// Ui controls are keyed by their ID string; progress bars, which have none, by their order in the
// frame.
constexpr std::int32_t kUiControl = 0;
constexpr std::int32_t kUiProgress = 1;  // progress bars have no ID: keyed by their order

AccessibleKey ui_key(const std::string& id) {
    return AccessibleKey{nullptr, kUiControl, 0, id};
}

}  // namespace

// Rebuilds the tree from the last complete frame's records. A tab list or list becomes the parent
// of the records that name it as owner and come after it; one whose owner was not yet seen goes
// under the window.
void UiAccessibility::update() {
    using Kind = Ui::Control::Kind;
    AccessibleNode& root = tree_.begin();
    root.name = title;
    for (State s : {State::enabled, State::visible, State::showing, State::active})
        root.set(s);
    std::unordered_map<std::string_view, AccessibleId> composites;
    std::int64_t progress = 0;
    for (const Ui::Control& c : ui_.controls()) {
        AccessibleId parent = AccessibleTree::kRoot;
        if (!c.owner.empty())
            if (const auto it = composites.find(c.owner); it != composites.end())
                parent = it->second;
        AccessibleNode& n =
            c.kind == Kind::progress
                ? tree_.add(parent, AccessibleKey{nullptr, kUiProgress, progress++, {}})
                : tree_.add(parent, ui_key(c.id));
        if (c.kind == Kind::tab_list || c.kind == Kind::list) composites[c.id] = n.id;
        n.name = c.label;
        n.bounds = c.rect;
        n.set(State::enabled, !c.disabled);
        n.set(State::visible);
        n.set(State::showing);
        // Tab lists, lists, progress bars and number fields are neither focusable nor clickable;
        // every other kind is both unless disabled.
        const bool interactive = c.kind != Kind::tab_list && c.kind != Kind::list &&
                                 c.kind != Kind::progress && c.kind != Kind::number_field;
        n.set(State::focusable, interactive && !c.disabled);
        n.set(State::focused, !c.id.empty() && ui_.focus() == c.id);
        if (interactive) n.allow(Action::click);
        switch (c.kind) {
            case Kind::button:
                n.role = Role::push_button;
                break;
            case Kind::checkbox:
            case Kind::toggle:
            case Kind::radio:
                n.role = c.kind == Kind::checkbox ? Role::check_box
                         : c.kind == Kind::toggle ? Role::switch_control
                                                  : Role::radio_button;
                n.set(State::checkable);
                n.set(State::checked, c.on);
                break;
            case Kind::slider:
            case Kind::number_field:
            case Kind::progress:
                n.role = c.kind == Kind::slider         ? Role::slider
                         : c.kind == Kind::number_field ? Role::spin_button
                                                        : Role::progress_bar;
                value_range(n, c.value, c.minimum, c.maximum, 0);
                break;
            case Kind::text_field:
                n.role = Role::entry;
                n.has_text = true;
                n.text = c.text;
                n.caret = c.caret;
                // The records hold only whether all the text is selected, so the selection is
                // either the whole text or empty at the caret.
                n.selection_start = c.all_selected ? 0 : c.caret;
                n.selection_end = c.all_selected ? c.text.size() : c.caret;
                n.set(State::editable, !c.disabled);
                n.set(State::single_line);
                break;
            case Kind::tab_list:
            case Kind::list:
                n.role = c.kind == Kind::list ? Role::list : Role::page_tab_list;
                n.selection_container = true;
                break;
            case Kind::tab:
            case Kind::row:
                n.role = c.kind == Kind::tab ? Role::page_tab : Role::list_item;
                n.set(State::selectable);
                n.set(State::selected, c.on);
                break;
            case Kind::combo:
                n.role = Role::combo_box;
                n.set(State::has_popup);
                n.set(State::expanded, c.on);
                break;
        }
    }
    const AccessibleId focus = ui_.focus().empty() ? 0 : tree_.find(ui_key(ui_.focus()));
    tree_.end(focus, events_);
}

// Queues a click by the control's ID; the Ui's interaction() answers it on a later frame as a
// press and release, focusing the control. The call returns true before that frame runs.
bool UiAccessibility::action(AccessibleId id, AccessibleAction action) {
    const AccessibleNode* n = tree_.node(id);
    const AccessibleKey* key = tree_.key(id);
    if (!n || !key || !n->can(action) || !n->has(State::enabled) || key->part != kUiControl)
        return false;
    ui_.request_click(key->name);
    return true;
}

// Always refused; no focus moves from here.
bool UiAccessibility::focus(AccessibleId) {
    return false;  // the Ui moves its focus only by input
}

// Selecting a child already selected succeeds at once; otherwise the child is clicked. Deselecting
// is refused.
bool UiAccessibility::select_child(AccessibleId container, AccessibleId child, bool on) {
    const AccessibleNode* item = tree_.node(child);
    if (!on || !item || item->parent != container) return false;
    if (item->has(State::selected)) return true;
    return action(child, Action::click);
}

}  // namespace veltrin::ui
