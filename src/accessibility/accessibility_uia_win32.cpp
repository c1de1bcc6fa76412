// UI Automation provider over the Accessibility tree (Windows).
//
// Implemented:
//   - UIAutomationCore.dll loaded at run time from the system directory; a missing function or a
//   failed setup leaves
//     the bridge off and the window untouched
//   - the window subclassed (GWLP_WNDPROC, chained, restored when the bridge or the window
//     goes): WM_GETOBJECT for UiaRootObjectId answers the root provider
//   - one element provider per node, made when a client first reaches it, holding the node's
//     id: it answers UIA_E_ELEMENTNOTAVAILABLE once the node or the bridge is gone
//   - properties (control type, name, automation id, help text, enabled, focus, password,
//     offscreen, orientation, level, labelled-by, dialog), navigation, bounding rectangles in
//     screen pixels, SetFocus, ElementProviderFromPoint, GetFocus
//   - patterns: Invoke, Toggle, Value, RangeValue, Selection, SelectionItem, ExpandCollapse,
//     Grid, GridItem, Table, TableItem, Text (in text_uia_win32.cpp)
//   - events raised by process() while clients listen: focus, invoke, selection, menus and
//     windows, text, notifications, property changes (name, help text, value, toggle and
//     expand state, selection, enabled, offscreen) and structure changes
// Not implemented: Scroll, ScrollItem, Window and LegacyIAccessible patterns (the window's own
// HWND provider covers the frame), text attributes beyond read-only, per-character geometry
// (a range's rectangle is its node's).
//
// Threading: providers are server-side without UIA's COM threading (under Wine it makes
// navigation hang). A call arriving on another thread is sent to the window as a private
// message and run by the subclassed procedure on the UI thread; a call on the UI thread runs
// at once. Nothing outside the UI thread ever touches the tree or the bridge.
//
//   [SECTION] Loading UIAutomationCore.dll
//   [SECTION] Calls on the UI thread
//   [SECTION] Element provider
//   [SECTION] Patterns
//   [SECTION] Bridge: window procedure and events
#include "accessibility_uia_win32.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <utility>

namespace veltrin::ui {

using uia_win32::ComPtr;
using uia_win32::Element;
using uia_win32::Shared;

namespace uia_win32 {

// =============================================================================================
// [SECTION] Loading UIAutomationCore.dll
// =============================================================================================

const Api* api() {
    // Loads the library once, through thread-safe static initialisation, and caches the outcome. A
    // null result means the library or one of the required functions is missing, and later calls
    // never retry. The module handle is not released here, so the stored function pointers stay
    // usable for the rest of the process.
    static const Api* loaded = [] {
        // From the system directory only, like opengl32.dll: never a copy planted beside the
        // program or in the working directory.
        HMODULE lib =
            LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        // The cast gives both returns of the lambda the same type, `const Api*`, so the lambda's
        // return type can be deduced.
        if (!lib) return static_cast<const Api*>(nullptr);
        // Static, so the returned pointer outlives the lambda. It is filled only once because the
        // enclosing static runs the lambda only once.
        static Api a;
        bool ok = true;
        // Every pointer is assigned, null included. A missing required symbol clears `ok` but the
        // remaining lookups still run, and a missing optional one just leaves its pointer null for
        // callers to test.
        const auto get = [&](auto& fn, const char* name, bool required) {
            FARPROC sym = GetProcAddress(lib, name);
            if (!sym && required) ok = false;
            // `fn` is a reference, so `remove_reference_t` gives the member's own function-pointer
            // type. Casting through `void*` turns the generic FARPROC into that type.
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(
                reinterpret_cast<void*>(sym));
        };
        get(a.return_raw_element_provider, "UiaReturnRawElementProvider", true);
        get(a.host_provider_from_hwnd, "UiaHostProviderFromHwnd", true);
        get(a.clients_are_listening, "UiaClientsAreListening", true);
        get(a.raise_automation_event, "UiaRaiseAutomationEvent", true);
        get(a.raise_property_changed, "UiaRaiseAutomationPropertyChangedEvent", true);
        get(a.raise_structure_changed, "UiaRaiseStructureChangedEvent", true);
        get(a.get_reserved_not_supported, "UiaGetReservedNotSupportedValue", true);
        // Newer than Windows 7 / absent from Wine 8: used when present.
        get(a.disconnect_provider, "UiaDisconnectProvider", false);
        get(a.raise_notification, "UiaRaiseNotificationEvent", false);
        // An Api with a missing required entry is never handed out, so callers only have to test
        // `api()` for null.
        return ok ? static_cast<const Api*>(&a) : nullptr;
    }();
    return loaded;
}

// =============================================================================================
// [SECTION] Calls on the UI thread
// =============================================================================================

// The private message carrying a UiCall to the window's procedure; the same in every window.
UINT call_message() {
    // Registered once per process. The same string gives the same number in every window, and zero
    // on failure, which the Bridge constructor treats as a reason to stay off.
    static const UINT message = RegisterWindowMessageW(L"veltrin.ui.uia.call");
    return message;
}

// A call handed to the UI thread, on its caller's stack. The message's parameter is only
// trusted while the call is registered (any process may send a registered message), and the
// UI thread runs a call only after claiming it (pending -> running) under the registry's
// lock. A caller that timed out takes its call back unless it is running, and then waits for
// it: the body's references into the caller's stack never dangle.
struct UiCall {
    // The state only moves forward: `pending` to `running` under the registry lock, then `running`
    // to `done` after the body. It is a volatile LONG so InterlockedExchange can store it and the
    // caller's wait loop rereads it.
    enum State : LONG { pending, running, done };
    HRESULT (*run)(void*) = nullptr;
    void* context = nullptr;
    // Stands as the answer when the body never ran.
    HRESULT result = uia::kElementNotAvailable;
    volatile LONG state = pending;
};

// Holds the addresses of the UiCall objects currently alive on some caller's stack. Membership is
// the only thing that makes an incoming LPARAM safe to dereference.
struct CallRegistry {
    std::mutex lock;
    std::unordered_set<UiCall*> calls;
};

CallRegistry& registry() {
    // Constructed on first use and shared by every bridge and window in the process.
    static CallRegistry r;
    return r;
}

// Ten seconds, after which the caller stops waiting for the window's thread to take the call.
constexpr UINT kCallTimeoutMs = 10000;

// Runs `run(context)` on the window's thread and returns its result. The call is registered before
// the message is sent, so the handler can find it. When the caller is itself on the window's
// thread, SendMessageTimeoutW calls the window procedure directly and the body runs before the
// send returns.
HRESULT run_on_ui_thread(const Shared& shared, HRESULT (*run)(void*), void* context) {
    UiCall call;
    call.run = run;
    call.context = context;
    CallRegistry& r = registry();
    {
        const std::lock_guard<std::mutex> hold(r.lock);
        r.calls.insert(&call);
    }
    DWORD_PTR ignored = 0;
    // Nonzero means the window procedure returned before the timeout. Zero covers both a timeout
    // and a failed send.
    const bool sent =
        SendMessageTimeoutW(shared.window, call_message(), 0, reinterpret_cast<LPARAM>(&call),
                            SMTO_NORMAL, kCallTimeoutMs, &ignored) != 0;
    bool claimed = false;
    {
        // Once the call is erased under the lock, run_call can no longer claim it. The state read
        // under the same lock therefore settles for good whether the body ran or will run.
        const std::lock_guard<std::mutex> hold(r.lock);
        r.calls.erase(&call);
        claimed = call.state != UiCall::pending;
    }
    // An unclaimed call never ran and never will. If it was delivered but nobody claimed it, the
    // answer is kElementNotAvailable; if the send failed or timed out, the answer is kTimeout.
    if (!claimed) return sent ? uia::kElementNotAvailable : uia::kTimeout;
    // Claimed but still running: the send timed out while the UI thread was inside the body. The
    // caller yields until the body finishes, so `call` and the context it points into stay alive.
    while (call.state == UiCall::running)
        Sleep(0);
    // `result` is written before the interlocked store of `done`, which is a full barrier, so a
    // caller that sees `done` also sees the body's result.
    return call.result;
}

// The private message's handler: runs the call if it is a live one nobody claimed yet.
void run_call(LPARAM l, bool bridge_alive) {
    // Until the registry lookup succeeds, this is only a number. `count` compares addresses
    // without touching the object.
    auto* call = reinterpret_cast<UiCall*>(l);
    CallRegistry& r = registry();
    {
        const std::lock_guard<std::mutex> hold(r.lock);
        // The registry is checked first, so `state` is read only on a live call. The `pending`
        // test stops a second delivery of the same call from running it twice.
        if (!r.calls.count(call) || call->state != UiCall::pending) return;
        // Set while the lock is held, so the caller's check after erasing sees `running` and waits
        // instead of leaving.
        InterlockedExchange(&call->state, UiCall::running);
    }
    // With the bridge gone the call is still answered, so that its caller stops waiting.
    call->result = bridge_alive ? call->run(call->context) : uia::kElementNotAvailable;
    // After this store the caller may return and its stack frame vanish, so nothing may touch
    // `call` afterwards.
    InterlockedExchange(&call->state, UiCall::done);
}

// ---- Text ----------------------------------------------------------------------------------

std::wstring utf16(std::string_view s) {
    // Decodes by the lead byte alone, without checking continuation bytes. Each sequence gives one
    // UTF-16 unit, except a sequence with a four-byte lead, which gives two. For example, a
    // one-byte, a two-byte and a four-byte character give 1, 1 and 2 units. units_before and
    // byte_at_unit count the same way, so offsets agree across all three.
    std::wstring out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto lead = static_cast<unsigned char>(s[i]);
        // Lead at or above 0xF0 means 4 bytes, at or above 0xE0 means 3, at or above 0xC0 means 2.
        // Anything else, including a stray continuation byte from 0x80 to 0xBF, counts as one
        // byte.
        std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // A sequence cut off by the end of the string is shortened, so the loop never reads past
        // `s`.
        length = std::min(length, s.size() - i);
        // Keeps the payload bits of the lead: the mask is 0x1F for length 2, 0x0F for 3 and 0x07
        // for 4. A single byte is kept whole.
        char32_t code = length == 1 ? lead : lead & (0x3Fu >> (length - 1));
        for (std::size_t k = 1; k < length; ++k)
            code = (code << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
        // A stray continuation byte or a cut sequence stands for one replacement character.
        if ((lead >= 0x80 && lead < 0xC0) || (lead >= 0xF0 && length < 4) ||
            (lead >= 0xE0 && length < 3) || (lead >= 0xC0 && length < 2) || code > 0x10FFFF)
            code = 0xFFFD;
        // Splits into a surrogate pair. For example, 0x1F600 minus 0x10000 is 0xF600, giving high
        // unit 0xD800 + 0x3D = 0xD83D and low unit 0xDC00 + 0x200 = 0xDE00.
        if (lead >= 0xF0 && length == 4 && code >= 0x10000 && code <= 0x10FFFF) {
            code -= 0x10000;
            out.push_back(static_cast<wchar_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (code & 0x3FF)));
        } else {
            // A four-byte lead always takes two units, so offsets stay in step with the bytes.
            out.push_back(static_cast<wchar_t>(code > 0xFFFF ? 0xFFFD : code));
            if (lead >= 0xF0 && length == 4) out.push_back(L'\xFFFD');
        }
        // Advances by the possibly shortened length, so a sequence cut off at the end finishes the
        // loop.
        i += length;
    }
    return out;
}

// Two passes: the first call measures the output, the second fills it. An empty input returns
// early because WideCharToMultiByte rejects a length of zero, and a failed measurement gives an
// empty string.
std::string utf8(const wchar_t* s, std::size_t n) {
    if (n == 0) return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, s, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(std::max(size, 0)), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, s, static_cast<int>(n), out.data(), size, nullptr, nullptr);
    return out;
}

// Counts the UTF-16 units that utf16 would make from the first `bytes` bytes, and a count past the
// end is clamped to the string's size. An offset inside a sequence counts that whole sequence:
// stopping two bytes into a four-byte character gives 2, because the loop steps over all four.
std::int64_t units_before(std::string_view s, std::uint64_t bytes) {
    std::int64_t units = 0;
    const std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, s.size()));
    for (std::size_t i = 0; i < end;) {
        const auto lead = static_cast<unsigned char>(s[i]);
        const std::size_t length = std::min<std::size_t>(lead >= 0xF0   ? 4
                                                         : lead >= 0xE0 ? 3
                                                         : lead >= 0xC0 ? 2
                                                                        : 1,
                                                         s.size() - i);
        units += lead >= 0xF0 && length == 4 ? 2 : 1;
        i += length;
    }
    return units;
}

// The inverse of units_before: the byte offset where the code point holding unit `units` begins.
// With a four-byte character followed by "a", 1 unit gives byte 0, 2 units give byte 4, and
// anything larger gives the string's size. A negative count gives 0.
std::uint64_t byte_at_unit(std::string_view s, std::int64_t units) {
    std::size_t i = 0;
    std::int64_t seen = 0;
    while (i < s.size()) {
        const auto lead = static_cast<unsigned char>(s[i]);
        const std::size_t length = std::min<std::size_t>(lead >= 0xF0   ? 4
                                                         : lead >= 0xE0 ? 3
                                                         : lead >= 0xC0 ? 2
                                                                        : 1,
                                                         s.size() - i);
        const std::int64_t width = lead >= 0xF0 && length == 4 ? 2 : 1;
        // A position inside a surrogate pair belongs to its code point's start.
        if (seen + width > units) break;
        seen += width;
        i += length;
    }
    return i;
}

// Goes through utf16, so UTF-16 offsets in the result match the other helpers. The explicit length
// keeps embedded nulls, and the caller owns the BSTR.
BSTR bstr(std::string_view s) {
    const std::wstring w = utf16(s);
    return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

// =============================================================================================
// [SECTION] Element provider
// =============================================================================================

namespace {

using Role = AccessibleRole;
using State = AccessibleState;

// Each role maps to the closest UI Automation control type.
CONTROLTYPEID control_type(AccessibleRole role) {
    switch (role) {
        case Role::none:
            return uia::kCustom;
        case Role::window:
        case Role::dialog:
        case Role::alert:
        case Role::file_chooser:
        case Role::color_chooser:
            return uia::kWindow;
        case Role::panel:
        case Role::scroll_pane:
        case Role::split_pane:
        case Role::notification:
        case Role::info_bar:
            return uia::kPane;
        case Role::grouping:
        case Role::date_editor:
            return uia::kGroup;
        case Role::label:
            return uia::kText;
        case Role::push_button:
        case Role::toggle_button:
        case Role::switch_control:
            return uia::kButton;
        case Role::check_box:
            return uia::kCheckBox;
        case Role::radio_button:
            return uia::kRadioButton;
        case Role::entry:
        case Role::password_text:
            return uia::kEdit;
        case Role::spin_button:
            return uia::kSpinner;
        case Role::slider:
            return uia::kSlider;
        case Role::scroll_bar:
            return uia::kScrollBar;
        case Role::progress_bar:
        case Role::busy_indicator:
            return uia::kProgressBar;
        case Role::combo_box:
        case Role::auto_complete:
            return uia::kComboBox;
        case Role::list:
            return uia::kList;
        case Role::list_item:
            return uia::kListItem;
        case Role::link:
            return uia::kHyperlink;
        case Role::tree:
            return uia::kTree;
        case Role::tree_item:
            return uia::kTreeItem;
        case Role::table:
            return uia::kTable;
        case Role::table_row:
        case Role::table_cell:
            return uia::kDataItem;
        case Role::column_header:
            return uia::kHeaderItem;
        case Role::page_tab_list:
            return uia::kTab;
        case Role::page_tab:
            return uia::kTabItem;
        case Role::menu_bar:
            return uia::kMenuBar;
        case Role::menu:
            return uia::kMenu;
        case Role::menu_item:
        case Role::check_menu_item:
            return uia::kMenuItem;
        case Role::tool_bar:
            return uia::kToolBar;
        case Role::status_bar:
            return uia::kStatusBar;
        case Role::tool_tip:
            return uia::kToolTip;
        case Role::calendar:
            return uia::kCalendar;
        case Role::separator:
            return uia::kSeparator;
        case Role::image:
            return uia::kImage;
        case Role::grip:
            return uia::kThumb;
    }
    // Reached by any value the switch does not list, which is then treated like `none`.
    return uia::kCustom;
}

// The name a screen reader says for roles whose control type is only close.
const wchar_t* localized_type(AccessibleRole role) {
    switch (role) {
        case Role::switch_control:
            return L"switch";
        case Role::notification:
            return L"notification";
        case Role::info_bar:
            return L"info bar";
        case Role::alert:
            return L"alert";
        case Role::dialog:
            return L"dialog";
        case Role::toggle_button:
            return L"toggle button";
        default:
            // Null leaves the localized-type property empty, so the client falls back to the name
            // of the control type.
            return nullptr;
    }
}

// These setters write into a VARIANT without clearing what it held, so they are meant for one that
// is freshly initialised. The string forms allocate a BSTR that belongs to whoever later clears
// the VARIANT.
void set_bool(VARIANT* v, bool b) {
    v->vt = VT_BOOL;
    v->boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
}
void set_i4(VARIANT* v, std::int32_t i) {
    v->vt = VT_I4;
    v->lVal = i;
}
void set_string(VARIANT* v, std::string_view s) {
    v->vt = VT_BSTR;
    v->bstrVal = bstr(s);
}
void set_wide(VARIANT* v, const wchar_t* s) {
    v->vt = VT_BSTR;
    v->bstrVal = SysAllocString(s);
}

// Looks up GetDpiForWindow once, because older systems lack it. Without it, or when it returns 0,
// the scale is 1.0; at 144 dpi it is 144 / 96 = 1.5.
float dpi_scale(HWND window) {
    using GetDpi = UINT(WINAPI*)(HWND);
    static const GetDpi get = [] {
        HMODULE user32 = GetModuleHandleW(L"user32.dll");
        return user32 ? reinterpret_cast<GetDpi>(
                            reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")))
                      : nullptr;
    }();
    const UINT dpi = get ? get(window) : 0;
    return dpi > 0 ? static_cast<float>(dpi) / 96.0f : 1.0f;
}

}  // namespace

// ---- Which patterns a node has --------------------------------------------------------------

AccessibleId selection_container_of(const AccessibleTree& tree, const AccessibleNode& n) {
    // Starts at the parent, so a container is never its own container. Returns 0 when no ancestor
    // is a container, and 0 is the "no node" value throughout this code.
    for (const AccessibleNode* p = tree.node(n.parent); p; p = tree.node(p->parent))
        if (p->selection_container) return p->id;
    return 0;
}

bool has_toggle(const AccessibleNode& n) {
    // A checkable radio button is left out here because it exposes SelectionItem instead of
    // Toggle.
    return n.has(State::checkable) && n.role != Role::radio_button;
}

bool has_selection_item(const AccessibleTree& tree, const AccessibleNode& n) {
    // A radio button exposes SelectionItem even outside any selection container.
    if (n.role == Role::radio_button) return true;
    // Menu rows are selectable only in the sense of "highlighted": they are invoked.
    if (n.role == Role::menu_item || n.role == Role::check_menu_item) return false;
    return n.has(State::selectable) && selection_container_of(tree, n) != 0;
}

bool has_invoke(const AccessibleTree& tree, const AccessibleNode& n) {
    // Clicking is split three ways: a toggle exposes only Toggle, a selectable item only
    // SelectionItem, and any other clickable node Invoke.
    return n.can(AccessibleAction::click) && !has_toggle(n) && !has_selection_item(tree, n);
}

bool has_expand_collapse(const AccessibleNode& n) {
    // Either the state flag or the action on its own is enough.
    return n.has(State::expandable) || n.can(AccessibleAction::expand);
}

// Decides every pattern GetPatternProvider offers, and has a case for each id make_pattern builds.
// Value and Text share one condition, and so do Grid and Table.
bool has_pattern(const AccessibleTree& tree, const AccessibleNode& n, PATTERNID pattern) {
    switch (pattern) {
        case UIA_InvokePatternId:
            return has_invoke(tree, n);
        case UIA_TogglePatternId:
            return has_toggle(n);
        case UIA_ValuePatternId:
        case UIA_TextPatternId:
            return n.has_text;
        case UIA_RangeValuePatternId:
            return n.has_value;
        case UIA_SelectionPatternId:
            return n.selection_container;
        case UIA_SelectionItemPatternId:
            return has_selection_item(tree, n);
        case UIA_ExpandCollapsePatternId:
            return has_expand_collapse(n);
        case UIA_GridPatternId:
        case UIA_TablePatternId:
            return n.role == Role::table;
        case UIA_GridItemPatternId:
        case UIA_TableItemPatternId:
            // A cell whose row or column is negative has no place in the grid, so it gets no item
            // patterns.
            return n.role == Role::table_cell && n.row >= 0 && n.column >= 0;
        default:
            return false;
    }
}

// ---- Element -------------------------------------------------------------------------------

Element::Element(std::shared_ptr<Shared> shared, AccessibleId id)
    : shared_(std::move(shared)), id_(id) {}

bool Element::offers(REFIID iid) const {
    // Only the root passes for IRawElementProviderFragmentRoot; every other interface id passes
    // for any element.
    return iid != __uuidof(IRawElementProviderFragmentRoot) || id_ == AccessibleTree::kRoot;
}

HRESULT STDMETHODCALLTYPE Element::get_ProviderOptions(ProviderOptions* out) {
    if (!out) return E_INVALIDARG;
    *out = ProviderOptions_ServerSideProvider;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Element::GetPatternProvider(PATTERNID pattern, IUnknown** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    // When the node is gone, `*out` stays null. When the pattern is not supported, S_OK with null
    // tells the client the element lacks that pattern.
    return with_node([&](Bridge&, const AccessibleTree& tree, const AccessibleNode& n) {
        if (has_pattern(tree, n, pattern)) *out = make_pattern(this, pattern);
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE Element::GetPropertyValue(PROPERTYID property, VARIANT* out) {
    if (!out) return E_INVALIDARG;
    // Initialised first, so an unsupported property, or one with nothing to report, comes back as
    // VT_EMPTY.
    VariantInit(out);
    return with_node([&](Bridge& bridge, const AccessibleTree& tree, const AccessibleNode& n) {
        switch (property) {
            case UIA_ControlTypePropertyId:
                set_i4(out, control_type(n.role));
                break;
            case UIA_LocalizedControlTypePropertyId:
                if (const wchar_t* t = localized_type(n.role)) set_wide(out, t);
                break;
            case UIA_NamePropertyId:
                set_string(out,
                           id_ == AccessibleTree::kRoot && n.name.empty() ? bridge.name : n.name);
                break;
            case UIA_AutomationIdPropertyId:
                // The node id in decimal, for example id 42 gives "42". It stays the same for as
                // long as the tree keeps the id.
                set_string(out, std::to_string(id_));
                break;
            case UIA_FrameworkIdPropertyId:
                set_wide(out, L"veltrin");
                break;
            case UIA_HelpTextPropertyId:
                if (!n.description.empty()) set_string(out, n.description);
                break;
            case UIA_IsEnabledPropertyId:
                set_bool(out, n.has(State::enabled));
                break;
            case UIA_IsKeyboardFocusablePropertyId:
                set_bool(out, n.has(State::focusable));
                break;
            case UIA_HasKeyboardFocusPropertyId:
                // Compared with this element's id, so the root reports keyboard focus only when
                // the tree's focus is kRoot itself.
                set_bool(out, tree.focus() == id_);
                break;
            case UIA_IsPasswordPropertyId:
                set_bool(out, n.role == Role::password_text);
                break;
            case UIA_IsOffscreenPropertyId:
                set_bool(out, !n.has(State::showing));
                break;
            case UIA_IsControlElementPropertyId:
            case UIA_IsContentElementPropertyId:
                set_bool(out, true);
                break;
            case UIA_OrientationPropertyId:
                // When both orientation flags are set, horizontal wins.
                set_i4(out, n.has(State::horizontal) ? uia::OrientationType_Horizontal
                            : n.has(State::vertical) ? uia::OrientationType_Vertical
                                                     : uia::OrientationType_None);
                break;
            case UIA_LevelPropertyId:
                // A level of 0 or less leaves the property empty.
                if (n.level > 0) set_i4(out, n.level);
                break;
            case UIA_LiveSettingPropertyId:
                // Off 0, polite 1, assertive 2: what a LiveRegionChanged event on it means.
                if (n.role == Role::notification || n.role == Role::status_bar)
                    set_i4(out, 1);
                else if (n.role == Role::alert)
                    set_i4(out, 2);
                break;
            case UIA_IsDialogPropertyId:
                set_bool(out, n.role == Role::dialog || n.role == Role::alert);
                break;
            case UIA_IsRequiredForFormPropertyId:
                set_bool(out, false);
                break;
            case UIA_LabeledByPropertyId:
                // Only the first `labelled_by` relation that has targets is used, and only its
                // first target. The loop breaks even when no provider could be made for that
                // target.
                for (const AccessibleRelation& r : n.relations) {
                    if (r.type != AccessibleRelationType::labelled_by || r.targets.empty())
                        continue;
                    // This may create the label's provider on first use. It is null when the
                    // target node does not exist or the bridge is off.
                    if (Element* label = bridge.element(r.targets.front())) {
                        out->vt = VT_UNKNOWN;
                        out->punkVal = static_cast<IRawElementProviderSimple*>(label);
                        // The VARIANT owns this added reference; the client releases it when it
                        // clears the VARIANT.
                        label->AddRef();
                    }
                    break;
                }
                break;
            case UIA_ValueValuePropertyId:
                // A password field's text is never reported, not even here.
                if (n.has_text && n.role != Role::password_text) set_string(out, n.text);
                break;
            case UIA_ToggleToggleStatePropertyId:
                // Left empty for nodes without the Toggle pattern.
                if (has_toggle(n))
                    set_i4(out, n.has(State::checked) ? uia::ToggleState_On : uia::ToggleState_Off);
                break;
            default:
                break;
        }
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE Element::get_HostRawElementProvider(IRawElementProviderSimple** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    // Only the root has a host, the window's own provider, which supplies the frame's properties
    // and the root's runtime id. Any other element answers null with S_OK.
    if (id_ != AccessibleTree::kRoot) return S_OK;
    return with_bridge(
        [&](Bridge& bridge) { return bridge.api->host_provider_from_hwnd(bridge.window, out); });
}

// Siblings are found by locating this id in the parent's child list. For example, with children
// {5, 8, 9}, node 8 has 9 next and 5 previous, while node 9 has no next sibling because index 3 is
// out of range. A node missing from its parent's list has no siblings.
HRESULT STDMETHODCALLTYPE Element::Navigate(NavigateDirection direction,
                                            IRawElementProviderFragment** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    return with_node([&](Bridge& bridge, const AccessibleTree& tree, const AccessibleNode& n) {
        AccessibleId target = 0;
        const AccessibleNode* parent = tree.node(n.parent);
        const auto sibling = [&](int step) -> AccessibleId {
            if (!parent) return 0;
            const auto& list = parent->children;
            const auto at = std::find(list.begin(), list.end(), id_);
            if (at == list.end()) return 0;
            const auto index = (at - list.begin()) + step;
            return index >= 0 && index < static_cast<std::ptrdiff_t>(list.size())
                       ? list[static_cast<std::size_t>(index)]
                       : 0;
        };
        switch (direction) {
            case NavigateDirection_Parent:
                // The root reports no parent, so the client moves on to the host window's
                // provider.
                target = id_ == AccessibleTree::kRoot ? 0 : n.parent;
                break;
            case NavigateDirection_NextSibling:
                target = sibling(1);
                break;
            case NavigateDirection_PreviousSibling:
                target = sibling(-1);
                break;
            case NavigateDirection_FirstChild:
                target = n.children.empty() ? 0 : n.children.front();
                break;
            case NavigateDirection_LastChild:
                target = n.children.empty() ? 0 : n.children.back();
                break;
        }
        // A target of 0, or one whose provider cannot be made, leaves `*out` null, which the
        // client reads as "nothing in that direction".
        if (Element* e = target ? bridge.element(target) : nullptr) {
            // The caller receives its own reference; the bridge's cache keeps its own.
            e->AddRef();
            *out = e;
        }
        return S_OK;
    });
}

// A fragment's runtime id: UiaAppendRuntimeId (UI Automation puts the window's part first),
// then the node id in two non-negative halves.
std::array<int, 3> runtime_parts(AccessibleId id) {
    // Splits the id into its low 31 bits and the next 31. For example, id 2^31 + 5 gives the parts
    // 5 and 1, and both stay non-negative ints.
    return {uia::kAppendRuntimeId, static_cast<int>(id & 0x7FFFFFFF),
            static_cast<int>((id >> 31) & 0x7FFFFFFF)};
}

SAFEARRAY* runtime_id(AccessibleId id) {
    const std::array<int, 3> parts = runtime_parts(id);
    // A one-dimensional array of 32-bit ints with lower bound 0, filled from the three parts in
    // order.
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(parts.size()));
    if (!array) return nullptr;
    for (LONG i = 0; i < static_cast<LONG>(parts.size()); ++i) {
        int value = parts[static_cast<std::size_t>(i)];
        SafeArrayPutElement(array, &i, &value);
    }
    return array;
}

HRESULT STDMETHODCALLTYPE Element::GetRuntimeId(SAFEARRAY** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    // The root's identity is its window's, which the host provider gives.
    if (id_ == AccessibleTree::kRoot) return S_OK;
    // Still answered for a node that is gone: a client matches a WindowClosed event to the
    // window it saw by this identity.
    return with_bridge([&](Bridge&) {
        *out = runtime_id(id_);
        // E_OUTOFMEMORY here means SafeArrayCreateVector returned null.
        return *out ? S_OK : E_OUTOFMEMORY;
    });
}

HRESULT STDMETHODCALLTYPE Element::get_BoundingRectangle(UiaRect* out) {
    if (!out) return E_INVALIDARG;
    *out = {};
    return with_node([&](Bridge& bridge, const AccessibleTree&, const AccessibleNode& n) {
        *out = bridge.screen_rect(n.bounds);
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE Element::GetEmbeddedFragmentRoots(SAFEARRAY** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    // No element hosts another framework's fragments, so the answer is always an empty null.
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Element::SetFocus() {
    // The root moves Win32 keyboard focus to the native window. Any other node must be enabled,
    // and then the Accessibility source decides whether focus can move to it.
    return with_node([&](Bridge& bridge, const AccessibleTree&, const AccessibleNode& n) {
        if (id_ == AccessibleTree::kRoot) {
            ::SetFocus(bridge.window);
            return S_OK;
        }
        if (!n.has(State::enabled)) return uia::kElementNotEnabled;
        return bridge.source.focus(id_) ? S_OK : uia::kInvalidOperation;
    });
}

HRESULT STDMETHODCALLTYPE Element::get_FragmentRoot(IRawElementProviderFragmentRoot** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    return with_bridge([&](Bridge& bridge) {
        Element* root = bridge.element(AccessibleTree::kRoot);
        // Null when the bridge is off, since element() makes nothing then.
        if (!root) return uia::kElementNotAvailable;
        root->AddRef();
        *out = root;
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE Element::ElementProviderFromPoint(double x, double y,
                                                            IRawElementProviderFragment** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    // Descends from this element: at each level it takes the last showing child whose bounds hold
    // the point, and stops when none does. A hidden child and its whole subtree are skipped. If no
    // child holds the point, the element itself is returned, even when the point lies outside it.
    return with_node([&](Bridge& bridge, const AccessibleTree& tree, const AccessibleNode& n) {
        // The client gives screen pixels; this converts them back into the tree's window units.
        const Vec2 p = bridge.window_point(x, y);
        const auto inside = [&](const AccessibleNode& c) {
            // Bounds are half-open: a point exactly on a right or bottom edge belongs to the next
            // element over, not this one.
            return c.has(State::showing) && p.x >= c.bounds.x && p.y >= c.bounds.y &&
                   p.x < c.bounds.x + c.bounds.w && p.y < c.bounds.y + c.bounds.h;
        };
        // Later children are drawn over earlier ones: the last one holding the point wins.
        const AccessibleNode* hit = &n;
        for (bool deeper = true; deeper;) {
            deeper = false;
            for (auto c = hit->children.rbegin(); c != hit->children.rend(); ++c) {
                const AccessibleNode* child = tree.node(*c);
                if (child && inside(*child)) {
                    hit = child;
                    deeper = true;
                    break;
                }
            }
        }
        if (Element* e = bridge.element(hit->id)) {
            e->AddRef();
            *out = e;
        }
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE Element::GetFocus(IRawElementProviderFragment** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    return with_node([&](Bridge& bridge, const AccessibleTree& tree, const AccessibleNode&) {
        const AccessibleId focus = tree.focus();
        // No focus, or focus on the root itself, answers null: no element below the root has
        // focus.
        if (focus == 0 || focus == AccessibleTree::kRoot) return S_OK;
        if (Element* e = bridge.element(focus)) {
            e->AddRef();
            *out = e;
        }
        return S_OK;
    });
}

// =============================================================================================
// [SECTION] Patterns
// =============================================================================================

namespace {

// The request failed: say why in UIA's terms.
HRESULT refused(const AccessibleNode& n) {
    // Enabled nodes turn a refusal into InvalidOperation, disabled ones into ElementNotEnabled.
    return n.has(State::enabled) ? uia::kInvalidOperation : uia::kElementNotEnabled;
}

// Builds a VT_UNKNOWN array in the order of `ids`. An id whose provider cannot be made leaves its
// slot null.
SAFEARRAY* element_array(Bridge& bridge, const std::vector<AccessibleId>& ids) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_UNKNOWN, 0, static_cast<ULONG>(ids.size()));
    if (!array) return nullptr;
    for (LONG i = 0; i < static_cast<LONG>(ids.size()); ++i) {
        Element* e = bridge.element(ids[static_cast<std::size_t>(i)]);
        // SafeArrayPutElement takes its own reference.
        SafeArrayPutElement(array, &i,
                            static_cast<IUnknown*>(static_cast<IRawElementProviderSimple*>(e)));
    }
    return array;
}

// An id of 0 gives null with S_OK. Otherwise the caller receives an added reference.
HRESULT give(Bridge& bridge, AccessibleId id, IRawElementProviderSimple** out) {
    Element* e = id ? bridge.element(id) : nullptr;
    if (e) e->AddRef();
    *out = e;
    return S_OK;
}

AccessibleId table_of(const AccessibleTree& tree, const AccessibleNode& n) {
    // The nearest table ancestor, or 0 when there is none.
    for (const AccessibleNode* p = tree.node(n.parent); p; p = tree.node(p->parent))
        if (p->role == Role::table) return p->id;
    return 0;
}

// Tables hold their column headers first, then one row node per row holding its cells.
AccessibleId table_cell(const AccessibleTree& tree, const AccessibleNode& table, int row,
                        int column) {
    // The child index is the column count plus the row. For example, with 3 columns, row 1 is
    // child 4: headers sit at 0 to 2 and row 0 at 3. Within the row, the cell is matched by its
    // `column` field, not by its position.
    const std::size_t k = static_cast<std::size_t>(table.columns) + static_cast<std::size_t>(row);
    // `row` is tested before the index is used, so a negative row, which the cast turns into a
    // huge number, never reaches the lookup.
    if (row < 0 || column < 0 || k >= table.children.size()) return 0;
    const AccessibleNode* r = tree.node(table.children[k]);
    if (!r) return 0;
    for (AccessibleId c : r->children) {
        const AccessibleNode* cell = tree.node(c);
        if (cell && cell->column == column) return c;
    }
    return 0;
}

// Picks header children by role and keeps the table's child order.
std::vector<AccessibleId> column_headers(const AccessibleTree& tree, const AccessibleNode& table) {
    std::vector<AccessibleId> out;
    for (AccessibleId c : table.children) {
        const AccessibleNode* h = tree.node(c);
        if (h && h->role == Role::column_header) out.push_back(c);
    }
    return out;
}

// What every pattern object holds, and the two shapes most of its calls take.
template <class... Interfaces>
class Pattern : public ComObject<Interfaces...> {
  public:
    // The pattern holds a reference to its element, keeping it alive as long as the pattern. Every
    // call goes through the element, so a pattern answers exactly as its element does once the
    // node or the bridge is gone.
    explicit Pattern(Element* e) : element_(e) {}

  protected:
    // *out = field(node) on the UI thread; `initial` when the node is gone.
    template <class T, class F>
    HRESULT read(T* out, T initial, F field) {
        if (!out) return E_INVALIDARG;
        *out = initial;
        return element_->with_node([&](Bridge&, const AccessibleTree&, const AccessibleNode& n) {
            *out = field(n);
            return S_OK;
        });
    }
    // The providers of the nodes `ids(tree, node)` names, as a SAFEARRAY.
    template <class F>
    HRESULT read_elements(SAFEARRAY** out, F ids) {
        if (!out) return E_INVALIDARG;
        *out = nullptr;
        return element_->with_node(
            [&](Bridge& bridge, const AccessibleTree& tree, const AccessibleNode& n) {
                *out = element_array(bridge, ids(tree, n));
                return *out ? S_OK : E_OUTOFMEMORY;
            });
    }
    // The provider of the node `id(tree, node)` names, or null.
    template <class F>
    HRESULT read_element(IRawElementProviderSimple** out, F id) {
        if (!out) return E_INVALIDARG;
        *out = nullptr;
        return element_->with_node(
            [&](Bridge& bridge, const AccessibleTree& tree, const AccessibleNode& n) {
                return give(bridge, id(tree, n), out);
            });
    }
    // Runs the action `what(node)` names on an enabled control (none: nothing to do).
    template <class F>
    HRESULT act(F what) {
        return element_->with_node(
            [&](Bridge& bridge, const AccessibleTree&, const AccessibleNode& n) {
                // A disabled control is refused before `what` runs, so `what` only sees enabled
                // nodes.
                if (!n.has(State::enabled)) return uia::kElementNotEnabled;
                const std::optional<AccessibleAction> action = what(n);
                // No action needed counts as success; nothing is sent to the source.
                if (!action) return S_OK;
                // Only the source's own answer decides between success and InvalidOperation.
                return bridge.source.action(n.id, *action) ? S_OK : uia::kInvalidOperation;
            });
    }

    ComPtr<Element> element_;
};

using Ids = std::vector<AccessibleId>;

class InvokePattern final : public Pattern<uia::IInvokeProvider> {
  public:
    using Pattern::Pattern;
    // The id is queued only when the click succeeded, so a refused invoke raises no event.
    HRESULT STDMETHODCALLTYPE Invoke() override {
        const HRESULT hr = act([](const AccessibleNode&) { return AccessibleAction::click; });
        if (hr != S_OK) return hr;
        // Raised by the next process(), with the tree's own events.
        return element_->with_bridge([&](Bridge& bridge) {
            // process() drains this list after raising it, whether or not anyone was listening.
            bridge.invoked.push_back(element_->id());
            return S_OK;
        });
    }
};

class TogglePattern final : public Pattern<uia::IToggleProvider> {
  public:
    using Pattern::Pattern;
    HRESULT STDMETHODCALLTYPE Toggle() override {
        // A click toggles the state; the new state is not checked here.
        return act([](const AccessibleNode&) { return AccessibleAction::click; });
    }
    HRESULT STDMETHODCALLTYPE get_ToggleState(uia::ToggleState* out) override {
        return read(out, uia::ToggleState_Off, [](const AccessibleNode& n) {
            return n.has(State::checked) ? uia::ToggleState_On : uia::ToggleState_Off;
        });
    }
};

class ValuePattern final : public Pattern<uia::IValueProvider> {
  public:
    using Pattern::Pattern;
    HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR value) override {
        // Converted to UTF-8 before the hop to the UI thread; only the conversion result is moved
        // into the body.
        if (!value) return E_INVALIDARG;
        std::string text = utf8(value, wcslen(value));
        return element_->with_node(
            [&](Bridge& bridge, const AccessibleTree&, const AccessibleNode& n) {
                if (!n.has(State::enabled)) return uia::kElementNotEnabled;
                // A field that is not editable refuses, even when it is enabled.
                if (!n.has(State::editable)) return uia::kInvalidOperation;
                // The field reports no edit for its own text: that is still a success.
                if (n.role != Role::password_text && text == n.text) return S_OK;
                // The range from 0 to the current size in bytes covers the whole current text, so
                // the new value replaces all of it.
                return bridge.source.replace_text(n.id, 0, n.text.size(), std::move(text))
                           ? S_OK
                           : uia::kInvalidOperation;
            });
    }
    HRESULT STDMETHODCALLTYPE get_Value(BSTR* out) override {
        if (!out) return E_INVALIDARG;
        *out = nullptr;
        return element_->with_node([&](Bridge&, const AccessibleTree&, const AccessibleNode& n) {
            // A password's characters are not given away, not even masked.
            if (n.role == Role::password_text) return E_ACCESSDENIED;
            *out = bstr(n.text);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* out) override {
        // Read-only unless the node is editable, and also when the node is gone.
        return read(out, BOOL{TRUE},
                    [](const AccessibleNode& n) -> BOOL { return !n.has(State::editable); });
    }
};

class RangeValuePattern final : public Pattern<uia::IRangeValueProvider> {
  public:
    using Pattern::Pattern;
    HRESULT STDMETHODCALLTYPE SetValue(double value) override {
        // NaN and infinities are refused before the UI thread is involved. Any clamping to the
        // range is left to the source.
        if (!std::isfinite(value)) return E_INVALIDARG;
        return element_->with_node(
            [&](Bridge& bridge, const AccessibleTree&, const AccessibleNode& n) {
                if (!n.has(State::enabled)) return uia::kElementNotEnabled;
                return bridge.source.set_value(n.id, value) ? S_OK : uia::kInvalidOperation;
            });
    }
    HRESULT STDMETHODCALLTYPE get_Value(double* out) override {
        return read(out, 0.0, [](const AccessibleNode& n) { return n.value; });
    }
    HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* out) override {
        return read(out, BOOL{TRUE}, [](const AccessibleNode& n) -> BOOL {
            // Progress and busy indicators are always read-only, and so is a disabled control.
            return n.role == Role::progress_bar || n.role == Role::busy_indicator ||
                   n.has(State::read_only) || !n.has(State::enabled);
        });
    }
    HRESULT STDMETHODCALLTYPE get_Maximum(double* out) override {
        return read(out, 0.0, [](const AccessibleNode& n) { return n.maximum; });
    }
    HRESULT STDMETHODCALLTYPE get_Minimum(double* out) override {
        return read(out, 0.0, [](const AccessibleNode& n) { return n.minimum; });
    }
    HRESULT STDMETHODCALLTYPE get_LargeChange(double* out) override {
        return read(out, 0.0, [](const AccessibleNode& n) {
            // The larger of the step and a tenth of the range. For example, with minimum 0 and
            // maximum 100, a step of 5 gives 10 and a step of 20 gives 20.
            return std::max(n.step, (n.maximum - n.minimum) / 10);
        });
    }
    HRESULT STDMETHODCALLTYPE get_SmallChange(double* out) override {
        return read(out, 0.0, [](const AccessibleNode& n) {
            // The step when it is positive, otherwise a hundredth of the range: 0 to 100 with step
            // 0 gives 1.
            return n.step > 0 ? n.step : (n.maximum - n.minimum) / 100;
        });
    }
};

bool is_selected(const AccessibleNode& n) {
    // A radio button's selection is its checked state; every other item uses `selected`.
    return n.role == Role::radio_button ? n.has(State::checked) : n.has(State::selected);
}

class SelectionPattern final : public Pattern<uia::ISelectionProvider> {
  public:
    using Pattern::Pattern;
    HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY** out) override {
        // Walks the container's subtree and gathers the selected items that expose SelectionItem.
        return read_elements(out, [](const AccessibleTree& tree, const AccessibleNode& n) {
            Ids selected;
            collect(tree, n, selected);
            return selected;
        });
    }
    HRESULT STDMETHODCALLTYPE get_CanSelectMultiple(BOOL* out) override {
        if (!out) return E_INVALIDARG;
        *out = FALSE;  // every container of the toolkit selects one item
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsSelectionRequired(BOOL* out) override {
        // The toolkit's containers can all end up with nothing selected.
        if (!out) return E_INVALIDARG;
        *out = FALSE;
        return S_OK;
    }

  private:
    // Selected items below `n`; nested containers keep their own.
    static void collect(const AccessibleTree& tree, const AccessibleNode& n, Ids& out) {
        for (AccessibleId c : n.children) {
            const AccessibleNode* child = tree.node(c);
            if (!child) continue;
            if (is_selected(*child) && has_selection_item(tree, *child)) out.push_back(c);
            if (!child->selection_container) collect(tree, *child, out);
        }
    }
};

class SelectionItemPattern final : public Pattern<uia::ISelectionItemProvider> {
  public:
    using Pattern::Pattern;
    HRESULT STDMETHODCALLTYPE Select() override { return choose(true, false); }
    HRESULT STDMETHODCALLTYPE AddToSelection() override { return choose(true, true); }
    HRESULT STDMETHODCALLTYPE RemoveFromSelection() override { return choose(false, false); }
    HRESULT STDMETHODCALLTYPE get_IsSelected(BOOL* out) override {
        return read(out, BOOL{FALSE},
                    [](const AccessibleNode& n) -> BOOL { return is_selected(n); });
    }
    HRESULT STDMETHODCALLTYPE get_SelectionContainer(IRawElementProviderSimple** out) override {
        return read_element(out, selection_container_of);
    }

  private:
    // Single selection everywhere: adding to a selection that holds another item is refused.
    HRESULT choose(bool on, bool add) {
        return element_->with_node(
            [&](Bridge& bridge, const AccessibleTree& tree, const AccessibleNode& n) {
                if (!n.has(State::enabled)) return uia::kElementNotEnabled;
                // Already in the asked-for state means success with no action: removing an
                // unselected item succeeds.
                if (is_selected(n) == on) return S_OK;
                const AccessibleId id = n.id;
                const AccessibleId container = selection_container_of(tree, n);
                if (n.role == Role::radio_button) {
                    // A radio button is only switched off by choosing another one.
                    if (!on) return uia::kInvalidOperation;
                    return bridge.source.action(id, AccessibleAction::click) ? S_OK : refused(n);
                }
                // A non-radio item outside any container has nothing to select it in.
                if (!container) return uia::kInvalidOperation;
                // Only direct children of the container are checked. For example, with item 4
                // selected, AddToSelection on item 7 is refused, while Select on item 7 goes to
                // select_child.
                if (add) {
                    for (AccessibleId k : tree.node(container)->children) {
                        const AccessibleNode* item = tree.node(k);
                        if (item && k != id && item->has(State::selected))
                            return uia::kInvalidOperation;
                    }
                }
                // The container's source decides. The same call both selects and unselects,
                // depending on `on`.
                return bridge.source.select_child(container, id, on) ? S_OK : refused(n);
            });
    }
};

class ExpandCollapsePattern final : public Pattern<uia::IExpandCollapseProvider> {
  public:
    using Pattern::Pattern;
    HRESULT STDMETHODCALLTYPE Expand() override { return change(true); }
    HRESULT STDMETHODCALLTYPE Collapse() override { return change(false); }
    HRESULT STDMETHODCALLTYPE get_ExpandCollapseState(uia::ExpandCollapseState* out) override {
        // Expanded is checked first, then expandability. A node that is gone reads as a leaf.
        return read(out, uia::ExpandCollapseState_LeafNode, [](const AccessibleNode& n) {
            return n.has(State::expanded)   ? uia::ExpandCollapseState_Expanded
                   : has_expand_collapse(n) ? uia::ExpandCollapseState_Collapsed
                                            : uia::ExpandCollapseState_LeafNode;
        });
    }

  private:
    HRESULT change(bool expand) {
        return act([&](const AccessibleNode& n) -> std::optional<AccessibleAction> {
            // Already in the wanted state means no action, so act returns S_OK.
            if (n.has(State::expanded) == expand) return std::nullopt;
            // Expanding and collapsing are one toggle in the toolkit; a combo box that has no
            // expand action opens and closes with its click.
            return n.can(AccessibleAction::expand) ? AccessibleAction::expand
                                                   : AccessibleAction::click;
        });
    }
};

class GridPattern final : public Pattern<uia::IGridProvider, uia::ITableProvider> {
  public:
    using Pattern::Pattern;
    HRESULT STDMETHODCALLTYPE GetItem(int row, int column,
                                      IRawElementProviderSimple** out) override {
        if (!out) return E_INVALIDARG;
        *out = nullptr;
        return element_->with_node(
            [&](Bridge& bridge, const AccessibleTree& tree, const AccessibleNode& n) {
                // Out-of-range coordinates are refused. Coordinates within the reported size but
                // without a matching cell give null with S_OK.
                if (row < 0 || column < 0 || row >= n.rows || column >= n.columns)
                    return E_INVALIDARG;
                return give(bridge, table_cell(tree, n, row, column), out);
            });
    }
    HRESULT STDMETHODCALLTYPE get_RowCount(int* out) override {
        return read(out, 0, [](const AccessibleNode& n) { return n.rows; });
    }
    HRESULT STDMETHODCALLTYPE get_ColumnCount(int* out) override {
        return read(out, 0, [](const AccessibleNode& n) { return n.columns; });
    }
    HRESULT STDMETHODCALLTYPE GetRowHeaders(SAFEARRAY** out) override {
        // No row headers: an empty array, not a null one.
        return read_elements(out,
                             [](const AccessibleTree&, const AccessibleNode&) { return Ids{}; });
    }
    HRESULT STDMETHODCALLTYPE GetColumnHeaders(SAFEARRAY** out) override {
        return read_elements(out, column_headers);
    }
    HRESULT STDMETHODCALLTYPE get_RowOrColumnMajor(uia::RowOrColumnMajor* out) override {
        // Always row-major, matching the one-row-node-per-row layout table_cell reads.
        if (!out) return E_INVALIDARG;
        *out = uia::RowOrColumnMajor_RowMajor;
        return S_OK;
    }
};

class GridItemPattern final : public Pattern<uia::IGridItemProvider, uia::ITableItemProvider> {
  public:
    using Pattern::Pattern;
    HRESULT STDMETHODCALLTYPE get_Row(int* out) override {
        return read(out, 0, [](const AccessibleNode& n) { return n.row; });
    }
    HRESULT STDMETHODCALLTYPE get_Column(int* out) override {
        return read(out, 0, [](const AccessibleNode& n) { return n.column; });
    }
    HRESULT STDMETHODCALLTYPE get_RowSpan(int* out) override {
        // Spans are always 1; every cell covers exactly one row and one column.
        return read(out, 0, [](const AccessibleNode&) { return 1; });
    }
    HRESULT STDMETHODCALLTYPE get_ColumnSpan(int* out) override {
        return read(out, 0, [](const AccessibleNode&) { return 1; });
    }
    HRESULT STDMETHODCALLTYPE get_ContainingGrid(IRawElementProviderSimple** out) override {
        // The nearest table ancestor, or null when the cell has none.
        return read_element(out, table_of);
    }
    HRESULT STDMETHODCALLTYPE GetRowHeaderItems(SAFEARRAY** out) override {
        return read_elements(out,
                             [](const AccessibleTree&, const AccessibleNode&) { return Ids{}; });
    }
    HRESULT STDMETHODCALLTYPE GetColumnHeaderItems(SAFEARRAY** out) override {
        // The headers whose column equals this cell's column. A cell outside any table gets an
        // empty array.
        return read_elements(out, [](const AccessibleTree& tree, const AccessibleNode& n) {
            Ids headers;
            if (const AccessibleNode* table = tree.node(table_of(tree, n))) {
                for (AccessibleId h : column_headers(tree, *table))
                    if (tree.node(h)->column == n.column) headers.push_back(h);
            }
            return headers;
        });
    }
};

}  // namespace

// Each request makes a new pattern object, and unknown ids give null. GridPattern and
// GridItemPattern each implement two interfaces, so the static_cast picks the base matching the
// pattern asked for, which also settles which IUnknown is returned.
IUnknown* make_pattern(Element* e, PATTERNID pattern) {
    switch (pattern) {
        case UIA_InvokePatternId:
            return new InvokePattern(e);
        case UIA_TogglePatternId:
            return new TogglePattern(e);
        case UIA_ValuePatternId:
            return new ValuePattern(e);
        case UIA_RangeValuePatternId:
            return new RangeValuePattern(e);
        case UIA_SelectionPatternId:
            return new SelectionPattern(e);
        case UIA_SelectionItemPatternId:
            return new SelectionItemPattern(e);
        case UIA_ExpandCollapsePatternId:
            return new ExpandCollapsePattern(e);
        case UIA_GridPatternId:
            return static_cast<uia::IGridProvider*>(new GridPattern(e));
        case UIA_TablePatternId:
            return static_cast<uia::ITableProvider*>(new GridPattern(e));
        case UIA_GridItemPatternId:
            return static_cast<uia::IGridItemProvider*>(new GridItemPattern(e));
        case UIA_TableItemPatternId:
            return static_cast<uia::ITableItemProvider*>(new GridItemPattern(e));
        case UIA_TextPatternId:
            return make_text_pattern(e);
        default:
            return nullptr;
    }
}

// =============================================================================================
// [SECTION] Bridge: window procedure and events
// =============================================================================================

Bridge* bridge_of(HWND window) {
    // The window property holds the Bridge pointer. It is null when no bridge is attached or after
    // detach removed it.
    return static_cast<Bridge*>(GetPropW(window, kBridgeProperty));
}

// Names the window property that holds the window procedure this bridge replaced.
constexpr const wchar_t* kPreviousProperty = L"veltrin.ui.uia.previous";

namespace {

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    Bridge* bridge = bridge_of(window);
    // Read from the property on every message, because after detach the window may still call here
    // with no Bridge left to ask.
    const auto previous = reinterpret_cast<WNDPROC>(GetPropW(window, kPreviousProperty));
    // Handled before the bridge check, so a waiting caller is still answered after the bridge is
    // gone.
    if (message == call_message()) {
        run_call(l, bridge != nullptr);
        return 0;
    }
    if (!bridge) {
        // WM_NCDESTROY is the window's last message, so the property is removed here.
        if (message == WM_NCDESTROY) RemovePropW(window, kPreviousProperty);
        return previous ? CallWindowProcW(previous, window, message, w, l)
                        : DefWindowProcW(window, message, w, l);
    }
    // The object id sits in the low 32 bits of lParam and the root id is negative, so the
    // comparison is made on a signed 32-bit value.
    if (message == WM_GETOBJECT && static_cast<LONG>(static_cast<DWORD>(l)) == uia::kRootObjectId) {
        // Records that a client reached the window. Events, disconnects and the final release of
        // the root happen only after this.
        bridge->enabled = true;
        return bridge->api->return_raw_element_provider(
            window, w, l, static_cast<IRawElementProviderSimple*>(bridge->root.get()));
    }
    if (message == WM_NCDESTROY) {
        // Detaching before chaining lets the bridge undo its subclass while the window still
        // exists.
        bridge->detach();
        // Uses the procedure read before detach removed the property.
        return CallWindowProcW(previous, window, message, w, l);
    }
    return CallWindowProcW(bridge->previous, window, message, w, l);
}

}  // namespace

// Any early return leaves `on` false and the window untouched. The window must belong to this
// process, and its thread is recorded in the shared state the providers use. The root is created
// before subclassing, so a WM_GETOBJECT arriving right after it finds a provider.
Bridge::Bridge(Accessibility& s, void* w, std::string n)
    : source(s), window(static_cast<HWND>(w)), name(std::move(n)), api(uia_win32::api()) {
    // Zero from call_message means the registration failed, so calls from other threads could not
    // be routed.
    if (!api || !window || !IsWindow(window) || !call_message()) return;
    DWORD process = 0;
    const DWORD thread = GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId()) return;
    shared = std::make_shared<Shared>();
    shared->window = window;
    shared->thread = thread;
    shared->bridge = this;
    root = ComPtr<Element>::adopt(new Element(shared, AccessibleTree::kRoot));
    // The property is set before subclassing, so window_procedure finds the bridge from its very
    // first message.
    if (!SetPropW(window, kBridgeProperty, this)) {
        fail();
        return;
    }
    // A null procedure leaves nothing to chain to, and the setup is abandoned.
    previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
    // The previous procedure is known before ours can run, so no message misses the chain.
    if (!previous || !SetPropW(window, kPreviousProperty, reinterpret_cast<HANDLE>(previous)) ||
        !SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&window_procedure))) {
        RemovePropW(window, kPreviousProperty);
        fail();
        return;
    }
    // Set only once every step has succeeded; element() and detach() both depend on it.
    on = true;
}

// Undoes the constructor's state. Clearing `shared->bridge` makes the root's calls answer that the
// element is not available.
void Bridge::fail() {
    RemovePropW(window, kBridgeProperty);
    shared->bridge = nullptr;
    root = {};
    previous = nullptr;
}

// Runs at most once, guarded by `on`. The original procedure is restored only while ours is still
// on top, so a procedure installed later is never cut out of the chain.
void Bridge::detach() {
    if (!on) return;
    on = false;
    const auto ours = reinterpret_cast<LONG_PTR>(&window_procedure);
    if (GetWindowLongPtrW(window, GWLP_WNDPROC) == ours) {
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        RemovePropW(window, kPreviousProperty);
    }
    // Another procedure chained after ours keeps calling it: the previous-procedure property
    // stays for it to chain on.
    RemovePropW(window, kBridgeProperty);
    // Lets UI Automation drop its references to the root.
    if (enabled) api->return_raw_element_provider(window, 0, 0, nullptr);
    // The bridge pointer is cleared before the cache is emptied, so a provider a client still
    // holds answers "not available" instead of reaching a dead bridge.
    shared->bridge = nullptr;
    elements.clear();
    root = {};
}

Bridge::~Bridge() {
    detach();
}

// Creates providers lazily and caches them by id, returning a pointer the cache keeps alive. For
// example, the first request for id 12 creates its provider and later requests return the same
// object, so a client sees a stable identity. Null when the bridge is off or the node does not
// exist.
Element* Bridge::element(AccessibleId id) {
    if (!on) return nullptr;
    if (id == AccessibleTree::kRoot) return root.get();
    const auto at = elements.find(id);
    if (at != elements.end()) return at->second.get();
    if (!source.tree().node(id)) return nullptr;
    Element* e = new Element(shared, id);
    elements.emplace(id, ComPtr<Element>::adopt(e));
    return e;
}

// Scales window units and adds the client origin in screen pixels. For example, origin (100, 200),
// scale 1.5 and rectangle (10, 20, 40, 8) give (115, 230, 60, 12).
UiaRect Bridge::screen_rect(const Rect& r) const {
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const double scale = dpi_scale(window);
    return {origin.x + r.x * scale, origin.y + r.y * scale, r.w * scale, r.h * scale};
}

// The inverse of screen_rect: with the same origin and scale, screen point (115, 230) becomes (10,
// 20).
Vec2 Bridge::window_point(double x, double y) const {
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const double scale = dpi_scale(window);
    return {static_cast<float>((x - origin.x) / scale), static_cast<float>((y - origin.y) / scale)};
}

namespace {

// VariantClear frees any BSTR or releases any interface it holds on destruction. Copying is
// disabled so two owners never free the same value.
struct Variant {
    VARIANT v;
    Variant() { VariantInit(&v); }
    ~Variant() { VariantClear(&v); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
};

}  // namespace

// The old value goes out as VT_EMPTY, meaning unknown. `value` stays owned by the caller's
// Variant, which frees it; nothing is cleared here.
void Bridge::property_changed(AccessibleId id, PROPERTYID property, VARIANT value) {
    Element* e = element(id);
    if (!e) return;
    Variant old;
    api->raise_property_changed(e, property, old.v, value);
}

void Bridge::raise(AccessibleId id, EVENTID event) {
    // Nothing is raised when element() gives null: the bridge is off, or the node was never
    // reached and no longer exists.
    if (Element* e = element(id)) api->raise_automation_event(e, event);
}

// Queued invokes are raised first, then the tree's events in their order. For a node already
// removed, `n` is null: events that need its data are skipped, while those that only need a
// provider still reach a cached one.
void Bridge::raise_events(const std::vector<AccessibleEvent>& events) {
    using Kind = AccessibleEvent::Kind;
    const AccessibleTree& tree = source.tree();
    for (AccessibleId id : invoked)
        raise(id, uia::kInvoked);
    for (const AccessibleEvent& e : events) {
        const AccessibleNode* n = tree.node(e.node);
        // A fresh Variant for each event, cleared at the end of each pass.
        Variant value;
        switch (e.kind) {
            case Kind::focus:
                raise(e.node, uia::kFocusChanged);
                break;
            case Kind::name:
                if (!n) break;
                set_string(&value.v, n->name);
                property_changed(e.node, UIA_NamePropertyId, value.v);
                break;
            case Kind::description:
                if (!n) break;
                set_string(&value.v, n->description);
                property_changed(e.node, UIA_HelpTextPropertyId, value.v);
                break;
            case Kind::state:
                if (!n) break;
                switch (e.state) {
                    case State::checked:
                        // A radio button's check is reported as selection, matching its
                        // SelectionItem pattern.
                        if (n->role == Role::radio_button) {
                            set_bool(&value.v, e.on);
                            property_changed(e.node, UIA_SelectionItemIsSelectedPropertyId,
                                             value.v);
                            if (e.on) raise(e.node, uia::kElementSelected);
                        } else {
                            set_i4(&value.v, e.on ? uia::ToggleState_On : uia::ToggleState_Off);
                            property_changed(e.node, UIA_ToggleToggleStatePropertyId, value.v);
                        }
                        break;
                    case State::selected:
                        // Only nodes that expose SelectionItem report a selection change.
                        if (!has_selection_item(tree, *n)) break;
                        set_bool(&value.v, e.on);
                        property_changed(e.node, UIA_SelectionItemIsSelectedPropertyId, value.v);
                        if (e.on) raise(e.node, uia::kElementSelected);
                        break;
                    case State::expanded:
                        set_i4(&value.v, e.on ? uia::ExpandCollapseState_Expanded
                                              : uia::ExpandCollapseState_Collapsed);
                        property_changed(e.node, UIA_ExpandCollapseExpandCollapseStatePropertyId,
                                         value.v);
                        break;
                    case State::enabled:
                        set_bool(&value.v, e.on);
                        property_changed(e.node, UIA_IsEnabledPropertyId, value.v);
                        break;
                    case State::showing:
                        // Offscreen is the inverse of showing, so the new value is inverted too.
                        set_bool(&value.v, !e.on);
                        property_changed(e.node, UIA_IsOffscreenPropertyId, value.v);
                        break;
                    default:
                        break;
                }
                break;
            case Kind::value:
                // Only nodes with a range value report a value change.
                if (!n || !n->has_value) break;
                value.v.vt = VT_R8;
                value.v.dblVal = n->value;
                property_changed(e.node, UIA_RangeValueValuePropertyId, value.v);
                break;
            case Kind::text_inserted:
            case Kind::text_removed:
                raise(e.node, uia::kTextChanged);
                // The text-changed event is always raised, but a password field's new value is
                // never sent with it.
                if (n && n->role != Role::password_text) {
                    set_string(&value.v, n->text);
                    property_changed(e.node, UIA_ValueValuePropertyId, value.v);
                }
                break;
            case Kind::caret:
            case Kind::text_selection:
                raise(e.node, uia::kTextSelectionChanged);
                break;
            case Kind::child_added:
            case Kind::child_removed: {
                // An addition is raised by the new child, a removal by the parent; both name
                // the child.
                const bool added = e.kind == Kind::child_added;
                // A removed child no longer exists, so its removal is raised on the parent. Both
                // events carry the child's runtime id, built the way GetRuntimeId builds it, so a
                // client can match it to the element it saw.
                if (Element* by = element(added ? e.child : e.node)) {
                    std::array<int, 3> parts = runtime_parts(e.child);
                    api->raise_structure_changed(by, added ? uia::ChildAdded : uia::ChildRemoved,
                                                 parts.data(), static_cast<int>(parts.size()));
                }
                break;
            }
            case Kind::selection:
                raise(e.node, uia::kSelectionInvalidated);
                break;
            case Kind::announcement:
                if (api->raise_notification) {
                    // Falls back on the root when the node has no provider. The second element()
                    // call finds the cached one.
                    Element* at = element(e.node) ? element(e.node) : root.get();
                    BSTR text = bstr(e.text);
                    BSTR activity = SysAllocString(L"veltrin.announcement");
                    api->raise_notification(at, uia::NotificationKind_Other,
                                            uia::NotificationProcessing_All, text, activity);
                    // Both strings are allocated for this one call and freed as soon as it
                    // returns.
                    SysFreeString(activity);
                    SysFreeString(text);
                } else {
                    // Without notification support, a live-region event is raised instead; the
                    // node's LiveSetting property tells the client how urgent it is.
                    raise(e.node, uia::kLiveRegionChanged);
                }
                break;
            case Kind::window_opened:
                // A menu opening is reported as MenuOpened, anything else as WindowOpened.
                raise(e.node, n && n->role == Role::menu ? uia::kMenuOpened : uia::kWindowOpened);
                break;
            case Kind::window_closed:
                // On the closed dialog's own provider (kept until the end of this call) when
                // a client has reached it; the root would announce the whole window closing.
                if (elements.count(e.node)) raise(e.node, uia::kWindowClosed);
                break;
        }
    }
}

void Bridge::process() {
    // Events are always taken, even when the bridge is off or nobody listens, so the source's
    // queue never builds up.
    std::vector<AccessibleEvent> events = source.take_events();
    if (!on) {
        invoked.clear();
        return;
    }
    // Events are raised only once a client has asked for the root and someone is listening.
    if (enabled && api->clients_are_listening()) raise_events(events);
    invoked.clear();
    // Providers of nodes that are gone: UI Automation may drop them, and so does the cache.
    const bool removed = std::any_of(events.begin(), events.end(), [](const AccessibleEvent& e) {
        return e.kind == AccessibleEvent::Kind::child_removed;
    });
    // Providers are pruned only after a removal, so a plain frame costs no walk of the cache.
    if (!removed) return;
    for (auto at = elements.begin(); at != elements.end();) {
        if (source.tree().node(at->first)) {
            ++at;
            continue;
        }
        // Disconnects only when the function exists and a client has ever connected.
        if (enabled && api->disconnect_provider) api->disconnect_provider(at->second.get());
        // Erasing drops the bridge's reference. A client still holding one gets "not available"
        // answers, since its node is gone.
        at = elements.erase(at);
    }
}

}  // namespace uia_win32

// ---- Public interface ------------------------------------------------------------------------

struct UiaBridge::Impl : uia_win32::Bridge {
    using Bridge::Bridge;
};

UiaBridge::UiaBridge(Accessibility& source, void* window, std::string name)
    : impl_(std::make_unique<Impl>(source, window, std::move(name))) {}

UiaBridge::~UiaBridge() = default;

bool UiaBridge::enabled() const {
    // True only while the window is subclassed and a client has asked for the root provider.
    return impl_->on && impl_->enabled;
}

void UiaBridge::process() {
    impl_->process();
}

void* detail::uia_root_provider(void* window) {
    uia_win32::Bridge* b = uia_win32::bridge_of(static_cast<HWND>(window));
    // Null when the window has no bridge or the bridge is off.
    if (!b || !b->on) return nullptr;
    IRawElementProviderSimple* root = b->root.get();
    // The caller receives its own reference and must release it.
    root->AddRef();
    return root;
}

}  // namespace veltrin::ui
