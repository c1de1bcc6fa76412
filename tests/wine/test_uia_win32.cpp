// The UI Automation provider under Wine. Wine's own client side (UiaNodeFromHandle,
// UiaGetPropertyValue, UiaNavigate) walks the tree of a small scene from its window; the
// patterns, which Wine's client does not serve, are called on the providers directly: Invoke
// runs a button, Toggle flips a check box, RangeValue clamps and steps, Value edits a field,
// Selection picks a list row, Text ranges count UTF-16 units over CJK and an emoji, a removed
// node's provider is gone, and a call from another thread runs on the UI thread. The events
// process() raises are recorded through the bridge's table of UIAutomationCore functions.
#include "accessibility_uia_win32.hpp"
// accessibility_uia_win32.hpp first: it brings <windows.h> in the order the OLE headers need.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "uia_client.hpp"
#include "veltrin/ui.hpp"
#include "veltrin/ui/accessibility.hpp"
#include "veltrin/ui/uia.hpp"

namespace ui = veltrin::ui;
namespace uia = veltrin::ui::uia;

namespace {

using veltrin::test::Client;
using veltrin::test::HUIANODE;

// ---- Small COM and Win32 helpers ------------------------------------------------------------

template <class T>
class Ref {
  public:
    Ref() = default;
    // No AddRef is made here. The Ref now owns one reference and releases it in its destructor.
    explicit Ref(T* p) : p_(p) {}  // takes over the caller's reference
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    // Swapping hands this Ref's old pointer to `o`, which releases it when `o` is destroyed.
    Ref& operator=(Ref&& o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~Ref() {
        if (p_) p_->Release();
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    // This is used as a COM out-parameter on an empty Ref. A pointer already held would be
    // overwritten without being released.
    T** put() { return &p_; }
    explicit operator bool() const { return p_ != nullptr; }

  private:
    T* p_ = nullptr;
};

// The BSTR is freed after copying. A null BSTR gives an empty string, and SysStringLen keeps any
// embedded null characters.
std::wstring take(BSTR s) {
    std::wstring out = s ? std::wstring(s, SysStringLen(s)) : std::wstring();
    SysFreeString(s);
    return out;
}

std::wstring string_property(IRawElementProviderSimple* e, PROPERTYID id) {
    VARIANT v;
    VariantInit(&v);
    if (FAILED(e->GetPropertyValue(id, &v)) || v.vt != VT_BSTR) {
        VariantClear(&v);
        return L"<none>";
    }
    std::wstring out(v.bstrVal, SysStringLen(v.bstrVal));
    VariantClear(&v);
    return out;
}

// The result is empty when `e` is null or the element does not implement the interface, so callers
// test it before use.
Ref<IRawElementProviderFragment> fragment(IUnknown* e) {
    Ref<IRawElementProviderFragment> f;
    if (e)
        e->QueryInterface(__uuidof(IRawElementProviderFragment), reinterpret_cast<void**>(f.put()));
    return f;
}

Ref<IRawElementProviderSimple> simple(IUnknown* e) {
    Ref<IRawElementProviderSimple> s;
    if (e)
        e->QueryInterface(__uuidof(IRawElementProviderSimple), reinterpret_cast<void**>(s.put()));
    return s;
}

// The result is empty in three cases: the element is null, the call fails, or the element offers
// no provider for `id`. An unsupported pattern returns success with a null provider.
template <class I>
Ref<I> pattern(IRawElementProviderSimple* e, PATTERNID id, const IID& iid) {
    Ref<IUnknown> unknown;
    if (!e || FAILED(e->GetPatternProvider(id, unknown.put())) || !unknown) return {};
    Ref<I> p;
    unknown->QueryInterface(iid, reinterpret_cast<void**>(p.put()));
    return p;
}

// Dispatches the UI thread's messages until `done`.
void pump_until(const std::atomic<bool>& done) {
    // Messages are drained first, then the loop waits up to 5 ms for new input. The loop therefore
    // neither spins nor misses `done` for long.
    while (!done) {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

// Runs `f` on a thread of its own (in the multithreaded apartment, as a screen reader's
// client calls arrive) while this thread keeps dispatching the window's messages.
template <class F>
void on_other_thread(F f) {
    // Calls from the worker reach the UI thread as window messages. This thread must keep
    // dispatching until the worker finishes; blocking in join() first would leave the worker
    // waiting forever.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        f();
        CoUninitialize();
        done = true;
    });
    pump_until(done);
    worker.join();
}

LRESULT CALLBACK plain_procedure(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcW(w, m, wp, lp);
}

HWND make_window() {
    // The class is registered once per process, and every test's window reuses the atom.
    static const ATOM atom = [] {
        WNDCLASSW c{};
        c.lpfnWndProc = &plain_procedure;
        c.hInstance = GetModuleHandleW(nullptr);
        c.lpszClassName = L"VeltrinUiaTest";
        return RegisterClassW(&c);
    }();
    return CreateWindowExW(0, reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(atom)), L"uia test",
                           WS_OVERLAPPEDWINDOW, 120, 80, 820, 960, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// ---- The scene --------------------------------------------------------------------------------

class UiaTest : public ::testing::Test {
  protected:
    // The order matters. The widgets are built and one frame() runs while `bridge` is still null,
    // so access has a tree. Only then is the bridge installed and the root provider taken from the
    // window.
    void SetUp() override {
        ASSERT_TRUE(window);
        ui::Panel& root = *scene.root();
        root.arrangement = ui::Panel::Arrangement::column;
        access.title = "Accessible window";
        save = root.emplace<ui::Button>("Save");
        save->on_activate = [this](ui::Widget&) {
            ++saved;
            saved_on = GetCurrentThreadId();
        };
        bold = root.emplace<ui::CheckBox>("Bold");
        volume = root.emplace<ui::Slider>(2);
        volume->range(0, 10);
        // A step of 0.5 is what makes the RangeValue test snap 3.3 to 3.5.
        volume->step(0.5);
        name = root.emplace<ui::TextField>("héllo");
        fixed = root.emplace<ui::TextField>("fixed");
        fixed->readonly = true;
        secret = root.emplace<ui::PasswordField>("pw");
        colours = root.emplace<ui::ListBox>(std::vector<std::string>{"Red", "Green", "Blue"});
        colours->frame.h = 120;
        grid = root.emplace<ui::Table>();
        grid->row({"a", "1"});
        grid->row({"b", "2"});
        grid->frame.h = 120;
        frame();
        bridge = std::make_unique<ui::UiaBridge>(access, window, "uia test");
        root_provider = Ref<IRawElementProviderSimple>(
            static_cast<IRawElementProviderSimple*>(ui::detail::uia_root_provider(window)));
        // The root provider is the only way the tests reach the tree, so every test stops here if
        // it is missing.
        ASSERT_TRUE(root_provider) << "UIAutomationCore.dll or one of its functions is missing";
    }
    // The root provider is released first. The bridge then ends while its window still exists, and
    // the window is destroyed last.
    void TearDown() override {
        root_provider = {};
        bridge.reset();
        DestroyWindow(window);
    }

    // Each frame advances the clock by 0.1, draws the scene, and refreshes the accessibility tree.
    // Only then does process() let the bridge act on what changed since the previous frame.
    void frame() {
        canvas.begin(800, 900, scene.theme);
        scene.frame(canvas, ui::Input{}, time += 0.1);
        access.update();
        if (bridge) bridge->process();
    }

    // The provider of the first node named `wanted`, depth first from the root.
    Ref<IRawElementProviderSimple> find(const std::wstring& wanted) {
        // The search is depth first with an explicit stack. Siblings are pushed left to right, so
        // the last sibling is popped first, and among equal names a later sibling is found.
        std::vector<Ref<IRawElementProviderFragment>> stack;
        stack.push_back(fragment(root_provider.get()));
        while (!stack.empty()) {
            Ref<IRawElementProviderFragment> f = std::move(stack.back());
            stack.pop_back();
            Ref<IRawElementProviderSimple> s = simple(f.get());
            if (s && string_property(s.get(), UIA_NamePropertyId) == wanted) return s;
            Ref<IRawElementProviderFragment> child;
            // The children are collected through FirstChild and then NextSibling until Navigate
            // leaves `child` empty.
            f->Navigate(NavigateDirection_FirstChild, child.put());
            while (child) {
                Ref<IRawElementProviderFragment> next;
                child->Navigate(NavigateDirection_NextSibling, next.put());
                stack.push_back(std::move(child));
                child = std::move(next);
            }
        }
        return {};
    }

    // The controls of a control type in the scene's root panel, in order.
    std::vector<Ref<IRawElementProviderSimple>> controls(CONTROLTYPEID type) {
        std::vector<Ref<IRawElementProviderSimple>> out;
        Ref<IRawElementProviderFragment> panel, child;
        fragment(root_provider.get())->Navigate(NavigateDirection_FirstChild, panel.put());
        if (panel) panel->Navigate(NavigateDirection_FirstChild, child.put());
        while (child) {
            Ref<IRawElementProviderSimple> s = simple(child.get());
            VARIANT v;
            VariantInit(&v);
            s->GetPropertyValue(UIA_ControlTypePropertyId, &v);
            if (v.vt == VT_I4 && v.lVal == type) out.push_back(std::move(s));
            Ref<IRawElementProviderFragment> next;
            child->Navigate(NavigateDirection_NextSibling, next.put());
            child = std::move(next);
        }
        return out;
    }
    Ref<IRawElementProviderSimple> control(CONTROLTYPEID type) {
        auto all = controls(type);
        // The result is an empty Ref when no direct child of the root panel has this control type.
        return all.empty() ? Ref<IRawElementProviderSimple>() : std::move(all.front());
    }

    // The window is created during member initialisation. SetUp then asserts that it exists before
    // building anything on it.
    HWND window = make_window();
    ui::Scene scene;
    ui::Canvas canvas;
    ui::SceneAccessibility access{scene};
    double time = 0;
    // These shared pointers let the tests read and change each widget behind the provider they
    // exercise.
    std::shared_ptr<ui::Button> save;
    std::shared_ptr<ui::CheckBox> bold;
    std::shared_ptr<ui::Slider> volume;
    std::shared_ptr<ui::TextField> name, fixed;
    std::shared_ptr<ui::PasswordField> secret;
    std::shared_ptr<ui::ListBox> colours;
    std::shared_ptr<ui::Table> grid;
    // on_activate counts each run in `saved` and records the calling thread in `saved_on`.
    int saved = 0;
    DWORD saved_on = 0;
    std::unique_ptr<ui::UiaBridge> bridge;
    Ref<IRawElementProviderSimple> root_provider;
};

// ---- Wine's client side -------------------------------------------------------------------

struct Seen {
    std::wstring name;
    int type;
    bool operator==(const Seen&) const = default;
};

// This lets gtest print a Seen in failure messages. The name is narrowed one UTF-16 unit at a
// time.
void PrintTo(const Seen& s, std::ostream* os) {
    *os << '{' << std::string(s.name.begin(), s.name.end()) << ", " << s.type << '}';
}

TEST_F(UiaTest, WineClientSeesNamesControlTypesAndChildren) {
    Client client;
    ASSERT_TRUE(client.load());
    // The bridge stays disabled until a client reaches the window. The check after on_other_thread
    // shows that the lookup through the window handle turned it on.
    EXPECT_FALSE(bridge->enabled());
    HRESULT from_handle = E_FAIL;
    Seen top{}, content{}, parent_of_save{};
    std::vector<Seen> children;
    on_other_thread([&] {
        HUIANODE node = nullptr;
        from_handle = client.node_from_handle(window, &node);
        if (FAILED(from_handle) || !node) return;
        top = {client.name(node), client.control_type(node)};
        // The scene's root panel, then the controls in it.
        HUIANODE panel = client.step(node, NavigateDirection_FirstChild);
        if (panel) content = {client.name(panel), client.control_type(panel)};
        HUIANODE child = panel ? client.step(panel, NavigateDirection_FirstChild) : nullptr;
        if (child) {
            HUIANODE up = client.step(child, NavigateDirection_Parent);
            if (up) {
                parent_of_save = {client.name(up), client.control_type(up)};
                client.release(up);
            }
        }
        // Only the first four controls are compared: Save, Bold, the unnamed slider and the first
        // edit field.
        while (child && children.size() < 4) {
            children.push_back({client.name(child), client.control_type(child)});
            HUIANODE next = client.step(child, NavigateDirection_NextSibling);
            client.release(child);
            child = next;
        }
        // When the loop stops at four, the fifth node is still held and is released here.
        if (child) client.release(child);
        if (panel) client.release(panel);
        client.release(node);
    });
    ASSERT_EQ(from_handle, S_OK);
    EXPECT_TRUE(bridge->enabled());
    EXPECT_EQ(top, (Seen{L"Accessible window", uia::kWindow}));
    EXPECT_EQ(content, (Seen{L"", uia::kPane}));
    const std::vector<Seen> expected{
        {L"Save", uia::kButton}, {L"Bold", uia::kCheckBox}, {L"", uia::kSlider}, {L"", uia::kEdit}};
    EXPECT_EQ(children, expected);
    // Navigating up from the first control lands on the same root panel that FirstChild returned.
    EXPECT_EQ(parent_of_save, content);
}

// ---- Providers called directly ----------------------------------------------------------------

TEST_F(UiaTest, InvokeRunsTheButtonAndRefusesWhenDisabled) {
    Ref<IRawElementProviderSimple> button = find(L"Save");
    ASSERT_TRUE(button);
    auto invoke =
        pattern<uia::IInvokeProvider>(button.get(), UIA_InvokePatternId, uia::kIID_IInvokeProvider);
    ASSERT_TRUE(invoke);
    EXPECT_EQ(invoke->Invoke(), S_OK);
    EXPECT_EQ(saved, 1);
    // A check box toggles: it offers Toggle, not Invoke.
    Ref<IRawElementProviderSimple> check = find(L"Bold");
    EXPECT_FALSE(
        pattern<uia::IInvokeProvider>(check.get(), UIA_InvokePatternId, uia::kIID_IInvokeProvider));
    // A callback that throws reaches UI Automation as a failure, not as an exception.
    save->on_activate = [](ui::Widget&) { throw std::runtime_error("save failed"); };
    // The throwing callback never reaches `++saved`, so the count stays 1 across this call and the
    // refused one below.
    EXPECT_EQ(invoke->Invoke(), E_FAIL);
    save->enabled = false;
    // A frame is needed before the provider sees `enabled` turn false.
    frame();
    EXPECT_EQ(invoke->Invoke(), uia::kElementNotEnabled);
    EXPECT_EQ(saved, 1);
}

TEST_F(UiaTest, ToggleFlipsTheCheckBox) {
    Ref<IRawElementProviderSimple> check = find(L"Bold");
    auto toggle =
        pattern<uia::IToggleProvider>(check.get(), UIA_TogglePatternId, uia::kIID_IToggleProvider);
    ASSERT_TRUE(toggle);
    // The box starts cleared. The first Toggle sets it and the second clears it, and the state
    // read back follows each time.
    for (const bool expected : {true, false}) {
        EXPECT_EQ(toggle->Toggle(), S_OK);
        EXPECT_EQ(bold->selected(), expected);
        uia::ToggleState state = uia::ToggleState_Indeterminate;
        EXPECT_EQ(toggle->get_ToggleState(&state), S_OK);
        EXPECT_EQ(state, expected ? uia::ToggleState_On : uia::ToggleState_Off);
    }
}

TEST_F(UiaTest, RangeValueClampsAndSnapsThroughTheSlider) {
    auto range = pattern<uia::IRangeValueProvider>(
        control(uia::kSlider).get(), UIA_RangeValuePatternId, uia::kIID_IRangeValueProvider);
    ASSERT_TRUE(range);
    double small = 0, maximum = 0;
    EXPECT_EQ(range->get_SmallChange(&small), S_OK);
    EXPECT_EQ(range->get_Maximum(&maximum), S_OK);
    EXPECT_EQ(small, 0.5);
    EXPECT_EQ(maximum, 10);
    struct Case {
        double asked;
        double result;
    };
    // Each case is traced through the slider. 25 clamps to the maximum, 10, and −3 clamps to the
    // minimum, 0. 3.3 snaps to the nearest 0.5 step, 3.5, and 7 already lies on a step.
    for (const Case c : {Case{25, 10}, Case{-3, 0}, Case{3.3, 3.5}, Case{7, 7}}) {
        EXPECT_EQ(range->SetValue(c.asked), S_OK) << c.asked;
        EXPECT_EQ(volume->value(), c.result) << c.asked;
        double seen = -1;
        range->get_Value(&seen);
        EXPECT_EQ(seen, c.result) << c.asked;
    }
    // NaN is refused, and the value from the last case, 7, stays.
    EXPECT_EQ(range->SetValue(std::nan("")), E_INVALIDARG);
    EXPECT_EQ(volume->value(), 7);
}

TEST_F(UiaTest, ValueSetsTheFieldThroughItsEditingAndKeepsPasswordsAndReadOnlyFields) {
    auto fields = controls(uia::kEdit);
    // In order, the three edit controls are the name field, the read-only field and the password
    // field. The list box and the table are not edits.
    ASSERT_EQ(fields.size(), 3u);
    auto value =
        pattern<uia::IValueProvider>(fields[0].get(), UIA_ValuePatternId, uia::kIID_IValueProvider);
    ASSERT_TRUE(value);
    BSTR text = nullptr;
    EXPECT_EQ(value->get_Value(&text), S_OK);
    EXPECT_EQ(take(text), L"h\u00E9llo");
    EXPECT_EQ(value->SetValue(L"\u4F60\u597D \U0001F600"), S_OK);  // 你好 😀
    // The field stores the text as UTF-8, converted from the UTF-16 that UI Automation passed in.
    EXPECT_EQ(name->text, "\xE4\xBD\xA0\xE5\xA5\xBD \xF0\x9F\x98\x80");
    // The edit went through the field: it can be undone.
    EXPECT_FALSE(name->undo_stack.empty());
    // Setting the text it already has is no failure.
    EXPECT_EQ(value->SetValue(L"\u4F60\u597D \U0001F600"), S_OK);

    auto read_only =
        pattern<uia::IValueProvider>(fields[1].get(), UIA_ValuePatternId, uia::kIID_IValueProvider);
    BOOL is_read_only = FALSE;
    EXPECT_EQ(read_only->get_IsReadOnly(&is_read_only), S_OK);
    EXPECT_TRUE(is_read_only);
    EXPECT_EQ(read_only->SetValue(L"changed"), uia::kInvalidOperation);
    EXPECT_EQ(fixed->text, "fixed");

    auto password =
        pattern<uia::IValueProvider>(fields[2].get(), UIA_ValuePatternId, uia::kIID_IValueProvider);
    VARIANT is_password;
    VariantInit(&is_password);
    fields[2]->GetPropertyValue(UIA_IsPasswordPropertyId, &is_password);
    EXPECT_EQ(is_password.vt, VT_BOOL);
    EXPECT_EQ(is_password.boolVal, VARIANT_TRUE);
    text = nullptr;
    // Reading a password is refused and the out-parameter stays null, yet writing one succeeds.
    EXPECT_EQ(password->get_Value(&text), E_ACCESSDENIED);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(password->SetValue(L"n3w"), S_OK);
    EXPECT_EQ(secret->text, "n3w");
}

TEST_F(UiaTest, SelectionPicksOneListRow) {
    Ref<IRawElementProviderSimple> green = find(L"Green");
    Ref<IRawElementProviderSimple> red = find(L"Red");
    ASSERT_TRUE(green && red);
    auto item = pattern<uia::ISelectionItemProvider>(green.get(), UIA_SelectionItemPatternId,
                                                     uia::kIID_ISelectionItemProvider);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->Select(), S_OK);
    // Green is index 1 of Red, Green and Blue.
    EXPECT_EQ(colours->selected, 1);
    BOOL selected = FALSE;
    EXPECT_EQ(item->get_IsSelected(&selected), S_OK);
    EXPECT_TRUE(selected);

    Ref<IRawElementProviderSimple> list;
    item->get_SelectionContainer(list.put());
    auto selection = pattern<uia::ISelectionProvider>(list.get(), UIA_SelectionPatternId,
                                                      uia::kIID_ISelectionProvider);
    ASSERT_TRUE(selection);
    SAFEARRAY* chosen = nullptr;
    ASSERT_EQ(selection->GetSelection(&chosen), S_OK);
    LONG last = -1;
    SafeArrayGetUBound(chosen, 1, &last);
    ASSERT_EQ(last, 0);  // one element
    LONG index = 0;
    Ref<IUnknown> only;
    // SafeArrayGetElement returns its own reference to the element, which `only` releases.
    // SafeArrayDestroy releases the array's reference.
    SafeArrayGetElement(chosen, &index, only.put());
    SafeArrayDestroy(chosen);
    EXPECT_EQ(string_property(simple(only.get()).get(), UIA_NamePropertyId), L"Green");

    // One row at a time: adding a second is refused, the selection stays.
    auto other = pattern<uia::ISelectionItemProvider>(red.get(), UIA_SelectionItemPatternId,
                                                      uia::kIID_ISelectionItemProvider);
    EXPECT_EQ(other->AddToSelection(), uia::kInvalidOperation);
    EXPECT_EQ(colours->selected, 1);
}

TEST_F(UiaTest, GridFindsCellsUnderTheirColumnHeaders) {
    Ref<IRawElementProviderSimple> cell = find(L"b");
    ASSERT_TRUE(cell);
    auto item = pattern<uia::IGridItemProvider>(cell.get(), UIA_GridItemPatternId,
                                                uia::kIID_IGridItemProvider);
    ASSERT_TRUE(item);
    int row = -1, column = -1;
    item->get_Row(&row);
    item->get_Column(&column);
    // The rows are ("a", "1") and ("b", "2"), so "b" sits in row 1, column 0.
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 0);
    Ref<IRawElementProviderSimple> table;
    item->get_ContainingGrid(table.put());
    auto g = pattern<uia::IGridProvider>(table.get(), UIA_GridPatternId, uia::kIID_IGridProvider);
    ASSERT_TRUE(g);
    Ref<IRawElementProviderSimple> two;
    EXPECT_EQ(g->GetItem(1, 1, two.put()), S_OK);
    EXPECT_EQ(string_property(two.get(), UIA_NamePropertyId), L"2");
    Ref<IRawElementProviderSimple> outside;
    // The table has only rows 0 and 1, so row 2 is out of range.
    EXPECT_EQ(g->GetItem(2, 0, outside.put()), E_INVALIDARG);

    auto cell_headers = pattern<uia::ITableItemProvider>(two.get(), UIA_TableItemPatternId,
                                                         uia::kIID_ITableItemProvider);
    SAFEARRAY* headers = nullptr;
    ASSERT_EQ(cell_headers->GetColumnHeaderItems(&headers), S_OK);
    LONG index = 0;
    Ref<IUnknown> header;
    SafeArrayGetElement(headers, &index, header.put());
    SafeArrayDestroy(headers);
    EXPECT_EQ(string_property(simple(header.get()).get(), UIA_NamePropertyId), L"\u503C");  // 值
}

TEST_F(UiaTest, ExpandCollapseFollowsTheTreeRow) {
    // The tree is added after SetUp, so frame() must run before its rows appear in the provider
    // tree.
    auto tree = scene.root()->emplace<ui::TreeView>();
    auto docs = std::make_shared<ui::TreeNode>("Docs");
    docs->node(std::make_shared<ui::TreeNode>("a.txt"));
    tree->root(docs);
    tree->frame.h = 100;
    frame();
    auto rows = pattern<uia::IExpandCollapseProvider>(
        find(L"Docs").get(), UIA_ExpandCollapsePatternId, uia::kIID_IExpandCollapseProvider);
    ASSERT_TRUE(rows);
    struct Step {
        bool expand;
        uia::ExpandCollapseState state;
    };
    // Collapsing twice stays collapsed: the toolkit's toggle is not run a second time.
    for (const Step step : {Step{false, uia::ExpandCollapseState_Collapsed},
                            Step{false, uia::ExpandCollapseState_Collapsed},
                            Step{true, uia::ExpandCollapseState_Expanded}}) {
        // Each step goes through the provider. `expanded` on the node and the state reported back
        // must both match the step.
        EXPECT_EQ(step.expand ? rows->Expand() : rows->Collapse(), S_OK);
        EXPECT_EQ(docs->expanded, step.expand);
        uia::ExpandCollapseState state = uia::ExpandCollapseState_LeafNode;
        EXPECT_EQ(rows->get_ExpandCollapseState(&state), S_OK);
        EXPECT_EQ(state, step.state);
    }
    // A leaf row has no such pattern.
    EXPECT_FALSE(pattern<uia::IExpandCollapseProvider>(
        find(L"a.txt").get(), UIA_ExpandCollapsePatternId, uia::kIID_IExpandCollapseProvider));
}

// ---- Text ranges ------------------------------------------------------------------------------

class UiaTextTest : public UiaTest {
  protected:
    void SetUp() override {
        UiaTest::SetUp();
        // 中文 😀ab\ncd: UTF-16 units 中 0, 文 1, space 2, 😀 3-4, a 5, b 6, \n 7, c 8, d 9.
        name->text =
            "\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80"
            "ab\ncd";
        name->multiline = true;
        frame();
        auto fields = controls(uia::kEdit);
        ASSERT_FALSE(fields.empty());
        // The name field is the first edit control, and SetUp made it multiline so that "\n"
        // separates lines.
        field = std::move(fields[0]);
        text = pattern<uia::ITextProvider>(field.get(), UIA_TextPatternId, uia::kIID_ITextProvider);
        ASSERT_TRUE(text);
    }

    Ref<uia::ITextRangeProvider> document() {
        Ref<uia::ITextRangeProvider> r;
        text->get_DocumentRange(r.put());
        return r;
    }
    static std::wstring text_of(uia::ITextRangeProvider* r) {
        BSTR s = nullptr;
        // A maximum length of −1 means no limit, so the whole range's text comes back.
        r->GetText(-1, &s);
        return take(s);
    }

    Ref<IRawElementProviderSimple> field;
    Ref<uia::ITextProvider> text;
};

TEST_F(UiaTextTest, DocumentRangeIsTheWholeTextInUtf16) {
    Ref<uia::ITextRangeProvider> all = document();
    EXPECT_EQ(text_of(all.get()), L"\u4E2D\u6587 \U0001F600ab\ncd");
    BSTR s = nullptr;
    // Four units would end inside 😀, which takes units 3 and 4. Only units 0 to 2 come back.
    EXPECT_EQ(all->GetText(4, &s), S_OK);
    // The maximum counts UTF-16 units and never splits a pair.
    EXPECT_EQ(take(s), L"\u4E2D\u6587 ");
}

struct UnitCase {
    const char* what;
    uia::TextUnit unit;
    int at;  // a degenerate range after this many characters, expanded to its unit
    const wchar_t* enclosing;
    int move;  // then moved by this many units
    int moved;
    const wchar_t* after;
};

// Characters: 中 0, 文 1, space 2, 😀 3, a 4, b 5, \n 6, c 7, d 8, the end 9.
const UnitCase kUnits[] = {
    {"character before the emoji", uia::TextUnit_Character, 2, L" ", 1, 1, L"\U0001F600"},
    {"emoji is one character", uia::TextUnit_Character, 3, L"\U0001F600", 1, 1, L"a"},
    {"character at the end", uia::TextUnit_Character, 9, L"d", 1, 0, L"d"},
    {"each ideograph is a word", uia::TextUnit_Word, 0, L"\u4E2D", 1, 1, L"\u6587 "},
    {"word keeps its spaces", uia::TextUnit_Word, 2, L"\u6587 ", 2, 2, L"ab\n"},
    {"word backwards", uia::TextUnit_Word, 7, L"cd", -2, -2, L"\U0001F600"},
    {"line", uia::TextUnit_Line, 3, L"\u4E2D\u6587 \U0001F600ab\n", 1, 1, L"cd"},
    {"last line cannot move on", uia::TextUnit_Line, 8, L"cd", 1, 0, L"cd"},
    {"paragraph is a line", uia::TextUnit_Paragraph, 8, L"cd", -1, -1,
     L"\u4E2D\u6587 \U0001F600ab\n"},
    {"document", uia::TextUnit_Document, 4, L"\u4E2D\u6587 \U0001F600ab\ncd", 1, 0,
     L"\u4E2D\u6587 \U0001F600ab\ncd"},
};

TEST_F(UiaTextTest, UnitsExpandAndMove) {
    // Each case starts from the document range. Moving its end onto its start leaves an empty
    // range at offset 0, and that range is then moved `c.at` characters.
    for (const UnitCase& c : kUnits) {
        SCOPED_TRACE(c.what);
        Ref<uia::ITextRangeProvider> r = document();
        // Passing the same range as source and target collapses it to a degenerate range at its
        // start.
        r->MoveEndpointByRange(uia::TextPatternRangeEndpoint_End, r.get(),
                               uia::TextPatternRangeEndpoint_Start);
        int moved = 0;
        ASSERT_EQ(r->Move(uia::TextUnit_Character, c.at, &moved), S_OK);
        ASSERT_EQ(moved, c.at);
        ASSERT_EQ(text_of(r.get()), L"");
        EXPECT_EQ(r->ExpandToEnclosingUnit(c.unit), S_OK);
        EXPECT_EQ(text_of(r.get()), c.enclosing);
        EXPECT_EQ(r->Move(c.unit, c.move, &moved), S_OK);
        EXPECT_EQ(moved, c.moved);
        EXPECT_EQ(text_of(r.get()), c.after);
    }
}

// Characters and bytes line up as follows. 中 and 文 take 3 bytes each and the space 1, so 😀 starts
// at byte 7. 😀 takes 4 bytes and a takes 1, so the selection ends at byte 12.
TEST_F(UiaTextTest, SelectAndGetSelectionConvertBetweenBytesAndUnits) {
    // Select units 3..6 (😀a): bytes 7..12 of the field.
    Ref<uia::ITextRangeProvider> r = document();
    int moved = 0;
    r->MoveEndpointByUnit(uia::TextPatternRangeEndpoint_Start, uia::TextUnit_Character, 3, &moved);
    EXPECT_EQ(moved, 3);
    // The document spans characters 0 to 9. The start moves from 0 to 3 and the end from 9 to 5,
    // so the range covers 😀a.
    r->MoveEndpointByUnit(uia::TextPatternRangeEndpoint_End, uia::TextUnit_Character, -4, &moved);
    EXPECT_EQ(moved, -4);
    EXPECT_EQ(text_of(r.get()), L"\U0001F600a");
    ASSERT_EQ(r->Select(), S_OK);
    EXPECT_EQ(name->selection_start(), 7u);
    EXPECT_EQ(name->selection_end(), 12u);

    // The field's own selection, read back in units: "ab".
    name->select(11, 13);
    frame();
    SAFEARRAY* ranges = nullptr;
    ASSERT_EQ(text->GetSelection(&ranges), S_OK);
    LONG index = 0;
    Ref<IUnknown> first;
    SafeArrayGetElement(ranges, &index, first.put());
    SafeArrayDestroy(ranges);
    Ref<uia::ITextRangeProvider> selection;
    first->QueryInterface(uia::kIID_ITextRangeProvider, reinterpret_cast<void**>(selection.put()));
    ASSERT_TRUE(selection);
    EXPECT_EQ(text_of(selection.get()), L"ab");
    Ref<uia::ITextRangeProvider> all = document();
    Ref<uia::ITextRangeProvider> copy;
    ASSERT_EQ(selection->Clone(copy.put()), S_OK);
    BOOL same = FALSE;
    EXPECT_EQ(selection->Compare(copy.get(), &same), S_OK);
    EXPECT_TRUE(same);
    EXPECT_EQ(selection->Compare(all.get(), &same), S_OK);
    EXPECT_FALSE(same);
    int offset = -1;
    selection->CompareEndpoints(uia::TextPatternRangeEndpoint_Start, all.get(),
                                uia::TextPatternRangeEndpoint_Start, &offset);
    // The offset counts UTF-16 units: a is unit 5 because 😀 takes two, though a is character 4.
    EXPECT_EQ(offset, 5);
}

TEST_F(UiaTextTest, RangeOutlivesShorterText) {
    Ref<uia::ITextRangeProvider> all = document();
    // The range was made over the ten-unit text. After the shorter text reaches the provider, the
    // range covers only what remains and cannot move past it.
    name->text = "\xE4\xB8\xAD";  // 中
    frame();
    EXPECT_EQ(text_of(all.get()), L"\u4E2D");
    int moved = 0;
    EXPECT_EQ(all->Move(uia::TextUnit_Character, 1, &moved), S_OK);
    EXPECT_EQ(moved, 0);
}

// ---- Lifetime and threads ---------------------------------------------------------------------

TEST_F(UiaTest, ProviderOfARemovedNodeIsNotAvailable) {
    Ref<IRawElementProviderSimple> button = find(L"Save");
    ASSERT_TRUE(button);
    auto invoke =
        pattern<uia::IInvokeProvider>(button.get(), UIA_InvokePatternId, uia::kIID_IInvokeProvider);
    // The node leaves the scene, and the provider learns of it at the next frame.
    scene.root()->remove(save);
    save.reset();
    frame();
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(button->GetPropertyValue(UIA_NamePropertyId, &v), uia::kElementNotAvailable);
    // The failing call leaves the VARIANT empty, so the later GetPropertyValue on the root can
    // reuse it without clearing.
    EXPECT_EQ(v.vt, VT_EMPTY);
    Ref<IRawElementProviderFragment> sibling;
    EXPECT_EQ(fragment(button.get())->Navigate(NavigateDirection_NextSibling, sibling.put()),
              uia::kElementNotAvailable);
    EXPECT_EQ(invoke->Invoke(), uia::kElementNotAvailable);
    EXPECT_EQ(saved, 0);
    // The bridge's end makes every provider unavailable, the root's too.
    bridge.reset();
    EXPECT_EQ(root_provider->GetPropertyValue(UIA_NamePropertyId, &v), uia::kElementNotAvailable);
}

TEST_F(UiaTest, CallFromAnotherThreadRunsOnTheUiThread) {
    Ref<IRawElementProviderSimple> button = find(L"Save");
    auto invoke =
        pattern<uia::IInvokeProvider>(button.get(), UIA_InvokePatternId, uia::kIID_IInvokeProvider);
    ASSERT_TRUE(invoke);
    HRESULT result = E_FAIL;
    std::wstring seen;
    // The worker calls the providers directly, while the UI thread keeps pumping messages so that
    // the calls can run there.
    on_other_thread([&] {
        result = invoke->Invoke();
        seen = string_property(button.get(), UIA_NamePropertyId);
    });
    EXPECT_EQ(result, S_OK);
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(saved_on, GetCurrentThreadId());
    EXPECT_EQ(seen, L"Save");
    // The carrying message is registered by name, so any process can send it: a parameter
    // that is no call of ours is ignored.
    const UINT carrier = RegisterWindowMessageW(L"veltrin.ui.uia.call");
    // SendMessageW from the window's own thread calls the window procedure directly. None of these
    // parameters may run the button.
    for (const LPARAM bogus : {LPARAM{0}, LPARAM{0x1234}, reinterpret_cast<LPARAM>(&seen)})
        SendMessageW(window, carrier, 0, bogus);
    EXPECT_EQ(saved, 1);
}

TEST_F(UiaTest, BridgeRestoresTheWindowProcedure) {
    // Ending the bridge puts back the procedure that make_window registered, and the window then
    // yields no root provider.
    bridge.reset();
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_WNDPROC),
              reinterpret_cast<LONG_PTR>(&plain_procedure));
    EXPECT_EQ(ui::detail::uia_root_provider(window), nullptr);
    // A second bridge on the same window serves again.
    bridge = std::make_unique<ui::UiaBridge>(access, window, "again");
    Ref<IRawElementProviderSimple> again(
        static_cast<IRawElementProviderSimple*>(ui::detail::uia_root_provider(window)));
    ASSERT_TRUE(again);
    EXPECT_EQ(string_property(again.get(), UIA_NamePropertyId), L"Accessible window");
}

TEST_F(UiaTest, WindowDestroyedBeforeTheBridgeEndsItsProviders) {
    Ref<IRawElementProviderSimple> button = find(L"Save");
    // The window goes first here, the reverse of TearDown's order. Ending the bridge and a frame
    // after that must still succeed.
    ASSERT_TRUE(DestroyWindow(window));
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(button->GetPropertyValue(UIA_NamePropertyId, &v), uia::kElementNotAvailable);
    EXPECT_EQ(root_provider->GetPropertyValue(UIA_NamePropertyId, &v), uia::kElementNotAvailable);
    bridge.reset();
    // `bridge` is null by now, so this frame skips process().
    frame();
}

// ---- Events ----------------------------------------------------------------------------------
// Wine's UiaClientsAreListening answers FALSE, so the bridge is pointed at functions that say
// a client listens and record what is raised.

struct Raised {
    char kind;              // 'e' automation event, 'p' property change, 's' structure change
    int number;             // event, property or structure change type
    std::wstring provider;  // the provider's name
    std::wstring value;     // the property's new value
    bool operator==(const Raised&) const = default;
};

void PrintTo(const Raised& r, std::ostream* os) {
    *os << r.kind << ' ' << r.number << " '" << std::string(r.provider.begin(), r.provider.end())
        << "' '" << std::string(r.value.begin(), r.value.end()) << '\'';
}

// The recording lambdas capture nothing, so they reach the list through this function. The list
// lives across tests, and the test clears it before use.
std::vector<Raised>& raised() {
    static std::vector<Raised> list;
    return list;
}

std::wstring text_of(const VARIANT& v) {
    switch (v.vt) {
        case VT_BSTR:
            return std::wstring(v.bstrVal, SysStringLen(v.bstrVal));
        case VT_I4:
            return std::to_wstring(v.lVal);
        case VT_BOOL:
            // A toggle state arrives as VT_I4, so "On" is expected as "1", not through this
            // branch.
            return v.boolVal ? L"true" : L"false";
        case VT_R8:
            return std::to_wstring(v.dblVal);
        default:
            return L"?";
    }
}

TEST_F(UiaTest, ProcessRaisesWhatChangedForListeningClients) {
    Client client;
    ASSERT_TRUE(client.load());
    // A client reaching the window is what enables the bridge, as in the first test.
    on_other_thread([&] {
        HUIANODE node = nullptr;
        if (SUCCEEDED(client.node_from_handle(window, &node)) && node) client.release(node);
    });
    ASSERT_TRUE(bridge->enabled());
    ui::uia_win32::Bridge* b = ui::uia_win32::bridge_of(window);
    ASSERT_TRUE(b);
    // `recording` is a local copy of the bridge's table with four functions replaced. The original
    // is restored before the test returns, so the bridge never keeps pointing at the destroyed
    // copy.
    const ui::uia_win32::Api* original = b->api;
    ui::uia_win32::Api recording = *original;
    recording.clients_are_listening = []() -> BOOL { return TRUE; };
    recording.raise_automation_event = [](IRawElementProviderSimple* p, EVENTID id) -> HRESULT {
        raised().push_back({'e', id, string_property(p, UIA_NamePropertyId), L""});
        return S_OK;
    };
    recording.raise_property_changed = [](IRawElementProviderSimple* p, PROPERTYID id, VARIANT,
                                          VARIANT value) -> HRESULT {
        raised().push_back({'p', id, string_property(p, UIA_NamePropertyId), text_of(value)});
        return S_OK;
    };
    recording.raise_structure_changed = [](IRawElementProviderSimple* p,
                                           uia::StructureChangeType type, int* ids,
                                           int count) -> HRESULT {
        raised().push_back({'s', type, string_property(p, UIA_NamePropertyId),
                            count == 3 && ids[0] == uia::kAppendRuntimeId ? L"runtime id" : L"?"});
        return S_OK;
    };
    // The list outlives each test, so earlier entries are cleared before recording starts.
    raised().clear();
    b->api = &recording;

    Ref<IRawElementProviderSimple> button = find(L"Save");
    auto invoke =
        pattern<uia::IInvokeProvider>(button.get(), UIA_InvokePatternId, uia::kIID_IInvokeProvider);
    // All the changes happen before the single frame(). The Invoked event is expected under the
    // name "Store", which is set only afterwards, so events are raised during frame().
    EXPECT_EQ(invoke->Invoke(), S_OK);
    bold->selected(true);
    save->text = "Store";
    name->select(0, 1);
    name->replace_selection("H");
    scene.root()->remove(volume);
    scene.root()->emplace<ui::Button>("New");
    EXPECT_EQ(fragment(controls(uia::kEdit).front().get())->SetFocus(), S_OK);
    frame();
    // frame() ran with the recording table, so everything the bridge raised is in the list.
    b->api = original;

    const std::vector<Raised> expected{
        {'e', uia::kInvoked, L"Store", L""},
        {'p', UIA_NamePropertyId, L"Store", L"Store"},
        {'p', UIA_ToggleToggleStatePropertyId, L"Bold", L"1"},
        {'e', uia::kTextChanged, L"", L""},
        {'p', UIA_ValueValuePropertyId, L"", L"H\u00E9llo"},
        {'s', uia::ChildRemoved, L"", L"runtime id"},
        {'s', uia::ChildAdded, L"New", L"runtime id"},
        {'e', uia::kFocusChanged, L"", L""},
    };
    // Each expected event must appear somewhere in the list. Neither order nor extra events are
    // checked.
    for (const Raised& r : expected)
        EXPECT_NE(std::find(raised().begin(), raised().end(), r), raised().end())
            << ::testing::PrintToString(r) << " in " << ::testing::PrintToString(raised());
    // The removed slider's provider is dropped; the tree is still served.
    EXPECT_TRUE(controls(uia::kSlider).empty());
    EXPECT_EQ(string_property(button.get(), UIA_NamePropertyId), L"Store");
    // After process(), the accessibility queue holds no events.
    EXPECT_TRUE(access.events().empty());
}

TEST_F(UiaTest, BoundsPointAndFocusUseScreenCoordinates) {
    Ref<IRawElementProviderSimple> button = find(L"Save");
    UiaRect r{};
    ASSERT_EQ(fragment(button.get())->get_BoundingRectangle(&r), S_OK);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    // Screen coordinates are the window's client origin plus the widget's bounds within the scene.
    EXPECT_EQ(r.left, origin.x + save->bounds.x);
    EXPECT_EQ(r.top, origin.y + save->bounds.y);
    EXPECT_EQ(r.width, save->bounds.w);
    Ref<IRawElementProviderFragmentRoot> root;
    root_provider->QueryInterface(__uuidof(IRawElementProviderFragmentRoot),
                                  reinterpret_cast<void**>(root.put()));
    ASSERT_TRUE(root);
    Ref<IRawElementProviderFragment> hit;
    // The hit test at the centre of Save's screen rectangle must find Save again.
    ASSERT_EQ(root->ElementProviderFromPoint(r.left + r.width / 2, r.top + r.height / 2, hit.put()),
              S_OK);
    EXPECT_EQ(string_property(simple(hit.get()).get(), UIA_NamePropertyId), L"Save");
    // Only the root is a fragment root.
    Ref<IRawElementProviderFragmentRoot> not_root;
    EXPECT_EQ(button->QueryInterface(__uuidof(IRawElementProviderFragmentRoot),
                                     reinterpret_cast<void**>(not_root.put())),
              E_NOINTERFACE);

    auto fields = controls(uia::kEdit);
    ASSERT_EQ(fragment(fields[0].get())->SetFocus(), S_OK);
    Ref<IRawElementProviderFragment> focus;
    ASSERT_EQ(root->GetFocus(focus.put()), S_OK);
    ASSERT_TRUE(focus);
    // The edit has no name, so its value identifies it as the focused field.
    EXPECT_EQ(string_property(simple(focus.get()).get(), UIA_ValueValuePropertyId), L"h\u00E9llo");
}

}  // namespace
