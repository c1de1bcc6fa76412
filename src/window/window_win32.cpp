// Window on Win32 with a WGL context (Windows).
//
// Implemented features:
//   - the class "VeltrinUI.Cpp.0.1", registered once per process (an existing class counts)
//   - DPI awareness per monitor (version 2) and the window's DPI, both looked up at run time:
//     missing entry points and refusals (awareness already set, or not supported as under
//     Wine) leave the scale at 1 without an error
//   - a legacy WGL context, then wglCreateContextAttribsARB for 3.3 (compatibility profile);
//     when the 3.3 context cannot be made current the legacy one is made current again;
//     wglSwapIntervalEXT(1). opengl32.dll comes from the system directory at run time.
//   - the message procedure feeds the shared translation (input_translation.hpp): pointer in
//     logical pixels, left and right buttons with mouse capture, wheel, focus and capture loss,
//     keys including WM_SYSKEYDOWN / WM_SYSKEYUP (which still reach DefWindowProc, so Alt+F4
//     and the window menu work), characters with surrogate pairing, AltGr characters
//   - messages a full frame cannot take wait in the queue for the next poll
//   - the input method associated with the window only while text input is on; its own
//     composition window hidden (the field draws the composition); its composition and
//     result strings go to the translator, a second result in one frame waits for the next;
//     the candidate window follows the caret rectangle
//   - wake() from any thread: one posted message until the next poll, which ends a wait
//   - the clipboard: a busy clipboard is retried briefly; a write that still fails throws;
//     reading is bounded by the memory block's size
//   - maximum tracking size 16384, the renderer's limit; a minimised window reports 0 x 0
//
//   [platform]     win_error, the WGL entry points, class registration, the clipboard
//   [impl]         Window::Impl, construction and destruction
//   [procedure]    the message procedure
//   [operations]   the public operations
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// <windows.h> first: the IMM header depends on it.
#include <imm.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "input_translation.hpp"
#include "veltrin/ui/text_field.hpp"
#include "veltrin/ui/window.hpp"

namespace veltrin::ui {

using window_detail::InputTranslator;
using window_detail::Message;
using window_detail::PixelRect;
using window_detail::Reaction;

// ---------------------------------------------------------------------------------------
// [platform]

namespace {

constexpr wchar_t kClassName[] = L"VeltrinUI.Cpp.0.1";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;  // 0x00CF0000
constexpr UINT kWakeMessage = WM_APP + 1;
constexpr float kBaseDpi = 96;
// Another program may hold the clipboard for a moment; it is asked again this often.
constexpr int kClipboardAttempts = 10;
constexpr DWORD kClipboardRetryMilliseconds = 5;
// wglCreateContextAttribsARB attributes.
constexpr int kContextMajorVersion = 0x2091;
constexpr int kContextMinorVersion = 0x2092;
constexpr int kContextProfileMask = 0x9126;
constexpr int kCompatibilityProfile = 2;

[[noreturn]] void win_error(const char* what) {
    throw std::runtime_error(std::string(what) + " (Win32=" + std::to_string(GetLastError()) + ")");
}

// Through void (*)(), the generic function pointer type, to the entry point's real type.
template <typename F>
F entry_point(FARPROC p) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(p));
}

struct Wgl {
    HMODULE library = nullptr;
    HGLRC(WINAPI* create_context)(HDC) = nullptr;
    BOOL(WINAPI* make_current)(HDC, HGLRC) = nullptr;
    BOOL(WINAPI* delete_context)(HGLRC) = nullptr;
    HDC(WINAPI* current_dc)() = nullptr;
    HGLRC(WINAPI* current_context)() = nullptr;
    PROC(WINAPI* get_proc_address)(LPCSTR) = nullptr;

    // wglGetProcAddress reports an unknown name as 0, 1, 2, 3 or -1.
    FARPROC extension(const char* name) const {
        const PROC p = get_proc_address(name);
        const auto v = reinterpret_cast<INT_PTR>(p);
        return v == 0 || v == 1 || v == 2 || v == 3 || v == -1 ? nullptr : p;
    }
};

// opengl32.dll from the system directory, kept for the life of the process once a window
// needed it. Throws "Create WGL context" when it or one of its functions is missing.
const Wgl& wgl() {
    static std::mutex mutex;
    static Wgl w;
    const std::lock_guard<std::mutex> lock(mutex);
    if (w.library) return w;
    HMODULE library = LoadLibraryExW(L"opengl32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!library) win_error("Create WGL context");
    Wgl loaded;
    loaded.library = library;
    loaded.create_context =
        entry_point<decltype(Wgl::create_context)>(GetProcAddress(library, "wglCreateContext"));
    loaded.make_current =
        entry_point<decltype(Wgl::make_current)>(GetProcAddress(library, "wglMakeCurrent"));
    loaded.delete_context =
        entry_point<decltype(Wgl::delete_context)>(GetProcAddress(library, "wglDeleteContext"));
    loaded.current_dc =
        entry_point<decltype(Wgl::current_dc)>(GetProcAddress(library, "wglGetCurrentDC"));
    loaded.current_context = entry_point<decltype(Wgl::current_context)>(
        GetProcAddress(library, "wglGetCurrentContext"));
    loaded.get_proc_address =
        entry_point<decltype(Wgl::get_proc_address)>(GetProcAddress(library, "wglGetProcAddress"));
    if (!loaded.create_context || !loaded.make_current || !loaded.delete_context ||
        !loaded.current_dc || !loaded.current_context || !loaded.get_proc_address) {
        FreeLibrary(library);
        SetLastError(ERROR_PROC_NOT_FOUND);
        win_error("Create WGL context");
    }
    w = loaded;
    return w;
}

// Per-monitor DPI awareness (version 2, the handle value -4) for the process. The result is
// ignored: a process whose awareness is already set, or a system without the mode (Wine
// refuses it), keeps what it has.
void request_dpi_awareness() {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (!user32) return;
    using SetAwareness = BOOL(WINAPI*)(HANDLE);
    if (auto set =
            entry_point<SetAwareness>(GetProcAddress(user32, "SetProcessDpiAwarenessContext"))) {
        set(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)));
    }
}

float window_dpi_scale(HWND window) {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (!user32) return 1;
    using GetDpi = UINT(WINAPI*)(HWND);
    auto get = entry_point<GetDpi>(GetProcAddress(user32, "GetDpiForWindow"));
    if (!get) return 1;
    const UINT dpi = get(window);
    return dpi > 0 ? static_cast<float>(dpi) / kBaseDpi : 1.0f;
}

bool key_held(int virtual_key) {
    return GetKeyState(virtual_key) < 0;
}

bool open_clipboard(HWND window) {
    for (int attempt = 0; attempt < kClipboardAttempts; ++attempt) {
        if (OpenClipboard(window)) return true;
        Sleep(kClipboardRetryMilliseconds);
    }
    return false;
}

// The clipboard's Unicode text as UTF-8; "" when it is empty, busy or unreadable. The text
// is read up to its terminator but never past the block: another program may have put
// unterminated text there.
std::string read_clipboard(HWND window) {
    if (!open_clipboard(window)) return {};
    std::string text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* units = static_cast<const char16_t*>(GlobalLock(data))) {
            const SIZE_T capacity = GlobalSize(data) / sizeof(char16_t);
            SIZE_T n = 0;
            while (n < capacity && units[n] != 0)
                ++n;
            text = utf8(std::u16string_view(units, n));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

std::u16string composition_string(HIMC context, DWORD which) {
    const LONG bytes = ImmGetCompositionStringW(context, which, nullptr, 0);
    if (bytes <= 0) return {};
    std::u16string text(static_cast<std::size_t>(bytes) / sizeof(char16_t), u'\0');
    ImmGetCompositionStringW(context, which, text.data(), static_cast<DWORD>(bytes));
    return text;
}

std::once_flag registered;

LRESULT CALLBACK window_procedure(HWND, UINT, WPARAM, LPARAM);

// Once per process; a failure leaves the flag unset, so the next window tries again.
void register_class() {
    std::call_once(registered, [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_OWNDC;
        wc.lpfnWndProc = window_procedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.lpszClassName = kClassName;
        if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            win_error("RegisterClass");
    });
}

// The pointer position of a mouse message: signed, so that a captured pointer outside the
// client area is reported negative.
void pointer_position(LPARAM l, Message& m) {
    m.x = static_cast<float>(static_cast<short>(LOWORD(l)));
    m.y = static_cast<float>(static_cast<short>(HIWORD(l)));
}

// The translator's message for a window message, modifiers from the keyboard state; false
// for messages that are not input.
bool input_message(UINT message, WPARAM w, LPARAM l, Message& m) {
    switch (message) {
        case WM_MOUSEMOVE:
            m.kind = Message::Kind::pointer_move;
            pointer_position(l, m);
            return true;
        case WM_LBUTTONDOWN:
            m.kind = Message::Kind::primary_down;
            pointer_position(l, m);
            return true;
        case WM_LBUTTONUP:
            m.kind = Message::Kind::primary_up;
            pointer_position(l, m);
            return true;
        case WM_RBUTTONDOWN:
            m.kind = Message::Kind::secondary_down;
            pointer_position(l, m);
            return true;
        case WM_RBUTTONUP:
            m.kind = Message::Kind::secondary_up;
            pointer_position(l, m);
            return true;
        case WM_MOUSEWHEEL:
            m.kind = Message::Kind::wheel;
            m.wheel = static_cast<float>(static_cast<short>(HIWORD(w))) / WHEEL_DELTA;
            return true;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYUP:
            m.kind = message == WM_KEYDOWN || message == WM_SYSKEYDOWN ? Message::Kind::key_down
                                                                       : Message::Kind::key_up;
            m.key = static_cast<int>(w);
            m.ctrl = key_held(VK_CONTROL);
            m.shift = key_held(VK_SHIFT);
            // A system key is one pressed with Alt (context code, bit 29), whatever the key
            // state says for a message that was posted.
            m.alt = key_held(VK_MENU) ||
                    ((message == WM_SYSKEYDOWN || message == WM_SYSKEYUP) && (l & (1 << 29)));
            return true;
        case WM_CHAR:
            m.kind = Message::Kind::character;
            m.unit = static_cast<char16_t>(w);
            return true;
        default:
            return false;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// [impl]

struct Window::Impl {
    HWND window = nullptr;
    HDC dc = nullptr;
    HGLRC context = nullptr;
    // What was current on this thread before the window was made, restored when it goes.
    HDC previous_dc = nullptr;
    HGLRC previous_context = nullptr;
    InputTranslator translator;
    std::thread::id owner = std::this_thread::get_id();
    bool minimized = false;
    std::atomic<bool> wake_pending{false};
    PixelRect input_rect;
    bool input_rect_sent = false;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl();

    void check_thread() const {
        if (std::this_thread::get_id() != owner) {
            throw std::logic_error("Window used from another thread");
        }
    }
    LRESULT handle(UINT message, WPARAM w, LPARAM l);
    void react(Reaction reaction);
    void ime_composition(LPARAM l);
    void cancel_platform_composition();
    std::pair<int, int> client_size() const;
};

Window::Impl::~Impl() {
    if (context) {
        const Wgl& g = wgl();
        const bool current = g.current_context() == context;
        if (current) g.make_current(nullptr, nullptr);
        g.delete_context(context);
        // The earlier context comes back only if this window's was still the current one
        // (otherwise the program has chosen another since).
        if (current && previous_context) g.make_current(previous_dc, previous_context);
    }
    if (window) {
        // Messages sent while the window goes down find no Impl.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        if (dc) ReleaseDC(window, dc);
        DestroyWindow(window);
    }
}

Window::Window(const WindowOptions& options) : impl_(std::make_unique<Impl>()) {
    Impl& self = *impl_;
    window_detail::check_window_size(options.width, options.height);
    const std::u16string title = wide(options.title);

    request_dpi_awareness();
    register_class();
    RECT outer{0, 0, options.width, options.height};
    AdjustWindowRectEx(&outer, kStyle, FALSE, 0);

    const Wgl& g = wgl();
    self.previous_dc = g.current_dc();
    self.previous_context = g.current_context();

    // WM_NCCREATE stores &self in the window and the handle in self.window.
    if (!CreateWindowExW(0, kClassName, reinterpret_cast<const wchar_t*>(title.c_str()), kStyle,
                         CW_USEDEFAULT, CW_USEDEFAULT, outer.right - outer.left,
                         outer.bottom - outer.top, nullptr, nullptr, GetModuleHandleW(nullptr),
                         &self)) {
        win_error("CreateWindow");
    }
    self.translator.set_dpi_scale(window_dpi_scale(self.window));

    self.dc = GetDC(self.window);
    if (!self.dc) win_error("GetDC");
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cAlphaBits = 8;
    pfd.cDepthBits = 24;
    pfd.cStencilBits = 8;
    const int format = ChoosePixelFormat(self.dc, &pfd);
    if (format == 0 || !SetPixelFormat(self.dc, format, &pfd)) win_error("Pixel format");

    HGLRC legacy = g.create_context(self.dc);
    if (!legacy) win_error("Create WGL context");
    self.context = legacy;  // deleted by ~Impl if anything below throws
    if (!g.make_current(self.dc, legacy)) win_error("Create WGL context");
    using CreateContextAttribs = HGLRC(WINAPI*)(HDC, HGLRC, const int*);
    if (auto create =
            entry_point<CreateContextAttribs>(g.extension("wglCreateContextAttribsARB"))) {
        const int attributes[] = {
            kContextMajorVersion,  3, kContextMinorVersion, 3, kContextProfileMask,
            kCompatibilityProfile, 0};
        HGLRC modern = create(self.dc, nullptr, attributes);
        if (modern && g.make_current(self.dc, modern)) {
            g.delete_context(legacy);
            self.context = modern;
        } else {
            if (modern) g.delete_context(modern);
            // A failed wglMakeCurrent leaves no context current: the legacy context has to be
            // made current again, or the window would hand the program no context at all.
            if (!g.make_current(self.dc, legacy)) win_error("Create WGL context");
        }
    }
    using SwapInterval = BOOL(WINAPI*)(int);
    if (auto interval = entry_point<SwapInterval>(g.extension("wglSwapIntervalEXT"))) interval(1);

    // Text input starts off: no input method until a text field asks for one.
    ImmAssociateContextEx(self.window, nullptr, 0);
    self.translator.read_clipboard = [&self] { return read_clipboard(self.window); };

    if (options.visible) {
        ShowWindow(self.window, SW_SHOWNORMAL);
        UpdateWindow(self.window);
    } else {
        SetWindowPos(self.window, nullptr, -10000, -10000, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(self.window, SW_SHOWNOACTIVATE);
    }

    // The frame may differ from what AdjustWindowRectEx assumed (themes, DPI): correct it.
    RECT client{};
    RECT frame{};
    GetClientRect(self.window, &client);
    GetWindowRect(self.window, &frame);
    if (client.right != options.width || client.bottom != options.height) {
        SetWindowPos(self.window, nullptr, 0, 0,
                     options.width + (frame.right - frame.left) - client.right,
                     options.height + (frame.bottom - frame.top) - client.bottom,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

Window::~Window() {
    if (impl_ && std::this_thread::get_id() != impl_->owner) std::terminate();
}

std::pair<int, int> Window::Impl::client_size() const {
    RECT r{};
    GetClientRect(window, &r);
    const bool iconic = minimized || IsIconic(window);
    return {window_detail::drawable_side(r.right, iconic),
            window_detail::drawable_side(r.bottom, iconic)};
}

void Window::Impl::react(Reaction reaction) {
    switch (reaction) {
        case Reaction::capture_pointer:
            SetCapture(window);
            break;
        case Reaction::release_pointer:
            ReleaseCapture();
            break;
        case Reaction::cancel_composition:
            cancel_platform_composition();
            break;
        case Reaction::none:
        case Reaction::also_default:
            break;
    }
}

void Window::Impl::cancel_platform_composition() {
    if (HIMC context = ImmGetContext(window)) {
        ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
        ImmReleaseContext(window, context);
    }
}

void Window::Impl::ime_composition(LPARAM l) {
    // No flags at all: the input method cancelled the composition.
    if (l == 0) {
        translator.composition_utf16(u"", 0, {});
        return;
    }
    HIMC context = ImmGetContext(window);
    if (!context) return;
    if (l & GCS_RESULTSTR) translator.commit_utf16(composition_string(context, GCS_RESULTSTR));
    if (l & GCS_COMPSTR) {
        const std::u16string text = composition_string(context, GCS_COMPSTR);
        const LONG caret = ImmGetCompositionStringW(context, GCS_CURSORPOS, nullptr, 0);
        std::string attributes;
        if (l & GCS_COMPATTR) {
            const LONG n = ImmGetCompositionStringW(context, GCS_COMPATTR, nullptr, 0);
            if (n > 0) {
                attributes.resize(static_cast<std::size_t>(n));
                ImmGetCompositionStringW(context, GCS_COMPATTR, attributes.data(),
                                         static_cast<DWORD>(n));
            }
        }
        // An empty composition string ends the composition.
        translator.composition_utf16(text, caret < 0 ? 0 : static_cast<int>(caret), attributes);
    }
    ImmReleaseContext(window, context);
}

// ---------------------------------------------------------------------------------------
// [procedure]
//
//   message                     translation                      result
//   WM_CLOSE                    close (the window stays)         0
//   WM_ERASEBKGND               -                                1
//   WM_GETMINMAXINFO            max tracking size 16384, the     0
//                               minimum fits a 64 x 64 client
//   WM_KILLFOCUS                focus_lost                       0
//   WM_MOUSEMOVE, buttons       pointer, primary_/secondary_     0 (capture set / released)
//   WM_MOUSEWHEEL               wheel, in notches                0
//   WM_CAPTURECHANGED           capture_lost                     0
//   WM_KEYDOWN, WM_KEYUP        key_down / key_up                0, or DefWindowProc with Alt
//   WM_SYSKEYDOWN, WM_SYSKEYUP  key_down / key_up                DefWindowProc (Alt+F4, menu)
//   WM_CHAR                     character                        0
//   WM_IME_SETCONTEXT           - (the input method's own        DefWindowProc, without
//                               composition window is hidden)    ISC_SHOWUICOMPOSITIONWINDOW
//   WM_IME_STARTCOMPOSITION     - (the toolkit draws it)         0 while text input is on
//   WM_IME_COMPOSITION          composition, commit; no flags    0 while text input is on (so
//                               at all: cancelled                 the result does not come
//                                                                 again as WM_IME_CHAR)
//   WM_IME_ENDCOMPOSITION       composition ended                0 while text input is on
//   WM_IME_CHAR                 - (taken from the result string) 0 while text input is on
//   WM_DPICHANGED               dpi_changed, suggested rect      0
//   WM_SIZE                     minimised or not                 DefWindowProc
//   the wake message            -                                0
//   anything else               -                                DefWindowProc

namespace {

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        auto* self =
            static_cast<Window::Impl*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
        self->window = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        return DefWindowProcW(window, message, w, l);
    }
    auto* self = reinterpret_cast<Window::Impl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return DefWindowProcW(window, message, w, l);
    return self->handle(message, w, l);
}

}  // namespace

LRESULT Window::Impl::handle(UINT message, WPARAM w, LPARAM l) {
    Message m;
    switch (message) {
        case WM_CLOSE:
            m.kind = Message::Kind::close;
            translator.handle(m);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(l);
            info->ptMaxTrackSize.x = window_detail::kMaxWindowSide;
            info->ptMaxTrackSize.y = window_detail::kMaxWindowSide;
            // Small enough for the smallest client area a window may ask for.
            RECT smallest{0, 0, window_detail::kMinWindowSide, window_detail::kMinWindowSide};
            AdjustWindowRectEx(&smallest, kStyle, FALSE, 0);
            info->ptMinTrackSize.x = smallest.right - smallest.left;
            info->ptMinTrackSize.y = smallest.bottom - smallest.top;
            return 0;
        }
        case WM_KILLFOCUS:
            m.kind = Message::Kind::focus_lost;
            translator.handle(m);
            return 0;
        case WM_CAPTURECHANGED:
            m.kind = Message::Kind::capture_lost;
            translator.handle(m);
            return 0;
        case WM_DPICHANGED: {
            m.kind = Message::Kind::dpi_changed;
            m.dpi_scale = static_cast<float>(HIWORD(w)) / kBaseDpi;
            translator.handle(m);
            const RECT* suggested = reinterpret_cast<const RECT*>(l);
            SetWindowPos(window, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_SIZE:
            minimized = w == SIZE_MINIMIZED;
            return DefWindowProcW(window, message, w, l);
        case WM_IME_SETCONTEXT:
            // The toolkit draws the composition in the field; the input method keeps its
            // candidate window.
            return DefWindowProcW(window, message, w,
                                  l & ~static_cast<LPARAM>(ISC_SHOWUICOMPOSITIONWINDOW));
        case WM_IME_STARTCOMPOSITION:
        case WM_IME_CHAR:
            if (!translator.text_input()) break;
            return 0;
        case WM_IME_COMPOSITION:
            if (!translator.text_input()) break;
            ime_composition(l);
            return 0;
        case WM_IME_ENDCOMPOSITION:
            if (!translator.text_input()) break;
            translator.end_composition();
            return 0;
        case kWakeMessage:
            return 0;
        default:
            if (!input_message(message, w, l, m)) break;
            const Reaction reaction = translator.handle(m);
            react(reaction);
            // System keys still go to the default procedure: Alt+F4 closes, Alt+Space opens
            // the window menu, F10 enters it.
            if (message == WM_SYSKEYDOWN || message == WM_SYSKEYUP ||
                reaction == Reaction::also_default) {
                return DefWindowProcW(window, message, w, l);
            }
            return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

// ---------------------------------------------------------------------------------------
// [operations]

bool Window::poll() {
    Impl& self = *impl_;
    self.check_thread();
    self.translator.begin_frame(key_held(VK_CONTROL), key_held(VK_SHIFT), key_held(VK_MENU));
    self.wake_pending.store(false);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        // A message this frame cannot take without losing what it holds stays queued, with
        // everything behind it, for the next poll.
        if (msg.hwnd == self.window) {
            Message m;
            if (input_message(msg.message, msg.wParam, msg.lParam, m) &&
                (self.translator.frame_full_for(m) ||
                 (m.kind == Message::Kind::character && self.translator.frame_full_for_text()))) {
                break;
            }
            // A second commit waits as well: each commit is one edit of its own.
            if (msg.message == WM_IME_COMPOSITION && (msg.lParam & GCS_RESULTSTR) &&
                self.translator.frame_full_for_text()) {
                break;
            }
        }
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) break;
        if (msg.message == WM_QUIT) {
            self.translator.stop();
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return self.translator.running();
}

bool Window::wait(double seconds) {
    Impl& self = *impl_;
    self.check_thread();
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) return true;
    if (!(seconds > 0)) return false;
    const double ms = std::ceil(seconds * 1000.0);
    // INFINITE is 0xFFFFFFFF: anything at or above it waits for a message without a limit.
    const DWORD timeout = ms >= static_cast<double>(INFINITE) ? INFINITE : static_cast<DWORD>(ms);
    return MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE) ==
           WAIT_OBJECT_0;
}

void Window::wake() {
    // No thread check: this is the one operation meant for other threads. PostMessageW is
    // thread-safe and ends MsgWaitForMultipleObjectsEx.
    Impl& self = *impl_;
    if (self.wake_pending.exchange(true)) return;
    if (!PostMessageW(self.window, kWakeMessage, 0, 0)) self.wake_pending.store(false);
}

void Window::swap() {
    impl_->check_thread();
    if (!SwapBuffers(impl_->dc)) win_error("SwapBuffers");
}

void Window::close() {
    impl_->check_thread();
    impl_->translator.stop();
}

int Window::width() const {
    impl_->check_thread();
    return impl_->client_size().first;
}

int Window::height() const {
    impl_->check_thread();
    return impl_->client_size().second;
}

float Window::dpi_scale() const {
    impl_->check_thread();
    return impl_->translator.dpi_scale();
}

const Input& Window::input() const {
    impl_->check_thread();
    return impl_->translator.input();
}

void Window::title(const std::string& text) {
    impl_->check_thread();
    const std::u16string t = wide(text);
    SetWindowTextW(impl_->window, reinterpret_cast<const wchar_t*>(t.c_str()));
}

void Window::text_input(bool on) {
    Impl& self = *impl_;
    self.check_thread();
    if (on == self.translator.text_input()) return;
    if (!on) self.cancel_platform_composition();
    self.translator.set_text_input(on);
    self.input_rect_sent = false;
    ImmAssociateContextEx(self.window, nullptr, on ? IACE_DEFAULT : 0);
}

void Window::text_input_rect(Rect caret) {
    Impl& self = *impl_;
    self.check_thread();
    if (!(caret.w > 0) || !(caret.h > 0) || !self.translator.text_input()) return;
    const PixelRect r =
        window_detail::input_rect_in_window(caret, self.translator.dpi_scale(), 1.0f, 1.0f);
    if (self.input_rect_sent && r == self.input_rect) return;
    HIMC context = ImmGetContext(self.window);
    if (!context) return;
    // The composition starts at the caret; the candidate list stays clear of its rectangle.
    COMPOSITIONFORM composition{};
    composition.dwStyle = CFS_FORCE_POSITION;
    composition.ptCurrentPos = {r.x, r.y};
    ImmSetCompositionWindow(context, &composition);
    CANDIDATEFORM candidate{};
    candidate.dwIndex = 0;
    candidate.dwStyle = CFS_EXCLUDE;
    candidate.ptCurrentPos = {r.x, r.y + r.h};
    candidate.rcArea = {r.x, r.y, r.x + r.w, r.y + r.h};
    ImmSetCandidateWindow(context, &candidate);
    ImmReleaseContext(self.window, context);
    self.input_rect = r;
    self.input_rect_sent = true;
}

void Window::cancel_composition() {
    Impl& self = *impl_;
    self.check_thread();
    self.translator.end_composition();
    self.cancel_platform_composition();
}

void Window::clipboard_text(const std::string& text) {
    Impl& self = *impl_;
    self.check_thread();
    const std::u16string units = wide(text);
    const SIZE_T bytes = (units.size() + 1) * sizeof(char16_t);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!block) win_error("Clipboard allocation");
    void* memory = GlobalLock(block);
    if (!memory) {
        const DWORD error = GetLastError();
        GlobalFree(block);
        SetLastError(error);
        win_error("Clipboard lock");
    }
    std::memcpy(memory, units.c_str(), bytes);
    GlobalUnlock(block);
    // A clipboard that stays busy, or refuses the data, is reported: the caller (a cut) must
    // not believe the text is safe.
    if (!open_clipboard(self.window)) {
        const DWORD error = GetLastError();
        GlobalFree(block);
        SetLastError(error);
        win_error("Clipboard write");
    }
    if (!EmptyClipboard() || !SetClipboardData(CF_UNICODETEXT, block)) {
        const DWORD error = GetLastError();
        CloseClipboard();
        GlobalFree(block);  // still ours: the clipboard did not take it
        SetLastError(error);
        win_error("Clipboard write");
    }
    CloseClipboard();
}

void* Window::native_handle() const {
    impl_->check_thread();
    return impl_->window;
}

}  // namespace veltrin::ui
