// Internal interface of the UI Automation provider, shared by accessibility_uia_win32.cpp
// (bridge, element provider, patterns) and text_uia_win32.cpp (the Text pattern).
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "uia_api.hpp"
#include "veltrin/ui/accessibility.hpp"
#include "veltrin/ui/uia.hpp"

namespace veltrin::ui::uia_win32 {

// ---- UIAutomationCore.dll -------------------------------------------------------------------

struct Api {
    uia::ReturnRawElementProviderFn return_raw_element_provider = nullptr;
    uia::HostProviderFromHwndFn host_provider_from_hwnd = nullptr;
    uia::ClientsAreListeningFn clients_are_listening = nullptr;
    uia::RaiseAutomationEventFn raise_automation_event = nullptr;
    uia::RaisePropertyChangedFn raise_property_changed = nullptr;
    uia::RaiseStructureChangedFn raise_structure_changed = nullptr;
    uia::GetReservedNotSupportedValueFn get_reserved_not_supported = nullptr;
    uia::DisconnectProviderFn disconnect_provider = nullptr;  // optional
    uia::RaiseNotificationFn raise_notification = nullptr;    // optional
};
// Null when the library or a required function is missing.
const Api* api();

// ---- COM helpers ------------------------------------------------------------------------------

inline const IID& iid_of(IRawElementProviderSimple*) {
    return __uuidof(IRawElementProviderSimple);
}
inline const IID& iid_of(IRawElementProviderFragment*) {
    return __uuidof(IRawElementProviderFragment);
}
inline const IID& iid_of(IRawElementProviderFragmentRoot*) {
    return __uuidof(IRawElementProviderFragmentRoot);
}
inline const IID& iid_of(uia::IInvokeProvider*) {
    return uia::kIID_IInvokeProvider;
}
inline const IID& iid_of(uia::IToggleProvider*) {
    return uia::kIID_IToggleProvider;
}
inline const IID& iid_of(uia::IValueProvider*) {
    return uia::kIID_IValueProvider;
}
inline const IID& iid_of(uia::IRangeValueProvider*) {
    return uia::kIID_IRangeValueProvider;
}
inline const IID& iid_of(uia::ISelectionProvider*) {
    return uia::kIID_ISelectionProvider;
}
inline const IID& iid_of(uia::ISelectionItemProvider*) {
    return uia::kIID_ISelectionItemProvider;
}
inline const IID& iid_of(uia::IExpandCollapseProvider*) {
    return uia::kIID_IExpandCollapseProvider;
}
inline const IID& iid_of(uia::IGridProvider*) {
    return uia::kIID_IGridProvider;
}
inline const IID& iid_of(uia::IGridItemProvider*) {
    return uia::kIID_IGridItemProvider;
}
inline const IID& iid_of(uia::ITableProvider*) {
    return uia::kIID_ITableProvider;
}
inline const IID& iid_of(uia::ITableItemProvider*) {
    return uia::kIID_ITableItemProvider;
}
inline const IID& iid_of(uia::ITextProvider*) {
    return uia::kIID_ITextProvider;
}
inline const IID& iid_of(uia::ITextRangeProvider*) {
    return uia::kIID_ITextRangeProvider;
}

// A COM object implementing `Interfaces`, counted with interlocked operations (clients may
// add and release references from any thread).
template <class... Interfaces>
class ComObject : public Interfaces... {
  public:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;
    virtual ~ComObject() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid == __uuidof(IUnknown)) {
            *out = static_cast<IUnknown*>(
                static_cast<std::tuple_element_t<0, std::tuple<Interfaces...>>*>(this));
        } else if (offers(iid)) {
            (void)((iid == iid_of(static_cast<Interfaces*>(nullptr))
                        ? (*out = static_cast<Interfaces*>(this), true)
                        : false) ||
                   ...);
        }
        if (!*out) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        return static_cast<ULONG>(InterlockedIncrement(&references_));
    }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

  protected:
    virtual bool offers(REFIID) const { return true; }

  private:
    volatile LONG references_ = 1;
};

template <class T>
class ComPtr {
  public:
    ComPtr() = default;
    explicit ComPtr(T* p) : p_(p) {
        if (p_) p_->AddRef();
    }
    // Takes over a reference the caller already holds.
    static ComPtr adopt(T* p) {
        ComPtr c;
        c.p_ = p;
        return c;
    }
    ComPtr(const ComPtr& other) : ComPtr(other.p_) {}
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    ~ComPtr() {
        if (p_) p_->Release();
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

  private:
    T* p_ = nullptr;
};

// ---- Text offsets ---------------------------------------------------------------------------

// UTF-16 of UTF-8 text. Decoding follows the toolkit's code point counting: a lead byte gives
// the sequence's length, a stray or cut sequence is one U+FFFD, and a four-byte sequence is
// always two units, so that units_before / byte_at_unit agree with the converted text.
std::wstring utf16(std::string_view s);
std::string utf8(const wchar_t* s, std::size_t n);
// UTF-16 units in the first `bytes` bytes of `s`.
std::int64_t units_before(std::string_view s, std::uint64_t bytes);
// Byte offset of UTF-16 position `units` (a position inside a surrogate pair gives the start
// of its code point; past the end gives the size).
std::uint64_t byte_at_unit(std::string_view s, std::int64_t units);
BSTR bstr(std::string_view s);

// ---- Bridge ---------------------------------------------------------------------------------

class Element;
struct Bridge;

// What every provider of one bridge holds. `window` and `thread` never change; `bridge` is
// read and cleared on the UI thread only.
struct Shared {
    HWND window = nullptr;
    DWORD thread = 0;
    Bridge* bridge = nullptr;
};

// Runs `run(context)` on the window's thread through the window's procedure.
HRESULT run_on_ui_thread(const Shared& shared, HRESULT (*run)(void*), void* context);

// The window property holding the bridge that serves the window.
inline constexpr const wchar_t* kBridgeProperty = L"veltrin.ui.uia.bridge";

struct Bridge {
    Accessibility& source;
    HWND window;
    std::string name;
    const Api* api;  // tests may point it at recording functions
    std::shared_ptr<Shared> shared;
    ComPtr<Element> root;
    std::unordered_map<AccessibleId, ComPtr<Element>> elements;  // one per node reached
    std::vector<AccessibleId> invoked;  // Invoke calls since the last process()
    WNDPROC previous = nullptr;
    bool on = false;       // set up: the window is subclassed
    bool enabled = false;  // a client asked for the root

    Bridge(Accessibility& source, void* window, std::string name);
    ~Bridge();
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    // The provider of a node (made on first use), or null for an unknown node.
    Element* element(AccessibleId id);
    UiaRect screen_rect(const Rect& r) const;
    Vec2 window_point(double x, double y) const;
    void process();
    void detach();

  private:
    void fail();
    void raise_events(const std::vector<AccessibleEvent>& events);
    void raise(AccessibleId id, EVENTID event);
    void property_changed(AccessibleId id, PROPERTYID property, VARIANT value);
};

// The bridge serving `window`, or null.
Bridge* bridge_of(HWND window);

// ---- Element provider -----------------------------------------------------------------------

class Element final : public ComObject<IRawElementProviderSimple, IRawElementProviderFragment,
                                       IRawElementProviderFragmentRoot> {
  public:
    Element(std::shared_ptr<Shared> shared, AccessibleId id);
    AccessibleId id() const { return id_; }

    // Runs `body(bridge)` on the UI thread; UIA_E_ELEMENTNOTAVAILABLE once the bridge is gone.
    // No exception crosses into UI Automation (a control's callback may throw): it becomes
    // an error code.
    template <class F>
    HRESULT with_bridge(F&& body) {
        auto run = [&]() -> HRESULT {
            Bridge* b = shared_->bridge;
            if (!b) return uia::kElementNotAvailable;
            try {
                return body(*b);
            } catch (const std::bad_alloc&) {
                return E_OUTOFMEMORY;
            } catch (...) {
                return E_FAIL;
            }
        };
        if (GetCurrentThreadId() == shared_->thread) return run();
        return run_on_ui_thread(
            *shared_, [](void* c) -> HRESULT { return (*static_cast<decltype(run)*>(c))(); }, &run);
    }
    // Runs `body(bridge, tree, node)` on the UI thread; UIA_E_ELEMENTNOTAVAILABLE once the
    // node is gone. A request to the source rebuilds the tree: `node` is stale after it.
    template <class F>
    HRESULT with_node(F&& body) {
        return with_bridge([&](Bridge& b) -> HRESULT {
            const AccessibleTree& tree = b.source.tree();
            const AccessibleNode* n = tree.node(id_);
            return n ? body(b, tree, *n) : uia::kElementNotAvailable;
        });
    }

    // IRawElementProviderSimple
    HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* out) override;
    HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID pattern, IUnknown** out) override;
    HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID property, VARIANT* out) override;
    HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** out) override;
    // IRawElementProviderFragment
    HRESULT STDMETHODCALLTYPE Navigate(NavigateDirection direction,
                                       IRawElementProviderFragment** out) override;
    HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** out) override;
    HRESULT STDMETHODCALLTYPE get_BoundingRectangle(UiaRect* out) override;
    HRESULT STDMETHODCALLTYPE GetEmbeddedFragmentRoots(SAFEARRAY** out) override;
    HRESULT STDMETHODCALLTYPE SetFocus() override;
    HRESULT STDMETHODCALLTYPE get_FragmentRoot(IRawElementProviderFragmentRoot** out) override;
    // IRawElementProviderFragmentRoot (the root only)
    HRESULT STDMETHODCALLTYPE ElementProviderFromPoint(double x, double y,
                                                       IRawElementProviderFragment** out) override;
    HRESULT STDMETHODCALLTYPE GetFocus(IRawElementProviderFragment** out) override;

  protected:
    bool offers(REFIID iid) const override;

  private:
    std::shared_ptr<Shared> shared_;
    AccessibleId id_;
};

// ---- Patterns -------------------------------------------------------------------------------

bool has_pattern(const AccessibleTree& tree, const AccessibleNode& n, PATTERNID pattern);
// A new pattern object for `e` (one reference, the caller's), or null.
IUnknown* make_pattern(Element* e, PATTERNID pattern);
IUnknown* make_text_pattern(Element* e);
SAFEARRAY* runtime_id(AccessibleId id);

}  // namespace veltrin::ui::uia_win32
