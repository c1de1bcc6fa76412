// The Win32 window under Wine, driven by posted messages (the input a user's keys and mouse
// would produce): a click activates a button, a surrogate pair typed as two WM_CHAR messages
// reaches a text field as one code point, Ctrl+V pastes, the input method follows the focused
// field, system keys reach Input and still close the window with Alt+F4, and the clipboard's
// busy and unterminated cases; the input method's composition shown in a focused field, its
// commit as one edit and its cancellations, the candidate window at the caret, and wake()
// ending a wait from another thread.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// <windows.h> first: the IMM header depends on it.
#include <imm.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "test_support.hpp"
#include "veltrin/ui.hpp"
#include "veltrin/ui/renderer.hpp"
#include "veltrin/ui/window.hpp"

namespace ui = veltrin::ui;
using veltrin::ui::test_support::expect_throw_message;

namespace {

HWND handle(const ui::Window& w) {
    return static_cast<HWND>(w.native_handle());
}

// The thread's keyboard state as GetKeyState reports it, for messages that were posted (the
// state only follows real keystrokes).
void hold_keys(std::initializer_list<int> keys) {
    BYTE state[256] = {};
    for (const int k : keys)
        state[k] = 0x80;
    SetKeyboardState(state);
}

class WindowTest : public ::testing::Test {
  protected:
    void TearDown() override { hold_keys({}); }

    void post(UINT message, WPARAM w = 0, LPARAM l = 0) {
        ASSERT_TRUE(PostMessageW(handle(window), message, w, l));
    }

    // One frame: the window's messages into Input, the scene on a canvas without a renderer.
    void frame() {
        window.poll();
        canvas.begin(static_cast<float>(window.width()), static_cast<float>(window.height()),
                     scene.theme);
        scene.frame(canvas, window.input(), time += 1);
        window.text_input(scene.wants_text_input());
    }

    ui::Window window{{"veltrin test", 400, 300, true}};
    ui::Scene scene;
    ui::Canvas canvas;
    double time = 0;
};

TEST(WindowWin32, SizeTitleAndClass) {
    for (const auto& [w, h] : {std::pair{63, 100}, std::pair{100, 16385}}) {
        expect_throw_message<std::invalid_argument>(
            [&] {
                ui::Window({"x", w, h, false});
            },
            "Window size");
    }
    expect_throw_message<std::invalid_argument>(
        [&] {
            ui::Window({"bad \xFF title", 100, 100, false});
        },
        "Invalid UTF-8");
    // Two windows in turn: the class registered by the first serves the second.
    for (int i = 0; i < 2; ++i) {
        ui::Window window({"\xE7\xAA\x97\xE5\x8F\xA3", 64, 64, false});  // 窗口
        EXPECT_EQ(window.width(), 64);
        EXPECT_EQ(window.height(), 64);
        wchar_t name[64] = {};
        GetClassNameW(handle(window), name, 64);
        EXPECT_STREQ(name, L"VeltrinUI.Cpp.0.1");
        wchar_t title[16] = {};
        GetWindowTextW(handle(window), title, 16);
        EXPECT_STREQ(title, L"\u7A97\u53E3");
        EXPECT_TRUE(window.poll());
    }
}

TEST(WindowWin32, ContextIsCurrentAndRenders) {
    ui::Window window({"gl", 128, 96, false});
    ui::Renderer renderer;
    EXPECT_FALSE(renderer.device().empty());
    ui::Canvas canvas;
    const ui::Theme theme = ui::Theme::liquid();
    renderer.background(128, 96, 0, theme, false);
    renderer.begin(canvas, 128, 96, 128, 96, theme);
    canvas.fill({16, 16, 64, 32}, 0xFF2050E0u, 8);
    renderer.render(canvas, 128, 96, {0, 0}, 0, 0x0405 /* GL_BACK */);
    const ui::Pixels pixels = renderer.read_pixels(128, 96);
    const std::size_t centre = (static_cast<std::size_t>(32) * 128 + 48) * 4;
    EXPECT_LT(pixels.rgba[centre], 0x40);
    EXPECT_GT(pixels.rgba[centre + 2], 0xC0);
    EXPECT_NO_THROW(window.swap());
}

TEST_F(WindowTest, ClickActivatesAButton) {
    auto button = std::make_shared<ui::Button>("OK");
    int activations = 0;
    button->on_activate = [&](ui::Widget&) { ++activations; };
    scene.root()->add(button);
    frame();
    const ui::Rect b = button->bounds;
    const LPARAM at = MAKELPARAM(static_cast<int>(b.x + b.w / 2), static_cast<int>(b.y + b.h / 2));
    post(WM_MOUSEMOVE, 0, at);
    post(WM_LBUTTONDOWN, MK_LBUTTON, at);
    frame();
    EXPECT_TRUE(window.input().pointer_down);
    EXPECT_EQ(GetCapture(), handle(window)) << "the pointer is captured while the button is held";
    post(WM_LBUTTONUP, 0, at);
    frame();
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(GetCapture(), nullptr);
    // A click that ends outside the button does not activate it.
    post(WM_LBUTTONDOWN, MK_LBUTTON, at);
    frame();
    post(WM_LBUTTONUP, 0, MAKELPARAM(390, 290));
    frame();
    EXPECT_EQ(activations, 1);
}

TEST_F(WindowTest, SurrogatePairReachesTheFieldAsOneCodePoint) {
    auto field = std::make_shared<ui::TextField>();
    scene.root()->add(field);
    scene.focus(field);
    frame();
    ASSERT_TRUE(window.input().text.empty());
    post(WM_CHAR, 0xD83D);  // U+1F600 as two UTF-16 units
    post(WM_CHAR, 0xDE00);
    post(WM_CHAR, 'a');
    frame();
    EXPECT_EQ(window.input().text,
              "\xF0\x9F\x98\x80"
              "a");
    EXPECT_EQ(field->text,
              "\xF0\x9F\x98\x80"
              "a");
    // A high surrogate followed by an ordinary character yields only the character.
    post(WM_CHAR, 0xD83D);
    post(WM_CHAR, 'b');
    frame();
    EXPECT_EQ(field->text,
              "\xF0\x9F\x98\x80"
              "ab");
}

TEST_F(WindowTest, CtrlVPastesAndAltGrCharactersAreKept) {
    auto field = std::make_shared<ui::TextField>();
    scene.root()->add(field);
    scene.focus(field);
    frame();
    window.clipboard_text("\xE7\xB2\x98\xE8\xB4\xB4");  // 粘贴
    hold_keys({VK_CONTROL, VK_LCONTROL});
    post(WM_KEYDOWN, 'V');
    frame();
    EXPECT_EQ(window.input().paste, "\xE7\xB2\x98\xE8\xB4\xB4");
    EXPECT_EQ(field->text, "\xE7\xB2\x98\xE8\xB4\xB4");
    // Ctrl alone makes a character a shortcut; Ctrl+Alt is AltGr and types it.
    post(WM_CHAR, 'x');
    frame();
    EXPECT_EQ(window.input().text, "");
    hold_keys({VK_CONTROL, VK_MENU});
    post(WM_CHAR, '@');
    frame();
    EXPECT_EQ(window.input().text, "@");
}

TEST_F(WindowTest, InputMethodFollowsTheFocusedField) {
    auto field = std::make_shared<ui::TextField>();
    auto button = std::make_shared<ui::Button>("OK");
    scene.root()->add(field);
    scene.root()->add(button);
    const auto input_method = [&] {
        HIMC context = ImmGetContext(handle(window));
        if (context) ImmReleaseContext(handle(window), context);
        return context != nullptr;
    };
    frame();
    EXPECT_FALSE(input_method()) << "off at construction";
    scene.focus(field);
    frame();
    EXPECT_TRUE(input_method());
    post(WM_CHAR, 'q');
    frame();
    EXPECT_EQ(field->text, "q");
    scene.focus(button);
    frame();
    EXPECT_FALSE(input_method());
    post(WM_CHAR, 'r');
    frame();
    EXPECT_EQ(window.input().text, "") << "characters are ignored while text input is off";
}

TEST_F(WindowTest, SystemKeysReachInputAndAltF4StillCloses) {
    constexpr LPARAM kAltContext = 1 << 29;
    hold_keys({VK_MENU});
    post(WM_SYSKEYDOWN, 'X', kAltContext);
    EXPECT_TRUE(window.poll());
    EXPECT_EQ(window.input().key, 'X');
    EXPECT_TRUE(window.input().alt);
    post(WM_SYSKEYUP, 'X', kAltContext);
    post(WM_SYSKEYDOWN, VK_F4, kAltContext);
    // The default procedure turns Alt+F4 into a close request, which the next poll reports.
    window.poll();
    EXPECT_FALSE(window.poll());
    EXPECT_TRUE(IsWindow(handle(window))) << "a close request does not destroy the window";
}

TEST_F(WindowTest, MaximumTrackingSizeIsTheRenderersLimit) {
    MINMAXINFO info{};
    SendMessageW(handle(window), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMaxTrackSize.x, 16384);
    EXPECT_EQ(info.ptMaxTrackSize.y, 16384);
}

TEST_F(WindowTest, ClipboardBusyUnterminatedAndCut) {
    auto field = std::make_shared<ui::TextField>();
    field->text = "keep";
    scene.root()->add(field);
    scene.focus(field);
    scene.on_copy = [&](const std::string& s) { window.clipboard_text(s); };
    frame();

    // Another thread holds the clipboard for longer than the retries last: the write fails
    // and says so, and a cut then deletes nothing.
    std::atomic<int> phase{0};
    std::thread holder([&] {
        HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr,
                                     nullptr, nullptr);
        OpenClipboard(owner);
        phase = 1;
        while (phase != 2)
            Sleep(1);
        CloseClipboard();
        DestroyWindow(owner);
        phase = 3;
    });
    while (phase != 1)
        Sleep(1);
    try {
        window.clipboard_text("lost");
        ADD_FAILURE() << "a busy clipboard must fail the write";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Clipboard write (Win32=", 0), 0u) << e.what();
    }
    hold_keys({VK_CONTROL});
    post(WM_KEYDOWN, 'A');
    frame();
    post(WM_KEYDOWN, 'X');
    EXPECT_THROW(frame(), std::runtime_error);
    EXPECT_EQ(field->text, "keep") << "the cut text stays when the clipboard refused it";
    phase = 2;
    holder.join();

    // A clipboard held only briefly is waited for.
    phase = 0;
    std::thread brief([&] {
        HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr,
                                     nullptr, nullptr);
        OpenClipboard(owner);
        phase = 1;
        Sleep(15);
        CloseClipboard();
        DestroyWindow(owner);
    });
    while (phase != 1)
        Sleep(1);
    EXPECT_NO_THROW(window.clipboard_text("brief"));
    brief.join();

    // Unterminated foreign text: only the block's own units are read, nothing behind them.
    // (Wine terminates the block itself, at the cost of its last unit; Windows hands it on
    // as it is.)
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4 * sizeof(wchar_t));
    std::memcpy(GlobalLock(block), L"ABCD", 4 * sizeof(wchar_t));
    GlobalUnlock(block);
    ASSERT_TRUE(SetClipboardData(CF_UNICODETEXT, block));
    CloseClipboard();
    field->text.clear();
    post(WM_KEYDOWN, 'V');
    frame();
    const std::string paste = window.input().paste;
    EXPECT_TRUE(paste == "ABCD" || paste == "ABC") << paste;
}

// The input method's context of the window (text input must be on); released at scope end.
class ImeContext {
  public:
    explicit ImeContext(HWND w) : window_(w), context_(ImmGetContext(w)) {}
    ~ImeContext() {
        if (context_) ImmReleaseContext(window_, context_);
    }
    ImeContext(const ImeContext&) = delete;
    ImeContext& operator=(const ImeContext&) = delete;
    HIMC get() const { return context_; }
    // The context's composition string (GCS_COMPSTR or GCS_RESULTSTR).
    std::wstring string(DWORD which) const {
        const LONG bytes = ImmGetCompositionStringW(context_, which, nullptr, 0);
        if (bytes <= 0) return {};
        std::wstring text(static_cast<std::size_t>(bytes) / sizeof(wchar_t), L'\0');
        ImmGetCompositionStringW(context_, which, text.data(), static_cast<DWORD>(bytes));
        return text;
    }
    // Puts a composition string in the context, as an input method would while the user types.
    bool compose(std::wstring text) const {
        return ImmSetCompositionStringW(context_, SCS_SETSTR, text.data(),
                                        static_cast<DWORD>(text.size() * sizeof(wchar_t)), nullptr,
                                        0) != FALSE;
    }

  private:
    HWND window_;
    HIMC context_;
};

// Runs a function inside the next poll, where a user's keystroke would make the input method
// act: a message-only window receives a posted message in queue order and calls it. Wine's
// input method sends its messages at once, from within the call.
class InsidePoll {
  public:
    InsidePoll() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = procedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VeltrinTestInsidePoll";
        RegisterClassW(&wc);  // an existing class (a second fixture) serves as well
        window_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  wc.hInstance, nullptr);
    }
    ~InsidePoll() {
        DestroyWindow(window_);
        pending().clear();
    }
    InsidePoll(const InsidePoll&) = delete;
    InsidePoll& operator=(const InsidePoll&) = delete;

    void post(std::function<void()> f) {
        pending().push_back(std::move(f));
        ASSERT_TRUE(PostMessageW(window_, WM_APP, 0, 0));
    }

  private:
    // One call per posted message, in the order posted.
    static std::deque<std::function<void()>>& pending() {
        static std::deque<std::function<void()>> calls;
        return calls;
    }
    static LRESULT CALLBACK procedure(HWND w, UINT message, WPARAM wp, LPARAM lp) {
        if (message != WM_APP) return DefWindowProcW(w, message, wp, lp);
        if (pending().empty()) return 0;
        const std::function<void()> f = std::move(pending().front());
        pending().pop_front();
        f();
        return 0;
    }
    HWND window_ = nullptr;
};

class ImeTest : public WindowTest {
  protected:
    void SetUp() override {
        scene.root()->add(field);
        scene.focus(field);
        frame();
        ASSERT_TRUE(window.input().composition.empty());
    }

    // The user composes `text`: the input method's context is filled inside the next poll.
    // Wine's input method reports it at once with WM_IME_COMPOSITION (GCS_COMPSTR), and the
    // window reads the string back from the context.
    void compose(const ImeContext& ime, const std::wstring& text) {
        inside_poll.post([&ime, text] {
            EXPECT_TRUE(ime.compose(text)) << "ImmSetCompositionStringW(SCS_SETSTR)";
        });
    }

    std::shared_ptr<ui::TextField> field = std::make_shared<ui::TextField>();
    InsidePoll inside_poll;
};

// "日本" (U+65E5 U+672C) in UTF-8.
constexpr const char* kNihon = "\xE6\x97\xA5\xE6\x9C\xAC";

TEST_F(ImeTest, CompositionShowsInTheFieldAndTheCommitIsOneEdit) {
    ImeContext ime(handle(window));
    ASSERT_NE(ime.get(), nullptr);
    compose(ime, L"\u65E5\u672C");
    frame();
    EXPECT_EQ(window.input().composition, kNihon);
    EXPECT_EQ(window.input().composition_caret, 6u) << "Wine puts the caret at the end";
    ASSERT_NE(field->composition(), nullptr) << "the focused field shows it";
    EXPECT_EQ(field->composition()->composition, kNihon);
    EXPECT_EQ(field->text, "") << "a composition does not change the value";

    // The input method completes (as on the user's Enter): Wine's sends the result string
    // with GCS_RESULTSTR and ends the composition; nothing arrives a second time as
    // WM_IME_CHAR or WM_CHAR.
    inside_poll.post(
        [&] { EXPECT_TRUE(ImmNotifyIME(ime.get(), NI_COMPOSITIONSTR, CPS_COMPLETE, 0)); });
    // A WM_IME_CHAR as an input method that does not wait for the answer may send it.
    post(WM_IME_CHAR, 0x65E5, 1);
    frame();
    EXPECT_EQ(ime.string(GCS_RESULTSTR), L"\u65E5\u672C");
    EXPECT_EQ(window.input().text, kNihon);
    EXPECT_TRUE(window.input().composition_ended);
    EXPECT_TRUE(window.input().composition.empty());
    EXPECT_EQ(field->text, kNihon);
    EXPECT_EQ(field->composition(), nullptr);
    field->undo();
    EXPECT_EQ(field->text, "") << "one undo takes the whole commit back";

    // A composition and two results queued for one frame (the context still holds the
    // result): the second result waits for the next frame, so each commit is an edit of
    // its own.
    compose(ime, L"\u65E5\u672C");
    inside_poll.post(
        [&] { EXPECT_TRUE(ImmNotifyIME(ime.get(), NI_COMPOSITIONSTR, CPS_COMPLETE, 0)); });
    post(WM_IME_COMPOSITION, 0x65E5, GCS_RESULTSTR);
    frame();
    EXPECT_EQ(window.input().text, kNihon);
    frame();
    EXPECT_EQ(window.input().text, kNihon);
    EXPECT_EQ(field->text, std::string(kNihon) + kNihon);
}

TEST_F(ImeTest, CancelledCompositionsCommitNothing) {
    ImeContext ime(handle(window));
    ASSERT_NE(ime.get(), nullptr);
    // Each way a composition ends without a result: the toolkit's copy goes, composition_ended
    // is reported once, the value stays, and where the window cancels, the context is emptied.
    struct Case {
        const char* name;
        std::function<void()> end;
        bool context_cancelled;
    };
    const Case cases[] = {
        {"WM_IME_ENDCOMPOSITION", [&] { post(WM_IME_ENDCOMPOSITION); }, false},
        {"WM_IME_COMPOSITION without flags", [&] { post(WM_IME_COMPOSITION); }, false},
        {"Escape", [&] { post(WM_KEYDOWN, VK_ESCAPE); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        compose(ime, L"\u65E5");
        frame();
        ASSERT_EQ(window.input().composition, "\xE6\x97\xA5");
        c.end();
        frame();
        EXPECT_TRUE(window.input().composition.empty());
        EXPECT_TRUE(window.input().composition_ended);
        EXPECT_EQ(window.input().text, "");
        EXPECT_FALSE(window.input().escape) << "Escape belongs to the composition";
        EXPECT_EQ(field->text, "");
        if (c.context_cancelled) {
            EXPECT_EQ(ime.string(GCS_COMPSTR), L"");
        }
        frame();
        EXPECT_FALSE(window.input().composition_ended) << "reported once";
    }

    // The window's own cancel, between frames: the composition is gone from the next frame
    // and from the context.
    compose(ime, L"\u65E5");
    frame();
    ASSERT_FALSE(window.input().composition.empty());
    window.cancel_composition();
    EXPECT_EQ(ime.string(GCS_COMPSTR), L"");
    frame();
    EXPECT_TRUE(window.input().composition.empty());
    EXPECT_EQ(field->composition(), nullptr);
    EXPECT_EQ(field->text, "");

    // Text input switched off while composing: cancelled in the context before the context
    // leaves the window, nothing committed.
    compose(ime, L"\u672C");
    frame();
    ASSERT_FALSE(window.input().composition.empty());
    window.text_input(false);
    EXPECT_EQ(ime.string(GCS_COMPSTR), L"");
    EXPECT_EQ(field->text, "");
}

TEST_F(ImeTest, CandidateWindowFollowsTheCaret) {
    window.text_input_rect({10.2f, 20.6f, 1.5f, 16});
    ImeContext ime(handle(window));
    ASSERT_NE(ime.get(), nullptr);
    COMPOSITIONFORM composition{};
    ASSERT_TRUE(ImmGetCompositionWindow(ime.get(), &composition));
    EXPECT_EQ(composition.dwStyle, static_cast<DWORD>(CFS_FORCE_POSITION));
    EXPECT_EQ(composition.ptCurrentPos.x, 10);
    EXPECT_EQ(composition.ptCurrentPos.y, 20);
    CANDIDATEFORM candidate{};
    ASSERT_TRUE(ImmGetCandidateWindow(ime.get(), 0, &candidate));
    EXPECT_EQ(candidate.dwStyle, static_cast<DWORD>(CFS_EXCLUDE));
    // Rounded outwards, so the candidate window never covers the caret.
    EXPECT_EQ(candidate.rcArea.left, 10);
    EXPECT_EQ(candidate.rcArea.top, 20);
    EXPECT_EQ(candidate.rcArea.right, 12);
    EXPECT_EQ(candidate.rcArea.bottom, 37);
}

TEST_F(WindowTest, WakeEndsAWaitFromAnotherThread) {
    window.poll();
    EXPECT_FALSE(window.wait(0)) << "nothing queued";
    std::thread helper([&] {
        Sleep(50);
        window.wake();
        window.wake();  // calls before the next poll count as one
    });
    EXPECT_TRUE(window.wait(10)) << "the wake ends the wait, not its 10 s limit";
    helper.join();
    EXPECT_TRUE(window.poll());
    EXPECT_EQ(window.input().text, "");
    EXPECT_EQ(window.input().key, 0) << "a wake is no input";
    EXPECT_FALSE(window.wait(0)) << "the two wakes were one message";
    // After a poll, a wake reaches the window again.
    window.wake();
    EXPECT_TRUE(window.wait(10));
    window.poll();
}

}  // namespace
