// Window on SDL2 (Linux: X11 or Wayland).
//
// Implemented features:
//   - an OpenGL 3.3 core context (falling back to the driver's default context, whose version
//     the renderer checks), made current on the creating thread, swap interval 1
//   - SDL events routed by window ID: each Window receives only its own input, and a quit
//     request reaches every Window whichever polls first
//   - SDL keys mapped to Windows virtual-key codes; SDL text events through the shared
//     character path; text input (and the input method) switched with text_input
//   - input-method composition: SDL_TEXTEDITING and SDL_TEXTEDITING_EXT (long compositions,
//     with the caret or highlighted segment) through the shared translation; the caret
//     rectangle handed to SDL_SetTextInputRect when it changes; a composition cancelled by
//     restarting text input (SDL reports nothing then, so the translation drops its own copy)
//   - pointer in logical pixels, left and right buttons, fractional wheel steps, focus loss,
//     mouse capture while the left button is held
//   - clipboard through SDL; a refused write throws
//   - DPI scale from VELTRIN_DPI_SCALE, else the high-DPI ratio of the drawable, else the X
//     resource Xft.dpi, else 1
//   - visible = false: a real drawable window that is never mapped
//   - a minimised window reports a 0 x 0 drawable; the maximum size is held to 16384
//   - wake from any thread: an SDL user event of the toolkit's own type ends a wait and is
//     dropped by the routing like every event that names no window
//
//   [registry]     live windows, event routing, the process-wide text-input switch
//   [keys]         sdl_virtual_key
//   [impl]         Window::Impl, construction and destruction
//   [operations]   the public operations
#include "window_sdl.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "input_translation.hpp"
#include "veltrin/ui/text_field.hpp"
#include "veltrin/ui/window.hpp"

namespace veltrin::ui {

using window_detail::InputTranslator;
using window_detail::Message;
using window_detail::Reaction;

namespace {

[[noreturn]] void sdl_error(const char* step) {
    throw std::runtime_error(std::string(step) + " (SDL: " + SDL_GetError() + ")");
}

}  // namespace

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    Uint32 id = 0;
    // What was current on this thread before the window was made, restored when it goes.
    Uint32 previous_window = 0;
    SDL_GLContext previous_context = nullptr;
    bool video = false;  // this window holds a reference on SDL's video subsystem
    bool minimized = false;
    InputTranslator translator;
    std::thread::id owner = std::this_thread::get_id();
    // Guarded by the registry's mutex: events routed here by whichever window pumped SDL.
    std::vector<SDL_Event> queue;
    bool quit = false;
    bool wants_text = false;
    // Set by wake (any thread) until the next poll, so that repeated wakes queue one event.
    std::atomic<bool> wake_pending{false};
    // The caret rectangle last handed to the input method; resent after focus or text input
    // came back (both reset what the input method knows).
    window_detail::PixelRect input_rect;
    bool input_rect_sent = false;
    // Owned by the polling thread: the queue is swapped into it, so no allocation per frame.
    std::vector<SDL_Event> taken;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl();

    void check_thread() const {
        if (std::this_thread::get_id() != owner) {
            throw std::logic_error("Window used from another thread");
        }
    }
    // False when the event belongs to the next frame (see frame_full_for); it is not used.
    bool translate(const SDL_Event& event);
    void cancel_platform_composition();
    void pixel_scale(float& sx, float& sy) const;
    std::pair<int, int> drawable_size() const;
};

// ---------------------------------------------------------------------------------------
// [registry]
//
// SDL has one event queue per process. Whoever drains it hands each event to the window it
// names; events for windows that are gone are dropped, and a quit marks every window.

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<Window::Impl*> windows;
};

Registry& registry() {
    static Registry r;
    return r;
}

Uint32 event_window(const SDL_Event& e) {
    switch (e.type) {
        case SDL_WINDOWEVENT:
            return e.window.windowID;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return e.key.windowID;
        case SDL_TEXTINPUT:
            return e.text.windowID;
        case SDL_TEXTEDITING:
            return e.edit.windowID;
        case SDL_TEXTEDITING_EXT:
            return e.editExt.windowID;
        case SDL_MOUSEMOTION:
            return e.motion.windowID;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return e.button.windowID;
        case SDL_MOUSEWHEEL:
            return e.wheel.windowID;
        default:
            return 0;
    }
}

// Frees what an event owns: the text of a long composition (SDL_TEXTEDITING_EXT).
void release_event(SDL_Event& e) {
    if (e.type == SDL_TEXTEDITING_EXT) {
        SDL_free(e.editExt.text);
        e.editExt.text = nullptr;
    }
}

// The event type that Window::wake pushes, registered once so that it never collides with a
// host's own user events. Read from any thread.
std::atomic<Uint32> wake_event_type{0};

void register_wake_event() {
    static std::once_flag once;
    std::call_once(once, [] {
        const Uint32 type = SDL_RegisterEvents(1);
        wake_event_type.store(type == static_cast<Uint32>(-1) ? static_cast<Uint32>(SDL_USEREVENT)
                                                              : type);
    });
}

// Called with the registry locked. Events that name no window (a wake among them) are dropped.
//
// Pump and peek rather than SDL_PollEvent: since SDL 2.0.22 a poll cycle ends at a "poll
// sentinel" that SDL_WaitEventTimeout leaves at the head of the queue, so the first
// SDL_PollEvent after a wait returned 0 while events stood behind the sentinel, and they
// reached the frame after the next (a wake not at all before the next wait).
void drain_events(Registry& r) {
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        if (e.type == SDL_QUIT) {
            for (Window::Impl* w : r.windows)
                w->quit = true;
            continue;
        }
        const Uint32 id = event_window(e);
        bool routed = false;
        for (Window::Impl* w : r.windows) {
            if (id != 0 && w->id == id) {
                w->queue.push_back(e);
                routed = true;
                break;
            }
        }
        if (!routed) release_event(e);
    }
}

// SDL's text input is one switch for the process: on while any window wants characters.
// Called with the registry locked.
void apply_text_input(const Registry& r) {
    bool any = false;
    for (const Window::Impl* w : r.windows)
        any = any || w->wants_text;
    if (any && !SDL_IsTextInputActive()) SDL_StartTextInput();
    if (!any && SDL_IsTextInputActive()) SDL_StopTextInput();
}

}  // namespace

// ---------------------------------------------------------------------------------------
// [keys]

namespace window_detail {

int sdl_virtual_key(SDL_Keycode symbol, SDL_Scancode scancode) {
    if (symbol >= SDLK_a && symbol <= SDLK_z) return 'A' + (symbol - SDLK_a);
    if (symbol >= SDLK_0 && symbol <= SDLK_9) return '0' + (symbol - SDLK_0);
    if (symbol >= SDLK_F1 && symbol <= SDLK_F12) return 112 + (symbol - SDLK_F1);
    if (symbol >= SDLK_KP_1 && symbol <= SDLK_KP_9) return 97 + (symbol - SDLK_KP_1);
    switch (symbol) {
        case SDLK_BACKSPACE:
            return keys::backspace;
        case SDLK_TAB:
            return keys::tab;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return keys::enter;
        case SDLK_ESCAPE:
            return keys::escape;
        case SDLK_SPACE:
            return keys::space;
        case SDLK_PAGEUP:
            return keys::page_up;
        case SDLK_PAGEDOWN:
            return keys::page_down;
        case SDLK_END:
            return keys::end;
        case SDLK_HOME:
            return keys::home;
        case SDLK_LEFT:
            return keys::left;
        case SDLK_UP:
            return keys::up;
        case SDLK_RIGHT:
            return keys::right;
        case SDLK_DOWN:
            return keys::down;
        case SDLK_DELETE:
            return keys::del;
        case SDLK_INSERT:
            return 45;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return 16;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return 17;
        case SDLK_LALT:
        case SDLK_RALT:
            return 18;
        case SDLK_PAUSE:
            return 19;
        case SDLK_CAPSLOCK:
            return 20;
        case SDLK_PRINTSCREEN:
            return 44;
        case SDLK_LGUI:
            return 91;
        case SDLK_RGUI:
            return 92;
        case SDLK_APPLICATION:
            return 93;
        case SDLK_KP_0:
            return 96;
        case SDLK_KP_MULTIPLY:
            return 106;
        case SDLK_KP_PLUS:
            return 107;
        case SDLK_KP_MINUS:
            return 109;
        case SDLK_KP_PERIOD:
            return 110;
        case SDLK_KP_DIVIDE:
            return 111;
        case SDLK_NUMLOCKCLEAR:
            return 144;
        case SDLK_SCROLLLOCK:
            return 145;
        case SDLK_SEMICOLON:
            return 186;
        case SDLK_EQUALS:
            return 187;
        case SDLK_COMMA:
            return 188;
        case SDLK_MINUS:
            return 189;
        case SDLK_PERIOD:
            return 190;
        case SDLK_SLASH:
            return 191;
        case SDLK_BACKQUOTE:
            return 192;
        case SDLK_LEFTBRACKET:
            return 219;
        case SDLK_BACKSLASH:
            return 220;
        case SDLK_RIGHTBRACKET:
            return 221;
        case SDLK_QUOTE:
            return 222;
        default:
            break;
    }
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        return 'A' + (scancode - SDL_SCANCODE_A);
    }
    return 0;
}

}  // namespace window_detail

// ---------------------------------------------------------------------------------------
// [impl]

namespace {

// Xft.dpi from the X server's resource string. SDL does not read it, and libX11 is loaded
// here at run time (SDL itself does the same) so that nothing links X11 directly.
std::optional<float> x_resource_scale(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return std::nullopt;
    }
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (x11 == nullptr) return std::nullopt;
    using ResourceString = char* (*)(Display*);
    std::optional<float> scale;
    if (auto* resources = reinterpret_cast<ResourceString>(dlsym(x11, "XResourceManagerString"))) {
        if (const char* text = resources(info.info.x11.display)) {
            scale = window_detail::dpi_from_resources(text);
        }
    }
    dlclose(x11);
    return scale;
}

float initial_dpi_scale(SDL_Window* window) {
    if (auto scale = window_detail::dpi_override(std::getenv("VELTRIN_DPI_SCALE"))) {
        return *scale;
    }
    // Backends that scale on their own (Wayland) report a drawable larger than the window.
    int ww = 0;
    int dw = 0;
    int h = 0;
    SDL_GetWindowSize(window, &ww, &h);
    SDL_GL_GetDrawableSize(window, &dw, &h);
    if (ww > 0 && dw > ww) return static_cast<float>(dw) / static_cast<float>(ww);
    return x_resource_scale(window).value_or(1.0f);
}

void set_context_attributes(bool core) {
    SDL_GL_ResetAttributes();
    if (core) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
}

}  // namespace

// Destruction: leave the registry (dropping this window's queued events), give up the
// context, restore what was current before, destroy the window, release SDL's video.
Window::Impl::~Impl() {
    if (video) {
        Registry& r = registry();
        const std::lock_guard<std::mutex> lock(r.mutex);
        std::erase(r.windows, this);
        apply_text_input(r);
        for (SDL_Event& e : queue)
            release_event(e);
    }
    if (context != nullptr) {
        const bool current = SDL_GL_GetCurrentContext() == context;
        if (current) SDL_GL_MakeCurrent(nullptr, nullptr);
        SDL_GL_DeleteContext(context);
        // The earlier context comes back only if this window's context was still the current
        // one (otherwise the program has chosen another since) and only if its window still
        // exists: restoring a context that was destroyed meanwhile would hand the driver a
        // dangling handle.
        if (current && previous_context != nullptr && previous_window != 0) {
            if (SDL_Window* before = SDL_GetWindowFromID(previous_window)) {
                SDL_GL_MakeCurrent(before, previous_context);
            }
        }
    }
    if (window != nullptr) SDL_DestroyWindow(window);
    if (video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Window::Window(const WindowOptions& options) : impl_(std::make_unique<Impl>()) {
    Impl& self = *impl_;
    window_detail::check_window_size(options.width, options.height);
    if (!detail::valid_utf8(options.title)) throw std::invalid_argument("Invalid UTF-8");

    // A library must not take over the host's SIGINT / SIGTERM handling.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Compositions longer than SDL's fixed event buffer arrive whole (SDL_TEXTEDITING_EXT),
    // and with it SDL reports the caret (IBus) or the highlighted segment (fcitx).
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) sdl_error("SDL_Init");
    self.video = true;

    if (SDL_Window* before = SDL_GL_GetCurrentWindow()) {
        self.previous_window = SDL_GetWindowID(before);
        self.previous_context = SDL_GL_GetCurrentContext();
    }

    // A hidden window is never mapped, yet its GL drawable is real and renders.
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                         (options.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    set_context_attributes(true);
    self.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_UNDEFINED,
                                   SDL_WINDOWPOS_UNDEFINED, options.width, options.height, flags);
    if (self.window == nullptr) sdl_error("CreateWindow");
    self.id = SDL_GetWindowID(self.window);

    self.context = SDL_GL_CreateContext(self.window);
    if (self.context == nullptr) {
        // No 3.3 core profile: take the driver's default context; the renderer checks the
        // version it actually got.
        set_context_attributes(false);
        self.context = SDL_GL_CreateContext(self.window);
    }
    set_context_attributes(true);
    if (self.context == nullptr) sdl_error("Create GL context");
    if (SDL_GL_MakeCurrent(self.window, self.context) != 0) sdl_error("Make GL context current");
    SDL_GL_SetSwapInterval(1);

    SDL_SetWindowMinimumSize(self.window, window_detail::kMinWindowSide,
                             window_detail::kMinWindowSide);
    SDL_SetWindowMaximumSize(self.window, window_detail::kMaxWindowSide,
                             window_detail::kMaxWindowSide);
    // Where the window system scales windows itself, the requested size is the drawable's.
    int ww = 0;
    int wh = 0;
    int dw = 0;
    int dh = 0;
    SDL_GetWindowSize(self.window, &ww, &wh);
    SDL_GL_GetDrawableSize(self.window, &dw, &dh);
    if (dw > 0 && dh > 0 && (dw != options.width || dh != options.height)) {
        SDL_SetWindowSize(self.window, options.width * ww / dw, options.height * wh / dh);
    }

    self.translator.set_dpi_scale(initial_dpi_scale(self.window));
    self.translator.read_clipboard = [] {
        std::string text;
        if (char* c = SDL_GetClipboardText()) {
            text = c;
            SDL_free(c);
        }
        return text;
    };

    register_wake_event();
    Registry& r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    r.windows.push_back(&self);
    // SDL switches text input on when video starts; the window starts with it off.
    apply_text_input(r);
}

Window::~Window() {
    if (impl_ && std::this_thread::get_id() != impl_->owner) std::terminate();
}

// Pointer positions come in window coordinates; the translation wants drawable pixels.
void Window::Impl::pixel_scale(float& sx, float& sy) const {
    int ww = 0;
    int wh = 0;
    int dw = 0;
    int dh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    sx = ww > 0 && dw > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.0f;
    sy = wh > 0 && dh > 0 ? static_cast<float>(dh) / static_cast<float>(wh) : 1.0f;
}

std::pair<int, int> Window::Impl::drawable_size() const {
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    const bool iconic = minimized || (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0;
    return {window_detail::drawable_side(w, iconic), window_detail::drawable_side(h, iconic)};
}

//   SDL event                         message
//   window close                      close
//   window focus lost                 focus_lost (and the mouse capture released)
//   window minimised / restored       drawable reported 0 x 0 / real size again
//   mouse motion                      pointer_move
//   left / right button down, up      primary_ / secondary_ down, up (others ignored)
//   wheel (precise, flip honoured)    wheel
//   key down / up                     key_down (virtual-key code) / key_up, with modifiers
//   text input                        characters, one UTF-16 unit at a time (a commit waits for
//                                     the next frame when this one already ended a composition)
//   text editing (_EXT)               the composition, its caret or highlighted segment
//   window focus gained               the caret rectangle is sent again
bool Window::Impl::translate(const SDL_Event& e) {
    Message m;
    switch (e.type) {
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    m.kind = Message::Kind::close;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    SDL_CaptureMouse(SDL_FALSE);
                    m.kind = Message::Kind::focus_lost;
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    input_rect_sent = false;
                    return true;
                case SDL_WINDOWEVENT_MINIMIZED:
                    minimized = true;
                    return true;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    minimized = false;
                    return true;
                default:
                    return true;
            }
            break;
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            float sx = 1;
            float sy = 1;
            pixel_scale(sx, sy);
            const bool motion = e.type == SDL_MOUSEMOTION;
            m.x = static_cast<float>(motion ? e.motion.x : e.button.x) * sx;
            m.y = static_cast<float>(motion ? e.motion.y : e.button.y) * sy;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            if (motion) {
                m.kind = Message::Kind::pointer_move;
            } else if (e.button.button == SDL_BUTTON_LEFT) {
                m.kind = down ? Message::Kind::primary_down : Message::Kind::primary_up;
            } else if (e.button.button == SDL_BUTTON_RIGHT) {
                m.kind = down ? Message::Kind::secondary_down : Message::Kind::secondary_up;
            } else {
                m.kind = Message::Kind::pointer_move;
            }
            break;
        }
        case SDL_MOUSEWHEEL:
            m.kind = Message::Kind::wheel;
            m.wheel =
                e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.preciseY : e.wheel.preciseY;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            m.kind = e.type == SDL_KEYDOWN ? Message::Kind::key_down : Message::Kind::key_up;
            m.key = window_detail::sdl_virtual_key(e.key.keysym.sym, e.key.keysym.scancode);
            m.ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
            m.shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
            m.alt = (e.key.keysym.mod & KMOD_ALT) != 0;
            if (m.kind == Message::Kind::key_down && m.key == 0) {
                m.kind = Message::Kind::key_up;  // no code: only the modifiers change
            }
            break;
        case SDL_TEXTINPUT:
            if (translator.frame_full_for_text()) return false;
            translator.text(e.text.text);
            return true;
        case SDL_TEXTEDITING:
            translator.composition(e.edit.text, e.edit.start, e.edit.length);
            return true;
        case SDL_TEXTEDITING_EXT:
            translator.composition(e.editExt.text != nullptr ? e.editExt.text : "", e.editExt.start,
                                   e.editExt.length);
            SDL_free(e.editExt.text);
            return true;
        default:
            return true;
    }
    if (translator.frame_full_for(m)) return false;
    // The window system already handles Alt shortcuts on its own (also_default needs nothing).
    switch (translator.handle(m)) {
        case Reaction::capture_pointer:
            SDL_CaptureMouse(SDL_TRUE);
            break;
        case Reaction::release_pointer:
            SDL_CaptureMouse(SDL_FALSE);
            break;
        case Reaction::cancel_composition:
            cancel_platform_composition();
            break;
        case Reaction::none:
        case Reaction::also_default:
            break;
    }
    return true;
}

// SDL has no way to cancel a composition on X11 other than restarting text input, which
// resets the input method's context; it reports nothing for the composition it drops.
void Window::Impl::cancel_platform_composition() {
    if (SDL_IsTextInputActive()) {
        SDL_StopTextInput();
        SDL_StartTextInput();
    }
    input_rect_sent = false;
}

// ---------------------------------------------------------------------------------------
// [operations]

bool Window::poll() {
    Impl& self = *impl_;
    self.check_thread();
    const SDL_Keymod mod = SDL_GetModState();
    self.translator.begin_frame((mod & KMOD_CTRL) != 0, (mod & KMOD_SHIFT) != 0,
                                (mod & KMOD_ALT) != 0);
    self.taken.clear();
    self.wake_pending.store(false);
    {
        Registry& r = registry();
        const std::lock_guard<std::mutex> lock(r.mutex);
        drain_events(r);
        std::swap(self.taken, self.queue);
        if (self.quit) self.translator.stop();
    }
    std::size_t used = 0;
    while (used < self.taken.size() && self.translate(self.taken[used]))
        ++used;
    if (used < self.taken.size()) {
        // The rest belongs to the next frame, ahead of anything routed here since.
        Registry& r = registry();
        const std::lock_guard<std::mutex> lock(r.mutex);
        self.queue.insert(self.queue.begin(), self.taken.begin() + static_cast<long>(used),
                          self.taken.end());
    }
    return self.translator.running();
}

bool Window::wait(double seconds) {
    Impl& self = *impl_;
    self.check_thread();
    {
        Registry& r = registry();
        const std::lock_guard<std::mutex> lock(r.mutex);
        if (!self.queue.empty() || self.quit) return true;
    }
    if (!(seconds > 0)) {
        SDL_PumpEvents();  // SDL_PollEvent(nullptr) can stop at the poll sentinel (see drain)
        return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
    }
    const double ms = std::ceil(seconds * 1000.0);
    const int timeout = ms >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(ms);
    return SDL_WaitEventTimeout(nullptr, timeout) == 1;
}

void Window::wake() {
    // No thread check: this is the one operation meant for other threads. SDL_PushEvent is
    // thread-safe and wakes SDL_WaitEventTimeout.
    Impl& self = *impl_;
    if (self.wake_pending.exchange(true)) return;
    SDL_Event e{};
    e.type = wake_event_type.load();
    e.user.windowID = 0;
    if (SDL_PushEvent(&e) != 1) self.wake_pending.store(false);
}

void Window::swap() {
    impl_->check_thread();
    SDL_GL_SwapWindow(impl_->window);
}

void Window::close() {
    impl_->check_thread();
    impl_->translator.stop();
}

int Window::width() const {
    impl_->check_thread();
    return impl_->drawable_size().first;
}

int Window::height() const {
    impl_->check_thread();
    return impl_->drawable_size().second;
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
    if (!detail::valid_utf8(text)) throw std::invalid_argument("Invalid UTF-8");
    SDL_SetWindowTitle(impl_->window, text.c_str());
}

void Window::text_input(bool on) {
    Impl& self = *impl_;
    self.check_thread();
    if (on == self.translator.text_input()) return;
    self.translator.set_text_input(on);
    self.input_rect_sent = false;
    Registry& r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    self.wants_text = on;
    apply_text_input(r);
}

void Window::text_input_rect(Rect caret) {
    Impl& self = *impl_;
    self.check_thread();
    if (!(caret.w > 0) || !(caret.h > 0) || !self.translator.text_input()) return;
    float sx = 1;
    float sy = 1;
    self.pixel_scale(sx, sy);
    const window_detail::PixelRect r =
        window_detail::input_rect_in_window(caret, self.translator.dpi_scale(), sx, sy);
    if (self.input_rect_sent && r == self.input_rect) return;
    // The input method follows the window with the keyboard focus; another window's caret
    // would place its candidates over the wrong window.
    if (SDL_GetKeyboardFocus() != self.window) return;
    SDL_Rect rect{r.x, r.y, r.w, r.h};
    SDL_SetTextInputRect(&rect);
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
    impl_->check_thread();
    if (!detail::valid_utf8(text)) throw std::invalid_argument("Invalid UTF-8");
    if (SDL_SetClipboardText(text.c_str()) != 0) sdl_error("Clipboard write");
}

void* Window::native_handle() const {
    impl_->check_thread();
    return impl_->window;
}

}  // namespace veltrin::ui
