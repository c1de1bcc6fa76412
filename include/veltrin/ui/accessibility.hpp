// Accessibility: a platform-neutral tree of accessible nodes for screen readers, kept in step
// with a Scene or an immediate-mode Ui by comparing each update with the previous one.
//
//   AccessibleRole, AccessibleState, AccessibleAction, AccessibleRelation
//                          what a node is, what it is in, what it can do, what it points at
//   AccessibleNode         one node: role, name, states, relations, bounds, actions, value, text
//   AccessibleEvent        a change seen by an update (focus, name, state, value, text, ...)
//   AccessibleTree         the nodes with stable identities, rebuilt and compared per update
//   Accessibility          what a platform backend talks to: the tree, its events and the
//                          actions a screen reader may ask for
//   SceneAccessibility     the tree of a retained Scene; actions go through the widgets' own
//                          event handlers and setters
//   UiAccessibility        the tree of an immediate-mode Ui, built from each frame's controls
//
// A node keeps its identity as long as the thing it stands for lives: a widget (held weakly,
// so an address reused by a new widget makes a new node), a widget's item at an index (list
// rows, menu rows, table headers and rows), or an immediate-mode control's ID. Identities are
// never reused within a tree. Text positions are byte offsets into UTF-8, as everywhere in
// the toolkit; backends convert them with detail::code_points_before / detail::byte_offset.
//
// Everything here runs on the UI thread, between or after frames; nothing keeps a lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "veltrin/ui/core.hpp"

namespace veltrin::ui {

class Scene;
class Widget;
class Ui;

using AccessibleId = std::uint64_t;  // 0 is no node; the tree's root is always 1

enum class AccessibleRole : std::int32_t {
    none = 0,
    window,    // the scene or Ui as a whole
    panel,     // plain container
    grouping,  // titled group, button or radio group
    label,     // static text
    push_button,
    toggle_button,
    check_box,
    radio_button,
    switch_control,  // on/off switch
    entry,           // editable text, one or more lines
    password_text,
    spin_button,  // number field, spinner, paginator
    slider,
    scroll_bar,
    progress_bar,
    busy_indicator,  // indeterminate progress
    combo_box,
    auto_complete,
    list,
    list_item,
    link,
    tree,
    tree_item,
    table,
    table_row,
    table_cell,
    column_header,
    page_tab_list,
    page_tab,
    menu_bar,
    menu,
    menu_item,
    check_menu_item,
    tool_bar,
    status_bar,
    tool_tip,
    notification,
    info_bar,  // callout
    dialog,
    alert,  // message box
    file_chooser,
    color_chooser,
    date_editor,
    calendar,
    separator,
    scroll_pane,
    split_pane,
    image,  // avatar
    grip,   // drag handle
};

// State bits of AccessibleNode::states.
enum class AccessibleState : std::uint32_t {
    enabled = 0,
    visible,
    showing,  // visible and not clipped away or hidden by an ancestor
    focusable,
    focused,
    selectable,
    selected,
    checkable,
    checked,
    pressed,
    expandable,
    expanded,
    editable,
    read_only,
    modal,
    multi_line,
    single_line,
    horizontal,
    vertical,
    busy,
    has_popup,
    is_default,
    active,  // the window
    count,
};

// Action bits of AccessibleNode::actions, in the order a backend lists them.
enum class AccessibleAction : std::uint32_t {
    click = 0,  // what a pointer click does: press, toggle, select a row, choose a menu row
    activate,   // open a list row (Enter / double click)
    expand,     // expand or collapse
    count,
};

enum class AccessibleRelationType : std::int32_t {
    labelled_by = 0,
    label_for,
    member_of,      // radio and toggle options of one group, the node itself included
    node_child_of,  // a tree row's parent row
};

struct AccessibleRelation {
    AccessibleRelationType type = AccessibleRelationType::labelled_by;
    std::vector<AccessibleId> targets;
    bool operator==(const AccessibleRelation&) const = default;
};

struct AccessibleNode {
    AccessibleId id = 0;
    AccessibleId parent = 0;
    AccessibleRole role = AccessibleRole::none;
    std::string name;
    std::string description;
    std::uint64_t states = 0;   // bit AccessibleState
    std::uint32_t actions = 0;  // bit AccessibleAction
    std::vector<AccessibleId> children;
    std::vector<AccessibleRelation> relations;
    Rect bounds{};  // logical pixels, window coordinates

    // Value (sliders, progress, number fields, split ratio, pages).
    bool has_value = false;
    double value = 0;
    double minimum = 0;
    double maximum = 0;
    double step = 0;  // 0: continuous

    // Text (fields and cells): the shown content, caret and selection as byte offsets.
    bool has_text = false;
    std::string text;
    std::uint64_t caret = 0;
    std::uint64_t selection_start = 0;
    std::uint64_t selection_end = 0;

    bool selection_container = false;  // children can be selected (list, tree, table, tabs)
    std::int32_t level = 0;            // tree rows: 1 for a root
    std::int32_t row = -1;             // table cells and rows; list rows: the item index
    std::int32_t column = -1;          // table cells and column headers
    std::int32_t rows = 0;             // tables
    std::int32_t columns = 0;

    bool has(AccessibleState s) const { return (states >> static_cast<std::uint32_t>(s)) & 1u; }
    void set(AccessibleState s, bool on = true) {
        const std::uint64_t bit = std::uint64_t{1} << static_cast<std::uint32_t>(s);
        states = on ? (states | bit) : (states & ~bit);
    }
    bool can(AccessibleAction a) const { return (actions >> static_cast<std::uint32_t>(a)) & 1u; }
    void allow(AccessibleAction a) { actions |= 1u << static_cast<std::uint32_t>(a); }
};

struct AccessibleEvent {
    enum class Kind : std::int32_t {
        focus,  // node took the keyboard focus
        name,   // node's name changed
        description,
        state,  // `state` became `on`
        value,
        text_inserted,   // `text` inserted at byte `position`
        text_removed,    // `text` removed at byte `position`
        caret,           // caret moved to byte `position`
        text_selection,  // the text selection changed
        child_added,     // `child` added at `position` among node's children
        child_removed,   // `child` removed from `position`
        selection,       // the selected children of a container changed
        announcement,    // `text` should be spoken (a notification appeared)
        window_opened,   // a dialog appeared (node); modal ones carry the modal state
        window_closed,
    };
    Kind kind = Kind::focus;
    AccessibleId node = 0;
    AccessibleId child = 0;
    AccessibleState state = AccessibleState::enabled;
    bool on = false;
    std::uint64_t position = 0;
    std::string text;
};

// Identity of what a node stands for. `object` is a widget or other owner (null for the root
// and for immediate-mode controls, which use `name`); `part` and `index` address an item of it.
struct AccessibleKey {
    const void* object = nullptr;
    std::int32_t part = 0;
    std::int64_t index = 0;
    std::string name;
    bool operator==(const AccessibleKey&) const = default;
};

class AccessibleTree {
  public:
    static constexpr AccessibleId kRoot = 1;

    AccessibleTree();

    // Nodes and keys stay valid until the next update (a request updates too).
    const AccessibleNode* node(AccessibleId id) const;
    const AccessibleNode& root() const { return *node(kRoot); }
    std::size_t size() const { return nodes_.size(); }
    const std::unordered_map<AccessibleId, AccessibleNode>& nodes() const { return nodes_; }
    // The node with the focus, or 0.
    AccessibleId focus() const { return focus_; }
    // What a node stands for: its key and the owner it was added with (expired or empty
    // when the owner is gone or none was given). Null for an unknown id.
    const AccessibleKey* key(AccessibleId id) const;
    std::shared_ptr<void> owner(AccessibleId id) const;
    // The node added for `key` in the latest version, or 0.
    AccessibleId find(const AccessibleKey& key) const;

    // ---- Building: begin, add every node parent first, end ------------------------------
    // Starts a new version; the root keeps id 1 and must be filled in again.
    AccessibleNode& begin();
    // Adds a node under `parent` (already added in this version) and returns it with its id,
    // parent and children set; the caller fills in the rest. A key met for the first time,
    // or whose owner has died since, gets a new id. A key added twice in one version gets a
    // new id the second time, so that an owner that appears in two places never loops.
    AccessibleNode& add(AccessibleId parent, AccessibleKey key, std::weak_ptr<void> owner);
    AccessibleNode& add(AccessibleId parent, AccessibleKey key);
    // A node already added in the version being built.
    AccessibleNode& at(AccessibleId id) { return next_[id]; }
    // Resolves relations given by key (see relate), compares with the previous version and
    // appends the changes to `events`. The first version raises no events.
    void end(AccessibleId focus, std::vector<AccessibleEvent>& events);
    // Relation from `from` to the node added under `to` in this version; dropped at end()
    // when `to` was not added.
    void relate(AccessibleId from, AccessibleRelationType type, const AccessibleKey& to);

  private:
    struct KeyHash {
        std::size_t operator()(const AccessibleKey& k) const;
    };
    struct Slot {
        AccessibleId id = 0;
        std::weak_ptr<void> owner;
        bool owned = false;
        std::uint64_t version = 0;
    };
    struct Pending {
        AccessibleId from;
        AccessibleRelationType type;
        AccessibleKey to;
    };
    struct Identity {
        AccessibleKey key;
        std::weak_ptr<void> owner;
        bool owned = false;
    };

    void compare(const AccessibleNode& before, const AccessibleNode& after,
                 std::vector<AccessibleEvent>& events) const;

    std::unordered_map<AccessibleId, AccessibleNode> nodes_;
    std::unordered_map<AccessibleId, AccessibleNode> next_;
    std::unordered_map<AccessibleKey, Slot, KeyHash> slots_;
    std::unordered_map<AccessibleId, Identity> identities_;
    std::vector<Pending> pending_;
    AccessibleId next_id_ = 2;
    AccessibleId focus_ = 0;
    std::uint64_t version_ = 0;
    bool built_ = false;
};

// What a platform backend talks to. Requests run on the UI thread between frames, go through
// the toolkit's own paths and update the tree at once, so their events follow immediately.
// Each returns false when the node does not exist or cannot do what was asked.
class Accessibility {
  public:
    virtual ~Accessibility();

    // Rebuilds the tree and appends what changed to the pending events.
    virtual void update() = 0;
    const AccessibleTree& tree() const { return tree_; }
    // The events raised since the last call, oldest first.
    std::vector<AccessibleEvent> take_events();
    const std::vector<AccessibleEvent>& events() const { return events_; }
    // The window's name (the root node's name).
    std::string title;

    virtual bool action(AccessibleId node, AccessibleAction action) = 0;
    virtual bool focus(AccessibleId node) = 0;
    // Sets a value as the control's own input would (a slider snaps to its step and clamps).
    virtual bool set_value(AccessibleId node, double value) = 0;
    // Replaces the bytes [start, end) of a text node with `text` through the field's editing
    // primitive (length limit, filters, undo); start == end inserts, an empty text deletes.
    virtual bool replace_text(AccessibleId node, std::uint64_t start, std::uint64_t end,
                              std::string text) = 0;
    // Selects the bytes [start, end) (caret at end); start == end only moves the caret.
    virtual bool select_text(AccessibleId node, std::uint64_t start, std::uint64_t end) = 0;
    // Selects or deselects a child of a selection container.
    virtual bool select_child(AccessibleId container, AccessibleId child, bool on) = 0;

  protected:
    AccessibleTree tree_;
    std::vector<AccessibleEvent> events_;
};

class SceneAccessibility final : public Accessibility {
  public:
    // The scene must outlive this object.
    explicit SceneAccessibility(Scene& scene);
    ~SceneAccessibility() override;

    // Names `control` after `label` (when the control has no caption of its own) and relates
    // them (labelled-by / label-for). Both are held weakly.
    void label(const std::shared_ptr<Widget>& control, const std::shared_ptr<Widget>& label);

    void update() override;
    bool action(AccessibleId node, AccessibleAction action) override;
    bool focus(AccessibleId node) override;
    bool set_value(AccessibleId node, double value) override;
    bool replace_text(AccessibleId node, std::uint64_t start, std::uint64_t end,
                      std::string text) override;
    bool select_text(AccessibleId node, std::uint64_t start, std::uint64_t end) override;
    bool select_child(AccessibleId container, AccessibleId child, bool on) override;

    struct Builder;  // the walk over the scene, in accessibility.cpp

  private:
    Scene& scene_;
    std::vector<std::pair<std::weak_ptr<Widget>, std::weak_ptr<Widget>>> labels_;
};

class UiAccessibility final : public Accessibility {
  public:
    // The Ui must outlive this object. update() after each Ui::end().
    explicit UiAccessibility(Ui& ui);
    ~UiAccessibility() override;

    void update() override;
    // A click is handed to the control in the next frame (Ui::request_click); the other
    // requests are refused: an immediate-mode value belongs to the caller.
    bool action(AccessibleId node, AccessibleAction action) override;
    bool focus(AccessibleId node) override;
    bool set_value(AccessibleId, double) override { return false; }
    bool replace_text(AccessibleId, std::uint64_t, std::uint64_t, std::string) override {
        return false;
    }
    bool select_text(AccessibleId, std::uint64_t, std::uint64_t) override { return false; }
    bool select_child(AccessibleId container, AccessibleId child, bool on) override;

  private:
    Ui& ui_;
};

namespace detail {
// Number of code points in the first `bytes` bytes of `text` (bytes past the end count as
// the end; a partial code point counts as one).
std::int64_t code_points_before(std::string_view text, std::uint64_t bytes);
// Byte offset of code point number `index` (clamped to 0 .. the count).
std::uint64_t byte_offset(std::string_view text, std::int64_t index);

// The units a screen reader reads text by, over code points:
//   character  one code point
//   word       starts at the text's start, after a line break, at each ideograph (Chinese,
//              Japanese and Korean characters are words of their own) and where the kind of
//              character changes (letters and digits / punctuation and pictographs), but never
//              at a space: spaces stay with the word before them
//   line       starts at the text's start and after each '\n' (which ends the line before)
enum class TextUnit { character, word, line };
// Whether a unit starts at `index` (0 and the end always count).
bool text_unit_boundary(std::u32string_view text, std::size_t index, TextUnit unit);
// The unit containing code point `index`: [first, second) in code points. At or past the end
// it is the empty range at the end.
std::pair<std::size_t, std::size_t> text_unit_at(std::u32string_view text, std::size_t index,
                                                 TextUnit unit);
// The code points of well-formed UTF-8.
std::u32string code_points(std::string_view text);
}  // namespace detail

}  // namespace veltrin::ui
