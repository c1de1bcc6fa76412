// AT-SPI2 bridge over sd-bus (libsystemd loaded at run time).
//
// Implemented:
//   - loading libsystemd.so.0 with dlopen; missing library or symbols: accessibility off
//   - the session's org.a11y.Status (IsEnabled, ScreenReaderEnabled), watched through
//     PropertiesChanged; VELTRIN_ACCESSIBILITY=1 / 0 forces it on / off
//   - the accessibility bus from org.a11y.Bus.GetAddress, registration with Socket.Embed
//   - every node under /org/a11y/atspi/accessible/<id>, served lazily by one fallback
//     handler; the application object is .../root
//   - Accessible, Application, Component, Action, Value, Text, EditableText, Selection, Table
//   - events: focus, state, name/description/value property changes, children, text,
//     caret, selection, window activate/destroy, announcements
// Not implemented: the Cache interface (libatspi then asks each node itself, which keeps the
// client's view exact), Collection, Hypertext, Document, Image.
//
//   [SECTION] Loading libsystemd
//   [SECTION] Role, state and relation numbers
//   [SECTION] Bridge: connection and registration
//   [SECTION] Bridge: requests
//   [SECTION] Bridge: events
#include "veltrin/ui/atspi.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "sd_bus.hpp"
#include "veltrin/ui/accessibility.hpp"

namespace veltrin::ui {

// =============================================================================================
// [SECTION] Loading libsystemd
// =============================================================================================

namespace sd {

// Loads libsystemd once, on the first call, and caches the result in a function-local static, so
// every later call returns the same table or the same nullptr. The library handle is never closed,
// so the loaded function pointers stay valid for the life of the process.
const Api* api() {
    static const Api* loaded = [] {
        // RTLD_NOW resolves every symbol at load time, and RTLD_LOCAL keeps them out of the global
        // namespace. Without the library the bridge gets nullptr and stays off.
        void* lib = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return static_cast<const Api*>(nullptr);
        // The table is static so that the pointer returned from the lambda outlives it.
        static Api a;
        bool ok = true;
        // Looks up one symbol and stores it cast to that member's own function-pointer type. A
        // missing symbol clears ok, but the remaining lookups still run.
        const auto get = [&](auto& fn, const char* name) {
            void* sym = dlsym(lib, name);
            if (!sym) ok = false;
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(sym);
        };
        get(a.bus_open_user, "sd_bus_open_user");
        get(a.bus_new, "sd_bus_new");
        get(a.bus_set_address, "sd_bus_set_address");
        get(a.bus_set_bus_client, "sd_bus_set_bus_client");
        get(a.bus_start, "sd_bus_start");
        get(a.bus_flush_close_unref, "sd_bus_flush_close_unref");
        get(a.bus_get_fd, "sd_bus_get_fd");
        get(a.bus_process, "sd_bus_process");
        get(a.bus_flush, "sd_bus_flush");
        get(a.bus_get_unique_name, "sd_bus_get_unique_name");
        get(a.bus_add_fallback, "sd_bus_add_fallback");
        get(a.bus_add_match, "sd_bus_add_match");
        get(a.bus_call_method, "sd_bus_call_method");
        get(a.bus_send, "sd_bus_send");
        get(a.bus_slot_unref, "sd_bus_slot_unref");
        get(a.message_new_signal, "sd_bus_message_new_signal");
        get(a.message_new_method_return, "sd_bus_message_new_method_return");
        get(a.message_new_method_errorf, "sd_bus_message_new_method_errorf");
        get(a.message_unref, "sd_bus_message_unref");
        get(a.message_append, "sd_bus_message_append");
        get(a.message_open_container, "sd_bus_message_open_container");
        get(a.message_close_container, "sd_bus_message_close_container");
        get(a.message_read, "sd_bus_message_read");
        get(a.message_enter_container, "sd_bus_message_enter_container");
        get(a.message_exit_container, "sd_bus_message_exit_container");
        get(a.message_skip, "sd_bus_message_skip");
        get(a.message_peek_type, "sd_bus_message_peek_type");
        get(a.message_get_path, "sd_bus_message_get_path");
        get(a.message_get_interface, "sd_bus_message_get_interface");
        get(a.message_get_member, "sd_bus_message_get_member");
        get(a.message_get_type, "sd_bus_message_get_type");
        get(a.error_free, "sd_bus_error_free");
        // All symbols or nothing: one missing symbol makes the whole table unavailable, because
        // callers only ever test for nullptr.
        return ok ? static_cast<const Api*>(&a) : nullptr;
    }();
    return loaded;
}

}  // namespace sd

// =============================================================================================
// [SECTION] Role, state and relation numbers
// =============================================================================================

namespace {

// Each node's object path is this prefix, a slash and its decimal id. The fallback handler is
// registered on this prefix, so one handler serves every node.
constexpr const char* kPrefix = "/org/a11y/atspi/accessible";
// The application object; node_of maps this path to id 0.
constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
// With an empty bus name this forms the null reference meaning no object. It is also the
// application's parent path until the registry answers Embed.
constexpr const char* kNullPath = "/org/a11y/atspi/null";

// Maps a toolkit role to the AT-SPI role number that GetRole sends. Some roles share a number
// because no closer one is mapped, such as toggle_button with switch_control and progress_bar with
// busy_indicator.
std::uint32_t atspi_role(AccessibleRole role) {
    using R = AccessibleRole;
    switch (role) {
        case R::none:
            return 0;
        case R::window:
            return 23;  // frame
        case R::panel:
            return 39;
        case R::grouping:
            return 99;
        case R::label:
            return 29;
        case R::push_button:
            return 43;
        case R::toggle_button:
        case R::switch_control:
            return 62;
        case R::check_box:
            return 7;
        case R::radio_button:
            return 44;
        case R::entry:
            return 79;
        case R::password_text:
            return 40;
        case R::spin_button:
            return 52;
        case R::slider:
            return 51;
        case R::scroll_bar:
            return 48;
        case R::progress_bar:
        case R::busy_indicator:
            return 42;
        case R::combo_box:
            return 11;
        case R::auto_complete:
            return 76;
        case R::list:
            return 31;
        case R::list_item:
            return 32;
        case R::link:
            return 88;
        case R::tree:
            return 65;
        case R::tree_item:
            return 91;
        case R::table:
            return 55;
        case R::table_row:
            return 90;
        case R::table_cell:
            return 56;
        case R::column_header:
            return 57;
        case R::page_tab_list:
            return 38;
        case R::page_tab:
            return 37;
        case R::menu_bar:
            return 34;
        case R::menu:
            return 33;
        case R::menu_item:
            return 35;
        case R::check_menu_item:
            return 8;
        case R::tool_bar:
            return 63;
        case R::status_bar:
            return 54;
        case R::tool_tip:
            return 64;
        case R::notification:
            return 101;
        case R::info_bar:
            return 102;
        case R::dialog:
            return 16;
        case R::alert:
            return 2;
        case R::file_chooser:
            return 19;
        case R::color_chooser:
            return 9;
        case R::date_editor:
            return 12;
        case R::calendar:
            return 5;
        case R::separator:
            return 50;
        case R::scroll_pane:
            return 49;
        case R::split_pane:
            return 53;
        case R::image:
            return 27;
        case R::grip:
            return 20;  // filler
    }
    // Reached only for a value outside the enumerators, because every listed case returns.
    return 67;  // unknown
}

// Role name for GetRoleName and GetLocalizedRoleName. Roles not listed here report unknown, even
// though atspi_role gives them a specific number.
const char* role_name(AccessibleRole role) {
    using R = AccessibleRole;
    switch (role) {
        case R::window:
            return "frame";
        case R::push_button:
            return "push button";
        case R::toggle_button:
            return "toggle button";
        case R::switch_control:
            return "switch";
        case R::check_box:
            return "check box";
        case R::radio_button:
            return "radio button";
        case R::entry:
            return "entry";
        case R::password_text:
            return "password text";
        case R::spin_button:
            return "spin button";
        case R::slider:
            return "slider";
        case R::list:
            return "list";
        case R::list_item:
            return "list item";
        case R::tree:
            return "tree";
        case R::tree_item:
            return "tree item";
        case R::table:
            return "table";
        case R::dialog:
            return "dialog";
        case R::alert:
            return "alert";
        case R::notification:
            return "notification";
        case R::label:
            return "label";
        case R::panel:
            return "panel";
        default:
            return "unknown";
    }
}

// AT-SPI state numbers for each AccessibleState, in its order.
constexpr int kStateNumbers[] = {
    8,   // enabled (also sensitive, below)
    30,  // visible
    25,  // showing
    11,  // focusable
    12,  // focused
    22,  // selectable
    23,  // selected
    41,  // checkable
    4,   // checked
    20,  // pressed
    9,   // expandable
    10,  // expanded
    7,   // editable
    43,  // read only
    16,  // modal
    17,  // multi line
    26,  // single line
    14,  // horizontal
    29,  // vertical
    3,   // busy
    42,  // has popup
    39,  // is default
    1,   // active
};
// Keeps the table in step with the enum: adding a state without adding its number stops the build.
static_assert(std::size(kStateNumbers) == static_cast<std::size_t>(AccessibleState::count));

// State names sent as the detail of StateChanged events, indexed in the same order as the numbers
// above.
constexpr const char* kStateNames[] = {
    "enabled",  "visible",   "showing",   "focusable",  "focused",     "selectable",
    "selected", "checkable", "checked",   "pressed",    "expandable",  "expanded",
    "editable", "read-only", "modal",     "multi-line", "single-line", "horizontal",
    "vertical", "busy",      "has-popup", "is-default", "active",
};
static_assert(std::size(kStateNames) == static_cast<std::size_t>(AccessibleState::count));

// Relation type to AT-SPI relation number for GetRelationSet. It returns 0 only for a value
// outside the listed types.
std::uint32_t relation_number(AccessibleRelationType type) {
    switch (type) {
        case AccessibleRelationType::labelled_by:
            return 2;
        case AccessibleRelationType::label_for:
            return 1;
        case AccessibleRelationType::member_of:
            return 5;
        case AccessibleRelationType::node_child_of:
            return 7;
    }
    return 0;
}

// Pairs a toolkit action with the name the client sees.
struct ActionName {
    AccessibleAction action;
    const char* name;
};
// Fixed action order. Action calls address a node's actions by their index in this order, after
// filtering by what the node can do.
constexpr ActionName kActions[] = {
    {AccessibleAction::click, "click"},
    {AccessibleAction::activate, "activate"},
    {AccessibleAction::expand, "expand or contract"},
};

// The node's actions in a fixed order.
std::vector<ActionName> actions_of(const AccessibleNode& n) {
    // Example: a node that can activate and expand but not click gets activate at index 0 and
    // expand at index 1.
    std::vector<ActionName> out;
    for (const ActionName& a : kActions)
        if (n.can(a.action)) out.push_back(a);
    return out;
}

// Returns true when VELTRIN_ACCESSIBILITY is set and non-empty, and writes the forced state to on.
// "0" turns accessibility off and any other value, such as "yes", turns it on. When the variable
// is unset or empty, the session status decides.
bool env_forced(bool& on) {
    const char* v = std::getenv("VELTRIN_ACCESSIBILITY");
    if (!v || !*v) return false;
    on = std::strcmp(v, "0") != 0;
    return true;
}

}  // namespace

// =============================================================================================
// [SECTION] Bridge: connection and registration
// =============================================================================================

struct AtspiBridge::Impl {
    // The toolkit's accessibility model: the tree served to clients and the queue of events to
    // broadcast.
    Accessibility& source;
    // Reported as the Name of the application object.
    std::string name;
    // Null when libsystemd or one of its symbols is missing. Every entry point then returns early
    // and the bridge stays off.
    const sd::Api* bus_api = sd::api();
    sd::Bus* session = nullptr;  // watched for org.a11y.Status
    sd::Bus* bus = nullptr;      // the accessibility bus while enabled
    // Registration of the fallback handler under kPrefix. It is released before the bus is closed.
    sd::Slot* fallback = nullptr;
    // Subscription to org.a11y.Status property changes on the session bus.
    sd::Slot* status_match = nullptr;
    // Our unique name on the accessibility bus, sent in every object reference we write.
    std::string unique;
    std::string desktop_bus;  // the registry's desktop, our application's parent
    // Stays the null path until Embed answers.
    std::string desktop_path = kNullPath;
    // Whether accessibility should be on, taken from the environment or from the session's status.
    bool wanted = false;
    // Set by on_status while the session bus is processed. process clears it and rereads the
    // status once.
    bool status_changed = false;

    Impl(Accessibility& s, std::string n) : source(s), name(std::move(n)) {}

    // Decides whether to run and connects when wanted. When the variable forces the state, the
    // session bus is never opened here, so later status changes are not followed.
    void start() {
        if (!bus_api) return;
        bool forced = false;
        if (env_forced(forced)) {
            wanted = forced;
        } else {
            // Without a session bus there is no status to read: the bridge stays off and
            // descriptor() returns -1.
            if (bus_api->bus_open_user(&session) < 0) {
                session = nullptr;
                return;
            }
            // The match is added before the first read, so a change that arrives after the read
            // still sets status_changed.
            bus_api->bus_add_match(
                session, &status_match,
                "type='signal',interface='org.freedesktop.DBus.Properties',member='"
                "PropertiesChanged',path='/org/a11y/bus'",
                &Impl::on_status, this);
            wanted = read_status();
        }
        if (wanted) connect();
    }

    // Only records that a change happened. The status is reread in process after the bus has been
    // drained, so several signals in one drain cost a single read.
    static int on_status(sd::Message*, void* self, sd::Error*) {
        static_cast<Impl*>(self)->status_changed = true;
        return 0;
    }

    // Accessibility counts as on when either IsEnabled or ScreenReaderEnabled is true. A failed
    // call or read leaves that property counted as off.
    bool read_status() {
        bool on = false;
        for (const char* property : {"IsEnabled", "ScreenReaderEnabled"}) {
            sd::Error error;
            sd::Message* reply = nullptr;
            if (bus_api->bus_call_method(session, "org.a11y.Bus", "/org/a11y/bus",
                                         "org.freedesktop.DBus.Properties", "Get", &error, &reply,
                                         "ss", "org.a11y.Status", property) >= 0) {
                int value = 0;
                // The property comes back as a variant holding a boolean, which is read into an
                // int.
                if (bus_api->message_read(reply, "v", "b", &value) >= 0 && value) on = true;
            }
            // The reply and the error are released on every iteration, whether the call succeeded
            // or not.
            if (reply) bus_api->message_unref(reply);
            bus_api->error_free(&error);
        }
        return on;
    }

    // Asks the bus launcher for the accessibility bus address and returns an empty string on any
    // failure. When start skipped the session bus, a temporary session connection is opened just
    // for this call.
    std::string bus_address() {
        sd::Bus* s = session;
        if (!s && bus_api->bus_open_user(&s) < 0) return {};
        std::string address;
        sd::Error error;
        sd::Message* reply = nullptr;
        if (bus_api->bus_call_method(s, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                     "GetAddress", &error, &reply, "") >= 0) {
            const char* text = nullptr;
            if (bus_api->message_read(reply, "s", &text) >= 0 && text) address = text;
        }
        if (reply) bus_api->message_unref(reply);
        bus_api->error_free(&error);
        // Closes only the temporary connection, never the watched session.
        if (s != session) bus_api->bus_flush_close_unref(s);
        return address;
    }

    // Opens a client connection to the accessibility bus, starts serving the tree and registers
    // with the registry. On failure bus stays null, so enabled() stays false and a later status
    // change can try again.
    void connect() {
        const std::string address = bus_address();
        if (address.empty()) return;
        if (bus_api->bus_new(&bus) < 0) {
            bus = nullptr;
            return;
        }
        if (bus_api->bus_set_address(bus, address.c_str()) < 0 ||
            bus_api->bus_set_bus_client(bus, 1) < 0 || bus_api->bus_start(bus) < 0) {
            // bus_flush_close_unref returns null, so this line also clears the member.
            bus = bus_api->bus_flush_close_unref(bus);
            return;
        }
        const char* id = nullptr;
        // The unique name is written into every reference that points at one of our objects.
        bus_api->bus_get_unique_name(bus, &id);
        unique = id ? id : "";
        // Registered before Embed, so the registry can already query our objects when it learns
        // about the application.
        bus_api->bus_add_fallback(bus, &fallback, kPrefix, &Impl::on_call, this);
        source.update();
        source.take_events();  // a new client sees the tree as it is
        sd::Error error;
        sd::Message* reply = nullptr;
        // Embed announces our root object to the registry. The reply names the desktop object,
        // which becomes the application's Parent; if the call fails, Parent stays the null
        // reference.
        if (bus_api->bus_call_method(bus, "org.a11y.atspi.Registry", kRootPath,
                                     "org.a11y.atspi.Socket", "Embed", &error, &reply, "(so)",
                                     unique.c_str(), kRootPath) >= 0) {
            const char* b = nullptr;
            const char* p = nullptr;
            if (bus_api->message_read(reply, "(so)", &b, &p) >= 0 && b && p) {
                desktop_bus = b;
                desktop_path = p;
            }
        }
        if (reply) bus_api->message_unref(reply);
        bus_api->error_free(&error);
    }

    // Drops the handler first, then the connection. Both members end up null, so connect can run
    // again later.
    void disconnect() {
        if (fallback) fallback = bus_api->bus_slot_unref(fallback);
        if (bus) bus = bus_api->bus_flush_close_unref(bus);
    }

    // Tears down in reverse order: the accessibility connection, then the status match, then the
    // session bus.
    ~Impl() {
        if (!bus_api) return;
        disconnect();
        if (status_match) status_match = bus_api->bus_slot_unref(status_match);
        if (session) session = bus_api->bus_flush_close_unref(session);
    }

    // Drains the session bus first, so a status change is acted on before the accessibility bus is
    // served. It then answers pending requests, broadcasts the queued events and flushes.
    void process() {
        if (!bus_api) return;
        if (session) {
            // bus_process returns a positive value while it handled something, so this loop runs
            // until nothing is pending.
            while (bus_api->bus_process(session, nullptr) > 0) {
            }
            if (status_changed) {
                status_changed = false;
                wanted = read_status();
                // Connecting and disconnecting follow the reread status. A failed connect leaves
                // bus null and is retried at the next status change.
                if (wanted && !bus) connect();
                if (!wanted && bus) disconnect();
            }
        }
        if (!bus) return;
        while (bus_api->bus_process(bus, nullptr) > 0) {
        }
        // Events the application queued since the last call are sent after the requests, then
        // everything written is flushed.
        send_events();
        bus_api->bus_flush(bus);
    }

    // ---- References ---------------------------------------------------------------------

    static std::string path_of(AccessibleId id) {
        // Example: id 42 gives /org/a11y/atspi/accessible/42.
        return std::string(kPrefix) + "/" + std::to_string(id);
    }
    // 0 for the application object, the node id otherwise; -1 for a path we do not serve.
    std::int64_t node_of(const char* path) const {
        if (!path) return -1;
        if (std::strcmp(path, kRootPath) == 0) return 0;
        const std::size_t n = std::strlen(kPrefix);
        // A slash must follow the prefix directly, so a path that only starts with the same
        // characters is refused.
        if (std::strncmp(path, kPrefix, n) != 0 || path[n] != '/') return -1;
        char* end = nullptr;
        const unsigned long long id = std::strtoull(path + n + 1, &end, 10);
        // The rest of the path must consist entirely of decimal digits and name a node present in
        // the tree. Ids of removed nodes are therefore refused as unknown objects.
        if (!end || *end || !source.tree().node(id)) return -1;
        return static_cast<std::int64_t>(id);
    }
    // Writes an object reference as (bus name, path). Id 0 stands for the application object at
    // the root path.
    int append_ref(sd::Message* m, AccessibleId id) {
        if (id == 0) return bus_api->message_append(m, "(so)", unique.c_str(), kRootPath);
        return bus_api->message_append(m, "(so)", unique.c_str(), path_of(id).c_str());
    }
    int append_null_ref(sd::Message* m) {
        return bus_api->message_append(m, "(so)", "", kNullPath);
    }

    // Static trampoline for sd-bus: self is the Impl passed in at registration.
    static int on_call(sd::Message* m, void* self, sd::Error*) {
        return static_cast<Impl*>(self)->call(m);
    }
    int call(sd::Message* m);
    int properties(sd::Message* m, std::int64_t id, const char* member);
    bool property(sd::Message* reply, std::int64_t id, const std::string& iface,
                  const std::string& name);
    std::vector<const char*> interfaces(std::int64_t id) const;
    void send_events();
    void signal(AccessibleId id, const char* iface, const char* member, const char* detail,
                std::int32_t d1, std::int32_t d2, char any_type, const void* any);
};

// The bridge starts at construction. With no libsystemd, no bus or accessibility switched off, it
// simply stays disabled.
AtspiBridge::AtspiBridge(Accessibility& source, std::string name)
    : impl_(std::make_unique<Impl>(source, std::move(name))) {
    impl_->start();
}

AtspiBridge::~AtspiBridge() = default;

// True only while connected to the accessibility bus.
bool AtspiBridge::enabled() const {
    return impl_->bus != nullptr;
}

// The descriptor to watch for readability: the accessibility bus while connected, otherwise the
// session bus that carries status changes, and -1 when neither is open.
int AtspiBridge::descriptor() const {
    if (impl_->bus) return impl_->bus_api->bus_get_fd(impl_->bus);
    if (impl_->session) return impl_->bus_api->bus_get_fd(impl_->session);
    return -1;
}

void AtspiBridge::process() {
    impl_->process();
}

// =============================================================================================
// [SECTION] Bridge: requests
// =============================================================================================

std::vector<const char*> AtspiBridge::Impl::interfaces(std::int64_t id) const {
    // The application object offers only Accessible and Application.
    if (id == 0) return {"org.a11y.atspi.Accessible", "org.a11y.atspi.Application"};
    // id is positive here and its node exists, because call only gets this far after node_of has
    // checked the path.
    const AccessibleNode& n = *source.tree().node(static_cast<AccessibleId>(id));
    // Every node offers Accessible and Component; the remaining interfaces follow the node's
    // flags.
    std::vector<const char*> out{"org.a11y.atspi.Accessible", "org.a11y.atspi.Component"};
    if (n.actions) out.push_back("org.a11y.atspi.Action");
    if (n.has_value) out.push_back("org.a11y.atspi.Value");
    if (n.has_text) {
        out.push_back("org.a11y.atspi.Text");
        // EditableText is offered only for text nodes that are editable.
        if (n.has(AccessibleState::editable)) out.push_back("org.a11y.atspi.EditableText");
    }
    if (n.selection_container) out.push_back("org.a11y.atspi.Selection");
    if (n.role == AccessibleRole::table) out.push_back("org.a11y.atspi.Table");
    return out;
}

namespace {

// Character offsets in, byte offsets of the node's text out (-1 meaning the end).
std::uint64_t byte_at(const AccessibleNode& n, std::int32_t offset) {
    // A negative offset, such as -1, means the end of the text, which is its full byte size.
    if (offset < 0) return n.text.size();
    return detail::byte_offset(n.text, offset);
}
// The reverse direction: counts the code points before a byte offset. It is used for the caret,
// the selection and text lengths.
std::int32_t chars(const std::string& text, std::uint64_t bytes) {
    return static_cast<std::int32_t>(detail::code_points_before(text, bytes));
}

}  // namespace

// Appends one property value, wrapped in a variant, to r and returns whether this object serves
// that interface and property. A false result lets the caller answer UnknownProperty, or leave the
// name out of GetAll. An interface the node lacks, such as Value without has_value, yields false.
bool AtspiBridge::Impl::property(sd::Message* r, std::int64_t id, const std::string& iface,
                                 const std::string& prop) {
    const sd::Api& a = *bus_api;
    // n is null for the application object; the id-0 branches below never dereference it.
    const AccessibleNode* n = id > 0 ? source.tree().node(static_cast<AccessibleId>(id)) : nullptr;
    const auto str = [&](const std::string& s) { return a.message_append(r, "v", "s", s.c_str()); };
    const auto i32 = [&](std::int32_t v) { return a.message_append(r, "v", "i", v); };
    const auto dbl = [&](double v) { return a.message_append(r, "v", "d", v); };
    if (iface == "org.a11y.atspi.Accessible") {
        if (prop == "Name") return str(id == 0 ? name : n->name) >= 0;
        if (prop == "Description") return str(id == 0 ? std::string() : n->description) >= 0;
        if (prop == "Locale") return str("") >= 0;
        if (prop == "AccessibleId") return str(id == 0 ? "" : std::to_string(id)) >= 0;
        if (prop == "HelpText") return str("") >= 0;
        // The application object has exactly one child, the tree's root node.
        if (prop == "ChildCount")
            return i32(id == 0 ? 1 : static_cast<std::int32_t>(n->children.size())) >= 0;
        if (prop == "Parent") {
            // Parent is a variant that wraps an object reference.
            a.message_open_container(r, 'v', "(so)");
            if (id == 0) {
                a.message_append(r, "(so)", desktop_bus.c_str(), desktop_path.c_str());
            } else {
                // The tree's root node points back to the application object; every other node
                // points to its parent node.
                append_ref(r,
                           id == static_cast<std::int64_t>(AccessibleTree::kRoot) ? 0 : n->parent);
            }
            return a.message_close_container(r) >= 0;
        }
    } else if (iface == "org.a11y.atspi.Application") {
        if (prop == "ToolkitName") return str("veltrin") >= 0;
        if (prop == "Version") return str("0.1") >= 0;
        if (prop == "AtspiVersion") return str("2.1") >= 0;
        if (prop == "Id") return i32(0) >= 0;
    } else if (n && iface == "org.a11y.atspi.Action" && prop == "NActions") {
        return i32(static_cast<std::int32_t>(actions_of(*n).size())) >= 0;
    } else if (n && iface == "org.a11y.atspi.Value" && n->has_value) {
        if (prop == "CurrentValue") return dbl(n->value) >= 0;
        if (prop == "MinimumValue") return dbl(n->minimum) >= 0;
        if (prop == "MaximumValue") return dbl(n->maximum) >= 0;
        if (prop == "MinimumIncrement") return dbl(n->step) >= 0;
        if (prop == "Text") return str("") >= 0;
    } else if (n && iface == "org.a11y.atspi.Text" && n->has_text) {
        // Text length and caret position are counted in code points, converted from the node's
        // byte offsets.
        if (prop == "CharacterCount") return i32(chars(n->text, n->text.size())) >= 0;
        if (prop == "CaretOffset") return i32(chars(n->text, n->caret)) >= 0;
    } else if (n && iface == "org.a11y.atspi.Selection" && prop == "NSelectedChildren") {
        std::int32_t count = 0;
        // Counts the direct children that carry the selected state.
        for (AccessibleId c : n->children)
            if (source.tree().node(c)->has(AccessibleState::selected)) ++count;
        return i32(count) >= 0;
    } else if (n && iface == "org.a11y.atspi.Table") {
        if (prop == "NRows") return i32(n->rows) >= 0;
        if (prop == "NColumns") return i32(n->columns) >= 0;
        // Row and column selection counts are always reported as 0.
        if (prop == "NSelectedRows" || prop == "NSelectedColumns") return i32(0) >= 0;
        // Caption and Summary are both the null reference.
        if (prop == "Caption" || prop == "Summary") {
            a.message_open_container(r, 'v', "(so)");
            append_null_ref(r);
            return a.message_close_container(r) >= 0;
        }
    }
    return false;
}

// Serves org.freedesktop.DBus.Properties: Get, GetAll and Set. It returns 0, meaning not handled,
// for a request it cannot read or for another member, and 1 once a reply has been sent.
int AtspiBridge::Impl::properties(sd::Message* m, std::int64_t id, const char* member) {
    const sd::Api& a = *bus_api;
    sd::Message* r = nullptr;
    const char* iface = nullptr;
    const char* prop = nullptr;
    if (std::strcmp(member, "Get") == 0) {
        if (a.message_read(m, "ss", &iface, &prop) < 0) return 0;
        a.message_new_method_return(m, &r);
        // An unknown property replaces the prepared reply with an UnknownProperty error.
        if (!property(r, id, iface, prop)) {
            a.message_unref(r);
            r = nullptr;
            a.message_new_method_errorf(m, &r, "org.freedesktop.DBus.Error.UnknownProperty",
                                        "Unknown property %s", prop);
        }
    } else if (std::strcmp(member, "GetAll") == 0) {
        if (a.message_read(m, "s", &iface) < 0) return 0;
        a.message_new_method_return(m, &r);
        a.message_open_container(r, 'a', "{sv}");
        // Every property name that any interface serves; each one is tried against the requested
        // interface.
        static const char* const kNames[] = {"Name",
                                             "Description",
                                             "Parent",
                                             "ChildCount",
                                             "Locale",
                                             "AccessibleId",
                                             "ToolkitName",
                                             "Version",
                                             "AtspiVersion",
                                             "Id",
                                             "NActions",
                                             "CurrentValue",
                                             "MinimumValue",
                                             "MaximumValue",
                                             "MinimumIncrement",
                                             "CharacterCount",
                                             "CaretOffset",
                                             "NSelectedChildren",
                                             "NRows",
                                             "NColumns"};
        // Example: GetAll for Value on a node with has_value lists CurrentValue through
        // MinimumIncrement. On a node without a value the dictionary comes back empty.
        for (const char* p : kNames) {
            // Probe into a scratch message so that only properties of this interface are listed.
            sd::Message* probe = nullptr;
            a.message_new_method_return(m, &probe);
            const bool known = property(probe, id, iface, p);
            a.message_unref(probe);
            if (!known) continue;
            // For a known name, the name and its value go in as one dictionary entry. property
            // then writes the value a second time, this time into the real reply.
            a.message_open_container(r, 'e', "sv");
            a.message_append(r, "s", p);
            property(r, id, iface, p);
            a.message_close_container(r);
        }
        a.message_close_container(r);
    } else if (std::strcmp(member, "Set") == 0) {
        // Only a node's Value.CurrentValue can be written; the new value reaches the model through
        // set_value.
        if (a.message_read(m, "ss", &iface, &prop) < 0) return 0;
        if (id > 0 && std::strcmp(iface, "org.a11y.atspi.Value") == 0 &&
            std::strcmp(prop, "CurrentValue") == 0) {
            double v = 0;
            if (a.message_read(m, "v", "d", &v) >= 0)
                source.set_value(static_cast<AccessibleId>(id), v);
        }
        // Every Set, including one that was not applied, gets an empty success reply.
        a.message_new_method_return(m, &r);  // other writes (the application's Id) are taken
    } else {
        return 0;
    }
    // A null bus sends the reply on the connection the request arrived on.
    a.bus_send(nullptr, r, nullptr);
    a.message_unref(r);
    return 1;
}

// Entry point for every message under kPrefix. It resolves the object and answers Properties
// through properties. Otherwise it dispatches on interface and member and builds the reply in r. A
// combination it does not serve swaps r for an UnknownMethod error.
int AtspiBridge::Impl::call(sd::Message* m) {
    const sd::Api& a = *bus_api;
    std::uint8_t type = 0;
    a.message_get_type(m, &type);
    // Messages that are not method calls return 0 and go unanswered here.
    if (type != sd::kMethodCall) return 0;
    const std::int64_t id = node_of(a.message_get_path(m));
    const char* iface_c = a.message_get_interface(m);
    const char* member_c = a.message_get_member(m);
    // Paths outside the tree, including those of removed nodes, get UnknownObject.
    if (id < 0 || !iface_c || !member_c) {
        sd::Message* r = nullptr;
        a.message_new_method_errorf(m, &r, "org.freedesktop.DBus.Error.UnknownObject",
                                    "No such object");
        a.bus_send(nullptr, r, nullptr);
        a.message_unref(r);
        return 1;
    }
    if (std::strcmp(iface_c, "org.freedesktop.DBus.Properties") == 0)
        return properties(m, id, member_c);
    const std::string iface = iface_c;
    const std::string member = member_c;
    const AccessibleTree& tree = source.tree();
    // n stays null for the application object. The branches that need a node either check it or
    // come after the !n test.
    const AccessibleNode* n = id > 0 ? tree.node(static_cast<AccessibleId>(id)) : nullptr;
    const auto node_id = static_cast<AccessibleId>(id);
    sd::Message* r = nullptr;
    a.message_new_method_return(m, &r);
    bool ok = true;
    // Children by index: the application object has only the tree root, and a node has its own
    // child list.
    const auto children = [&]() -> std::vector<AccessibleId> {
        if (id == 0) return {AccessibleTree::kRoot};
        return n->children;
    };
    // D-Bus booleans are written as int.
    const auto reply_bool = [&](bool b) { a.message_append(r, "b", static_cast<int>(b)); };
    // Argument slots filled by message_read.
    std::int32_t i0 = 0, i1 = 0, i2 = 0;
    std::uint32_t u0 = 0;

    if (iface == "org.a11y.atspi.Accessible") {
        if (member == "GetRole") {
            // The application object has a fixed role number; nodes map their role through
            // atspi_role.
            a.message_append(r, "u", id == 0 ? 75u : atspi_role(n->role));
        } else if (member == "GetRoleName" || member == "GetLocalizedRoleName") {
            a.message_append(r, "s", id == 0 ? "application" : role_name(n->role));
        } else if (member == "GetChildAtIndex") {
            // An out-of-range index, including a negative one, answers the null reference.
            a.message_read(m, "i", &i0);
            const auto list = children();
            if (i0 >= 0 && static_cast<std::size_t>(i0) < list.size()) {
                append_ref(r, list[static_cast<std::size_t>(i0)]);
            } else {
                append_null_ref(r);
            }
        } else if (member == "GetChildren") {
            a.message_open_container(r, 'a', "(so)");
            for (AccessibleId c : children())
                append_ref(r, c);
            a.message_close_container(r);
        } else if (member == "GetIndexInParent") {
            std::int32_t index = -1;
            // The tree root is the only child of the application object, so its index is 0. A node
            // not found among its parent's children answers -1.
            if (id == static_cast<std::int64_t>(AccessibleTree::kRoot)) {
                index = 0;
            } else if (n && tree.node(n->parent)) {
                const auto& siblings = tree.node(n->parent)->children;
                const auto at = std::find(siblings.begin(), siblings.end(), node_id);
                if (at != siblings.end()) index = static_cast<std::int32_t>(at - siblings.begin());
            }
            a.message_append(r, "i", index);
        } else if (member == "GetRelationSet") {
            // The relation set is an array of (relation number, array of target references).
            a.message_open_container(r, 'a', "(ua(so))");
            if (n) {
                for (const AccessibleRelation& rel : n->relations) {
                    a.message_open_container(r, 'r', "ua(so)");
                    a.message_append(r, "u", relation_number(rel.type));
                    a.message_open_container(r, 'a', "(so)");
                    for (AccessibleId t : rel.targets)
                        append_ref(r, t);
                    a.message_close_container(r);
                    a.message_close_container(r);
                }
            }
            a.message_close_container(r);
        } else if (member == "GetState") {
            // The state set is 64 bits in two words: state number b sets bit b%32 of word b/32.
            // Example: focused (12) sets bit 12 of word 0, and read only (43) sets bit 11 of word
            // 1.
            std::uint32_t words[2] = {0, 0};
            if (n) {
                for (std::size_t s = 0; s < std::size(kStateNumbers); ++s) {
                    if (!n->has(static_cast<AccessibleState>(s))) continue;
                    const int bit = kStateNumbers[s];
                    words[bit / 32] |= 1u << (bit % 32);
                }
                if (n->has(AccessibleState::enabled)) words[0] |= 1u << 24;  // sensitive
                if (n->has_text) words[1] |= 1u << (38 - 32);                // selectable text
            }
            // Writes the au array as its element count, 2, followed by both words.
            a.message_append(r, "au", 2, words[0], words[1]);
        } else if (member == "GetAttributes") {
            a.message_open_container(r, 'a', "{ss}");
            a.message_append(r, "{ss}", "toolkit", "veltrin");
            // The level attribute is listed only when it is positive.
            if (n && n->level > 0) {
                const std::string level = std::to_string(n->level);
                a.message_append(r, "{ss}", "level", level.c_str());
            }
            a.message_close_container(r);
        } else if (member == "GetApplication") {
            append_ref(r, 0);
        } else if (member == "GetInterfaces") {
            a.message_open_container(r, 'a', "s");
            for (const char* i : interfaces(id))
                a.message_append(r, "s", i);
            a.message_close_container(r);
        } else {
            ok = false;
        }
    } else if (iface == "org.a11y.atspi.Application" && member == "GetLocale") {
        a.message_append(r, "s", "");
    } else if (!n) {
        ok = false;
    } else if (iface == "org.a11y.atspi.Component") {
        // Coordinates come from the node's bounds as they are, truncated to integers. The
        // coordinate-type argument is read only by Contains and GetAccessibleAtPoint, and is not
        // used there either.
        const Rect& b = n->bounds;
        if (member == "GetExtents") {
            a.message_append(r, "(iiii)", static_cast<std::int32_t>(b.x),
                             static_cast<std::int32_t>(b.y), static_cast<std::int32_t>(b.w),
                             static_cast<std::int32_t>(b.h));
        } else if (member == "GetPosition") {
            a.message_append(r, "ii", static_cast<std::int32_t>(b.x),
                             static_cast<std::int32_t>(b.y));
        } else if (member == "GetSize") {
            a.message_append(r, "ii", static_cast<std::int32_t>(b.w),
                             static_cast<std::int32_t>(b.h));
        } else if (member == "Contains") {
            a.message_read(m, "iiu", &i0, &i1, &u0);
            reply_bool(b.contains({static_cast<float>(i0), static_cast<float>(i1)}));
        } else if (member == "GetAccessibleAtPoint") {
            a.message_read(m, "iiu", &i0, &i1, &u0);
            const Vec2 p{static_cast<float>(i0), static_cast<float>(i1)};
            // Only direct children are tested. When several contain the point, the last one in the
            // list wins; if none does, the reply is the null reference.
            AccessibleId hit = 0;
            for (AccessibleId c : n->children)
                if (tree.node(c)->bounds.contains(p)) hit = c;
            hit ? append_ref(r, hit) : append_null_ref(r);
        } else if (member == "GetLayer") {
            a.message_append(r, "u", 3u);  // widget layer
        } else if (member == "GetMDIZOrder") {
            a.message_append(r, "n", static_cast<std::int16_t>(0));
        } else if (member == "GetAlpha") {
            a.message_append(r, "d", 1.0);
        } else if (member == "GrabFocus") {
            // The focus request goes to the model, and its result is the reply.
            reply_bool(source.focus(node_id));
        } else if (member == "ScrollTo" || member == "ScrollToPoint") {
            reply_bool(false);
        } else {
            ok = false;
        }
    } else if (iface == "org.a11y.atspi.Action") {
        // Action indices from the client refer to this filtered list.
        const std::vector<ActionName> list = actions_of(*n);
        // Reads the action index and returns that action's name, or an empty string when the index
        // is out of range.
        const auto at = [&]() -> const char* {
            a.message_read(m, "i", &i0);
            return i0 >= 0 && static_cast<std::size_t>(i0) < list.size()
                       ? list[static_cast<std::size_t>(i0)].name
                       : "";
        };
        if (member == "GetName" || member == "GetLocalizedName") {
            a.message_append(r, "s", at());
        } else if (member == "GetDescription" || member == "GetKeyBinding") {
            // Reads the index only to consume the argument; the description and key binding are
            // empty.
            at();
            a.message_append(r, "s", "");
        } else if (member == "GetActions") {
            a.message_open_container(r, 'a', "(sss)");
            for (const ActionName& action : list)
                a.message_append(r, "(sss)", action.name, action.name, "");
            a.message_close_container(r);
        } else if (member == "DoAction") {
            a.message_read(m, "i", &i0);
            const bool valid = i0 >= 0 && static_cast<std::size_t>(i0) < list.size();
            // valid is tested first, so the list is never indexed out of range.
            reply_bool(valid && source.action(node_id, list[static_cast<std::size_t>(i0)].action));
        } else {
            ok = false;
        }
    } else if (iface == "org.a11y.atspi.Text" && n->has_text) {
        // Clients give offsets in code points; byte_at turns them into byte positions in the
        // node's UTF-8 text.
        const std::string& text = n->text;
        if (member == "GetText") {
            a.message_read(m, "ii", &i0, &i1);
            // A negative start becomes 0, an end before the start gives an empty string, and an
            // end of -1 runs to the end. Example: in "héllo", the range (1, 3) covers bytes 1 to
            // 4, which is "él".
            const std::uint64_t from = byte_at(*n, std::max(i0, 0));
            const std::uint64_t to = std::max(from, byte_at(*n, i1));
            a.message_append(r, "s", text.substr(from, to - from).c_str());
        } else if (member == "SetCaretOffset") {
            a.message_read(m, "i", &i0);
            // Moving the caret is done as an empty selection at that position.
            const std::uint64_t at = byte_at(*n, i0);
            reply_bool(source.select_text(node_id, at, at));
        } else if (member == "GetCharacterAtOffset") {
            a.message_read(m, "i", &i0);
            const std::uint64_t at = byte_at(*n, std::max(i0, 0));
            std::int32_t code = 0;
            // Decodes the UTF-8 sequence at the offset by hand. The lead byte gives the number of
            // continuation bytes and the masked payload, and each continuation byte adds six bits.
            // Example: é is C3 A9, with one extra byte: (C3 & 1F) << 6 | (A9 & 3F) = 0xE9. At or
            // past the end of the text the code is 0.
            if (at < text.size()) {
                const auto lead = static_cast<unsigned char>(text[at]);
                const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
                code = extra == 0 ? lead : lead & (0x3F >> extra);
                for (int k = 1; k <= extra && at + k < text.size(); ++k)
                    code = (code << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
            }
            a.message_append(r, "i", code);
        } else if (member == "GetTextAtOffset" || member == "GetTextBeforeOffset" ||
                   member == "GetTextAfterOffset" || member == "GetStringAtOffset") {
            // Boundary types (Get*Offset): character 0, word start/end 1-2, sentence 3-4 and
            // line 5-6; granularities (GetStringAtOffset): character 0, word 1, sentence 2,
            // line 3, paragraph 4. Words end after the spaces that follow them, lines after
            // their line feed, whichever edge the type names; sentences are read as lines.
            a.message_read(m, "iu", &i0, &u0);
            const bool string_at = member == "GetStringAtOffset";
            // Maps the client's number to a unit. For Get*Offset, 0 is a character, 1 or 2 a word
            // and anything higher a line. For GetStringAtOffset, 0 is a character, 1 a word and
            // anything higher a line. Example: GetTextAtOffset with 4 reads a line.
            const detail::TextUnit unit = u0 == 0 ? detail::TextUnit::character
                                          : (string_at ? u0 == 1 : u0 <= 2)
                                              ? detail::TextUnit::word
                                              : detail::TextUnit::line;
            const std::u32string points = detail::code_points(text);
            const std::size_t offset = static_cast<std::size_t>(std::max(i0, 0));
            // The unit is found in the decoded code points, at an offset clamped to 0 or more.
            auto range = detail::text_unit_at(points, offset, unit);
            // Before means the unit that contains the character just before this one starts. At
            // the start of the text the range is empty.
            if (member == "GetTextBeforeOffset") {
                range = range.first == 0 ? std::pair<std::size_t, std::size_t>{0, 0}
                                         : detail::text_unit_at(points, range.first - 1, unit);
            } else if (member == "GetTextAfterOffset") {
                // After means the unit that starts where this one ends.
                range = detail::text_unit_at(points, range.second, unit);
            }
            const auto start = static_cast<std::int32_t>(range.first);
            const auto end = static_cast<std::int32_t>(range.second);
            const std::uint64_t from = byte_at(*n, start);
            const std::uint64_t to = byte_at(*n, end);
            // The reply is the text of the range with its start and end in code points.
            a.message_append(r, "sii", text.substr(from, to - from).c_str(), start, end);
        } else if (member == "GetNSelections") {
            // There is at most one selection, from selection_start to selection_end, and it counts
            // only when it is non-empty.
            a.message_append(r, "i", n->selection_start != n->selection_end ? 1 : 0);
        } else if (member == "GetSelection") {
            a.message_append(r, "ii", chars(text, n->selection_start),
                             chars(text, n->selection_end));
        } else if (member == "AddSelection" || member == "SetSelection") {
            // SetSelection carries a selection number first; it is read and not used, since there
            // is at most one selection.
            if (member == "SetSelection") a.message_read(m, "i", &i2);
            a.message_read(m, "ii", &i0, &i1);
            // Both ends are converted to bytes; the model decides whether it accepts the range.
            reply_bool(source.select_text(node_id, byte_at(*n, i0), byte_at(*n, i1)));
        } else if (member == "RemoveSelection") {
            // Removing the selection collapses it onto the caret.
            reply_bool(source.select_text(node_id, n->caret, n->caret));
        } else if (member == "GetCharacterExtents" || member == "GetRangeExtents") {
            // Any character or range reports the node's whole bounds.
            a.message_append(r, "iiii", static_cast<std::int32_t>(n->bounds.x),
                             static_cast<std::int32_t>(n->bounds.y),
                             static_cast<std::int32_t>(n->bounds.w),
                             static_cast<std::int32_t>(n->bounds.h));
        } else if (member == "GetDefaultAttributes" || member == "GetAttributes") {
            a.message_open_container(r, 'a', "{ss}");
            a.message_close_container(r);
            // GetAttributes also returns the run the attributes apply to: the whole text, from 0
            // to its length in code points.
            if (member == "GetAttributes") a.message_append(r, "ii", 0, chars(text, text.size()));
        } else {
            ok = false;
        }
    } else if (iface == "org.a11y.atspi.EditableText" && n->has_text) {
        const char* s = nullptr;
        if (member == "SetTextContents") {
            a.message_read(m, "s", &s);
            // Replaces bytes 0 to the end. A null string from the read counts as empty.
            reply_bool(source.replace_text(node_id, 0, n->text.size(), s ? s : ""));
        } else if (member == "InsertText") {
            // The arguments are position, text and a length. The length is not used; the whole
            // string is inserted at the position.
            a.message_read(m, "isi", &i0, &s, &i1);
            const std::uint64_t at = byte_at(*n, std::max(i0, 0));
            reply_bool(source.replace_text(node_id, at, at, s ? s : ""));
        } else if (member == "DeleteText" || member == "CutText") {
            a.message_read(m, "ii", &i0, &i1);
            // CutText deletes exactly as DeleteText does; nothing is placed on a clipboard.
            reply_bool(
                source.replace_text(node_id, byte_at(*n, std::max(i0, 0)), byte_at(*n, i1), ""));
        } else if (member == "CopyText" || member == "PasteText") {
            // CopyText gets an empty reply and PasteText answers false.
            ok = member == "CopyText";  // the clipboard belongs to the window
            if (member == "PasteText") reply_bool(false), ok = true;
        } else {
            ok = false;
        }
    } else if (iface == "org.a11y.atspi.Selection" && n->selection_container) {
        // The selected children, in order, for the calls that take an index into the selection.
        std::vector<AccessibleId> selected;
        for (AccessibleId c : n->children)
            if (tree.node(c)->has(AccessibleState::selected)) selected.push_back(c);
        // Looks up a child by its index among all children, giving 0 when out of range.
        // SelectChild and IsChildSelected use this full child index.
        const auto child = [&](std::int32_t k) -> AccessibleId {
            return k >= 0 && static_cast<std::size_t>(k) < n->children.size()
                       ? n->children[static_cast<std::size_t>(k)]
                       : 0;
        };
        if (member == "GetSelectedChild") {
            a.message_read(m, "i", &i0);
            if (i0 >= 0 && static_cast<std::size_t>(i0) < selected.size()) {
                append_ref(r, selected[static_cast<std::size_t>(i0)]);
            } else {
                append_null_ref(r);
            }
        } else if (member == "SelectChild" || member == "DeselectChild") {
            a.message_read(m, "i", &i0);
            const AccessibleId c = child(i0);
            // A bad index answers false without asking the model.
            reply_bool(c && source.select_child(node_id, c, member == "SelectChild"));
        } else if (member == "DeselectSelectedChild") {
            a.message_read(m, "i", &i0);
            const bool valid = i0 >= 0 && static_cast<std::size_t>(i0) < selected.size();
            reply_bool(valid &&
                       source.select_child(node_id, selected[static_cast<std::size_t>(i0)], false));
        } else if (member == "IsChildSelected") {
            a.message_read(m, "i", &i0);
            const AccessibleId c = child(i0);
            reply_bool(c && tree.node(c)->has(AccessibleState::selected));
        } else if (member == "SelectAll") {
            reply_bool(false);  // single selection everywhere
        } else if (member == "ClearSelection") {
            // all is the right-hand operand, so every selected child is still deselected after one
            // fails. The reply says whether all of them succeeded.
            bool all = true;
            for (AccessibleId c : selected)
                all = source.select_child(node_id, c, false) && all;
            reply_bool(all);
        } else {
            ok = false;
        }
    } else if (iface == "org.a11y.atspi.Table" && n->role == AccessibleRole::table) {
        // Children: the column headers, then one row node per row holding its cells.
        const auto cell = [&](std::int32_t row, std::int32_t column) -> AccessibleId {
            // Row r is child columns + r, after the header nodes. Example: with 3 columns, row 1
            // is child 4, and column 2 is that row's third cell.
            const std::size_t k = static_cast<std::size_t>(n->columns + row);
            if (row < 0 || column < 0 || k >= n->children.size()) return 0;
            const auto& cells = tree.node(n->children[k])->children;
            return static_cast<std::size_t>(column) < cells.size()
                       ? cells[static_cast<std::size_t>(column)]
                       : 0;
        };
        if (member == "GetAccessibleAt") {
            a.message_read(m, "ii", &i0, &i1);
            const AccessibleId c = cell(i0, i1);
            c ? append_ref(r, c) : append_null_ref(r);
        } else if (member == "GetIndexAt") {
            a.message_read(m, "ii", &i0, &i1);
            // The index is row-major, and max(columns, 1) avoids dividing by zero. Example: with 3
            // columns, row 2 and column 1 give index 7, and index 7 maps back to row 7/3 = 2 and
            // column 7%3 = 1.
            a.message_append(r, "i", i0 * std::max(n->columns, 1) + i1);
        } else if (member == "GetRowAtIndex" || member == "GetColumnAtIndex") {
            a.message_read(m, "i", &i0);
            const std::int32_t cols = std::max(n->columns, 1);
            a.message_append(r, "i", member == "GetRowAtIndex" ? i0 / cols : i0 % cols);
        } else if (member == "GetColumnHeader") {
            // The column headers are the node's first columns children.
            a.message_read(m, "i", &i0);
            (i0 >= 0 && i0 < n->columns) ? append_ref(r, n->children[static_cast<std::size_t>(i0)])
                                         : append_null_ref(r);
        } else if (member == "GetRowHeader") {
            append_null_ref(r);
        } else if (member == "GetColumnDescription" || member == "GetRowDescription") {
            a.message_read(m, "i", &i0);
            const bool column = member == "GetColumnDescription" && i0 >= 0 && i0 < n->columns;
            a.message_append(
                r, "s",
                column ? tree.node(n->children[static_cast<std::size_t>(i0)])->name.c_str() : "");
        } else if (member == "GetRowExtentAt" || member == "GetColumnExtentAt") {
            // Every cell spans one row and one column.
            a.message_append(r, "i", 1);
        } else if (member == "IsRowSelected") {
            a.message_read(m, "i", &i0);
            // Row selection is kept on the row nodes, after the headers.
            const std::size_t k = static_cast<std::size_t>(n->columns + i0);
            reply_bool(i0 >= 0 && k < n->children.size() &&
                       tree.node(n->children[k])->has(AccessibleState::selected));
        } else if (member == "IsColumnSelected" || member == "IsSelected") {
            reply_bool(false);
        } else if (member == "GetSelectedRows") {
            a.message_open_container(r, 'a', "i");
            // Starts after the headers and turns each child index back into a row index.
            for (std::size_t k = static_cast<std::size_t>(n->columns); k < n->children.size(); ++k)
                if (tree.node(n->children[k])->has(AccessibleState::selected))
                    a.message_append(r, "i", static_cast<std::int32_t>(k) - n->columns);
            a.message_close_container(r);
        } else if (member == "GetSelectedColumns") {
            a.message_open_container(r, 'a', "i");
            a.message_close_container(r);
        } else {
            ok = false;
        }
    } else {
        ok = false;
    }
    // Any combination not served discards the reply built so far and answers UnknownMethod
    // instead.
    if (!ok) {
        a.message_unref(r);
        r = nullptr;
        a.message_new_method_errorf(m, &r, "org.freedesktop.DBus.Error.UnknownMethod",
                                    "Unknown method %s.%s", iface_c, member_c);
    }
    a.bus_send(nullptr, r, nullptr);
    a.message_unref(r);
    // A request may have changed the tree: its events go out right after the reply.
    send_events();
    return 1;
}

// =============================================================================================
// [SECTION] Bridge: events
// =============================================================================================

void AtspiBridge::Impl::signal(AccessibleId id, const char* iface, const char* member,
                               const char* detail, std::int32_t d1, std::int32_t d2, char any_type,
                               const void* any) {
    // Emits one AT-SPI event from the node's path on the accessibility bus. The body is a detail
    // string, two ints, a variant (a string, an object reference or int 0) and an empty property
    // dictionary. If the signal cannot be created, nothing is sent.
    const sd::Api& a = *bus_api;
    sd::Message* m = nullptr;
    const std::string path = path_of(id);
    if (a.message_new_signal(bus, &m, path.c_str(), iface, member) < 0) return;
    a.message_append(m, "sii", detail, d1, d2);
    switch (any_type) {
        case 's':
            a.message_append(m, "v", "s", static_cast<const char*>(any));
            break;
        case 'r':
            a.message_open_container(m, 'v', "(so)");
            // For 'r', any points at an AccessibleId, which is written as a reference.
            append_ref(m, *static_cast<const AccessibleId*>(any));
            a.message_close_container(m);
            break;
        default:
            a.message_append(m, "v", "i", 0);
            break;
    }
    // The event's property dictionary is always empty.
    a.message_open_container(m, 'a', "{sv}");
    a.message_close_container(m);
    a.bus_send(bus, m, nullptr);
    a.message_unref(m);
}

// Translates each queued event into its AT-SPI signal. Events are read against the current tree,
// so those that need a node's data are skipped when the node is already gone.
void AtspiBridge::Impl::send_events() {
    using Kind = AccessibleEvent::Kind;
    constexpr const char* kObject = "org.a11y.atspi.Event.Object";
    // take_events empties the queue, so each event is sent only once.
    const std::vector<AccessibleEvent> events = source.take_events();
    const AccessibleTree& tree = source.tree();
    for (const AccessibleEvent& e : events) {
        const AccessibleNode* n = tree.node(e.node);
        switch (e.kind) {
            case Kind::focus:
                signal(e.node, "org.a11y.atspi.Event.Focus", "Focus", "", 0, 0, 'i', nullptr);
                break;
            case Kind::state:
                // The detail is the state name; d1 is 1 when the state became set and 0 when it
                // was cleared.
                signal(e.node, kObject, "StateChanged",
                       kStateNames[static_cast<std::size_t>(e.state)], e.on ? 1 : 0, 0, 'i',
                       nullptr);
                break;
            case Kind::name:
                if (n)
                    signal(e.node, kObject, "PropertyChange", "accessible-name", 0, 0, 's',
                           n->name.c_str());
                break;
            case Kind::description:
                if (n)
                    signal(e.node, kObject, "PropertyChange", "accessible-description", 0, 0, 's',
                           n->description.c_str());
                break;
            case Kind::value:
                // The new value is not sent; clients read CurrentValue.
                signal(e.node, kObject, "PropertyChange", "accessible-value", 0, 0, 'i', nullptr);
                break;
            case Kind::text_inserted:
            case Kind::text_removed:
                // The position is converted using the current text, d2 is the changed text's
                // length in code points, and the text itself goes in the variant.
                if (n)
                    signal(e.node, kObject, "TextChanged",
                           e.kind == Kind::text_inserted ? "insert" : "delete",
                           chars(n->text, e.position), chars(e.text, e.text.size()), 's',
                           e.text.c_str());
                break;
            case Kind::caret:
                if (n)
                    signal(e.node, kObject, "TextCaretMoved", "", chars(n->text, e.position), 0,
                           'i', nullptr);
                break;
            case Kind::text_selection:
                signal(e.node, kObject, "TextSelectionChanged", "", 0, 0, 'i', nullptr);
                break;
            case Kind::child_added:
            case Kind::child_removed:
                // d1 is the child's position, and the variant is a reference to the child.
                signal(e.node, kObject, "ChildrenChanged",
                       e.kind == Kind::child_added ? "add" : "remove",
                       static_cast<std::int32_t>(e.position), 0, 'r', &e.child);
                break;
            case Kind::selection:
                signal(e.node, kObject, "SelectionChanged", "", 0, 0, 'i', nullptr);
                break;
            case Kind::announcement:
                // Politeness 1: polite.
                signal(e.node, kObject, "Announcement", "", 1, 0, 's', e.text.c_str());
                break;
            case Kind::window_opened:
                // A new window sends Create and then Activate, both with the window's name as the
                // detail.
                if (n) {
                    signal(e.node, "org.a11y.atspi.Event.Window", "Create", n->name.c_str(), 0, 0,
                           'i', nullptr);
                    signal(e.node, "org.a11y.atspi.Event.Window", "Activate", n->name.c_str(), 0, 0,
                           'i', nullptr);
                }
                break;
            case Kind::window_closed:
                // Destroy needs no node data, so it is sent even after the node has left the tree.
                signal(e.node, "org.a11y.atspi.Event.Window", "Destroy", "", 0, 0, 'i', nullptr);
                break;
        }
    }
}

}  // namespace veltrin::ui
