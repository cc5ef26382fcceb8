#include "platform/gfx/app.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11) && __has_include(<dlfcn.h>)
#include <dlfcn.h>
#define QV_X11_WINDOW_WATCH 1
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND) && __has_include(<dlfcn.h>)
#include <dlfcn.h>
#define QV_WAYLAND_QUIET_START 1
#endif
// Xlib's macros would rename our own words.
#undef Status
#undef Bool
#undef None

#include <array>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>
#include <thread>

#include "platform/gfx/input.hpp"
#include "platform/utf8.hpp"

namespace platform::gfx {

namespace {
SDL_Window* gWindow = nullptr;
// Video calls belong to the loop's thread, so other tasks only ask for a flash.
std::atomic<bool> flashWanted{false};

// The earliest redraw asked for, as steady-clock ticks since its epoch.
std::atomic<PaceClock::rep> redrawDue{PaceClock::time_point::max().time_since_epoch().count()};
std::atomic<PaceClock::rep> loopTick{std::chrono::duration_cast<PaceClock::duration>(std::chrono::nanoseconds(16'666'667)).count()};
// A wake is pushed only while the loop runs, and one at a time.
std::mutex wakeMu;
Uint32 wakeEvent = 0;  // 0: no loop
std::atomic<bool> wakePending{false};
// The window was uncovered or resized: the next frame goes to it whole.
bool windowExposed = false;
// The window's key presses that the system repeats; afresh for each window.
KeyRepeats repeats;

// Frames are composed on the processor, so they go to the window's own
// framebuffer, and only the band of rows that changed since the last one: a
// blinking caret sends a few rows. A renderer would upload, copy and present
// the whole window each time, which without graphics hardware is a software
// rasteriser's work over every pixel.
// The canvas's R, G, B, A bytes as a word 0xAARRGGBB.
inline std::uint32_t xrgbOf(std::uint32_t p) { return (p & 0xff00ff00u) | ((p & 0xffu) << 16) | ((p >> 16) & 0xffu); }

struct presenter {
    bool full = true;

    // False when the window has no framebuffer.
    bool show(SDL_Window* win, const Image& img) {
        SDL_Surface* s = SDL_GetWindowSurface(win);
        if (!s) return false;
        const int w = std::min(s->w, img.width()), h = std::min(s->h, img.height());
        if (s->w != img.width() || s->h != img.height()) full = true;
        const Uint32 fmt = s->format->format;
        // A word 0x00RRGGBB, or the canvas's own R, G, B, A bytes.
        const bool xrgb = fmt == SDL_PIXELFORMAT_RGB888 || fmt == SDL_PIXELFORMAT_ARGB8888;
        const bool same = fmt == SDL_PIXELFORMAT_RGBA32 || fmt == SDL_PIXELFORMAT_XBGR8888;
        if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
        int y0 = h, y1 = -1;
        if (!xrgb && !same) {
            (void)SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGBA32, img.row(0), img.stride() * 4, fmt, s->pixels, s->pitch);
            full = true;
        } else {
            for (int y = 0; y < h; ++y) {
                const std::uint32_t* src = img.row(y);
                auto* dst = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + std::size_t(y) * s->pitch);
                // One pass: the row is compared as it would be written, and written from its first change on.
                int x = 0;
                if (xrgb) {
                    if (!full)
                        while (x < w && dst[x] == xrgbOf(src[x])) ++x;
                    if (x == w) continue;
                    for (int k = x; k < w; ++k) dst[k] = xrgbOf(src[k]);
                } else {
                    if (!full && std::memcmp(dst, src, std::size_t(w) * 4) == 0) continue;
                    std::memcpy(dst, src, std::size_t(w) * 4);
                }
                y0 = std::min(y0, y);
                y1 = y;
            }
        }
        if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
        SDL_Rect r{0, 0, s->w, s->h};
        if (!full) {
            if (y1 < y0) return true;  // the same picture
            r = {0, y0, s->w, y1 - y0 + 1};
        }
        full = false;
        (void)SDL_UpdateWindowSurfaceRects(win, &r, 1);
        return true;
    }
};

Key mapKey(SDL_Keycode k, SDL_Scancode sc) {
    if (k >= SDLK_a && k <= SDLK_z) return Key(int(Key::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return Key(int(Key::Digit0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return Key(int(Key::F1) + (k - SDLK_F1));
    switch (k) {
        case SDLK_RETURN: return Key::Enter;
        case SDLK_KP_ENTER: return Key::NumpadEnter;
        case SDLK_ESCAPE: return Key::Escape;
        case SDLK_TAB: return Key::Tab;
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_DELETE: return Key::Delete;
        case SDLK_INSERT: return Key::Insert;
        case SDLK_SPACE: return Key::Space;
        case SDLK_LEFT: return Key::Left;
        case SDLK_RIGHT: return Key::Right;
        case SDLK_UP: return Key::Up;
        case SDLK_DOWN: return Key::Down;
        case SDLK_HOME: return Key::Home;
        case SDLK_END: return Key::End;
        case SDLK_PAGEUP: return Key::PageUp;
        case SDLK_PAGEDOWN: return Key::PageDown;
        case SDLK_LSHIFT: return Key::ShiftLeft;
        case SDLK_RSHIFT: return Key::ShiftRight;
        case SDLK_LCTRL: return Key::ControlLeft;
        case SDLK_RCTRL: return Key::ControlRight;
        case SDLK_LALT: return Key::AltLeft;
        case SDLK_RALT: return Key::AltRight;
        case SDLK_LGUI: return Key::MetaLeft;
        case SDLK_RGUI: return Key::MetaRight;
        case SDLK_MINUS: return Key::Minus;
        case SDLK_EQUALS: return Key::Equal;
        case SDLK_KP_PLUS: return Key::NumpadAdd;
        case SDLK_KP_MINUS: return Key::NumpadSubtract;
        case SDLK_COMMA: return Key::Comma;
        case SDLK_PERIOD: return Key::Period;
        case SDLK_SLASH: return Key::Slash;
        case SDLK_BACKQUOTE: return Key::Backquote;
        default: break;
    }
    (void)sc;
    return Key::Unknown;
}

// Takes the window's events into the input's queue, in the order they came,
// and starts the tick with its share of them. The window's own events (a close,
// focus, exposure, a wake) act at once. The number of events taken.
int pump(Input& in) {
    SDL_Event e;
    int n = 0;
    while (SDL_PollEvent(&e)) {
        ++n;
        if (wakeEvent != 0 && e.type == wakeEvent) wakePending = false;
        switch (e.type) {
            case SDL_QUIT: in.closeRequested = true; break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                // Held keys repeat in the kit, by ticks held, not by the system's repeats.
                const auto k = mapKey(e.key.keysym.sym, e.key.keysym.scancode);
                if (k == Key::Unknown) break;
                if (!repeats.take(k, e.type == SDL_KEYDOWN, e.key.repeat != 0, e.key.timestamp)) break;
                in.queue(e.type == SDL_KEYDOWN ? InputEvent::keyDown(k) : InputEvent::keyUp(k));
                break;
            }
            case SDL_TEXTINPUT: in.queue(InputEvent::typed(utf8::decode(e.text.text))); break;
            case SDL_MOUSEMOTION: in.queue(InputEvent::motion(e.motion.x, e.motion.y)); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                const int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                              : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
                if (b < 0) {
                    in.queue(InputEvent::motion(e.button.x, e.button.y));
                    break;
                }
                in.queue(e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::buttonDown(e.button.x, e.button.y, MouseButton(b))
                                                       : InputEvent::buttonUp(e.button.x, e.button.y, MouseButton(b)));
                break;
            }
            case SDL_MOUSEWHEEL: in.queue(InputEvent::wheel(e.wheel.preciseX, e.wheel.preciseY)); break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    windowExposed = true;
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) in.focused = true;
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) in.focused = false;
                break;
            case SDL_DROPFILE:
                if (e.drop.file) {
                    in.queue(InputEvent::drop(e.drop.file));
                    SDL_free(e.drop.file);
                }
                break;
            case SDL_DROPBEGIN: in.queue(InputEvent::dropBegin()); break;
            case SDL_DROPCOMPLETE: in.queue(InputEvent::dropEnd()); break;
            default: break;
        }
    }
    in.takeQueued();
    return n;
}

// A key or button held down moves something every tick (panning, dragging).
bool anythingHeld(const Input& in) {
    for (int k = 0; k < int(Key::Count); ++k)
        if (in.held[k] > 0) return true;
    for (int b = 0; b < int(MouseButton::Count); ++b)
        if (in.mouseHeld[b] > 0) return true;
    return false;
}

// Whether this tick brought a press, a release of a button, text or the wheel:
// such a tick is drawn before the next one runs, since widgets read their
// input while they are drawn and the next tick forgets it.
bool tickHadInput(const Input& in) {
    for (int k = 0; k < int(Key::Count); ++k)
        if (in.held[k] == 1) return true;
    for (int b = 0; b < int(MouseButton::Count); ++b)
        if (in.mouseDown[b] || in.mouseUp[b]) return true;
    return !in.typed.empty() || in.wheelX != 0 || in.wheelY != 0 || !in.dropped.empty();
}

#ifdef QV_X11_WINDOW_WATCH
// The X window destroyed by another client: the next calls on it fail with an
// X error, whose default handler ends the process with status 1. While the
// loop runs, errors about the window are caught instead and end the loop as a
// close does; any other error goes on to the handler before ours.
using xErrorHandler = int (*)(Display*, XErrorEvent*);
using xSetErrorHandlerFn = xErrorHandler (*)(xErrorHandler);
std::atomic<bool> xWindowGone{false};
Window xWatched = 0;
xErrorHandler xPrevious = nullptr;

int xWatchErrors(Display* d, XErrorEvent* e) {
    if (xWindowGone.load() || (xWatched != 0 && e->resourceid == xWatched)) {
        xWindowGone = true;
        return 0;
    }
    return xPrevious ? xPrevious(d, e) : 0;
}

// Libx11 is loaded by SDL already; its setter is looked up there, so nothing links to it.
xSetErrorHandlerFn xSetter() {
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    return lib ? reinterpret_cast<xSetErrorHandlerFn>(dlsym(lib, "XSetErrorHandler")) : nullptr;
}

void watchWindow(SDL_Window* win) {
    xWindowGone = false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(win, &info) || info.subsystem != SDL_SYSWM_X11) return;
    auto set = xSetter();
    if (!set) return;
    xWatched = info.info.x11.window;
    xPrevious = set(xWatchErrors);
    if (xPrevious == xWatchErrors) xPrevious = nullptr;  // left from a window that went away
}

void unwatchWindow() {
    if (xWatched == 0) return;
    if (auto set = xSetter()) set(xPrevious);
    xWatched = 0;
    xPrevious = nullptr;
}

bool windowGone() { return xWindowGone.load(); }
#else
void watchWindow(SDL_Window*) {}
void unwatchWindow() {}
bool windowGone() { return false; }
#endif

#ifdef QV_WAYLAND_QUIET_START
// Looking for a display, SDL asks Wayland's client library for a compositor,
// and the library writes to standard error when it finds none (no
// XDG_RUNTIME_DIR, say): a line of its own before the program's. While the
// video starts, the library's lines are let go; afterwards they go to standard
// error again, as the library writes them. SDL loads the library itself; the
// same copy is loaded here to reach its log.
using wlLogHandler = void (*)(const char*, va_list);
using wlSetLogHandler = void (*)(wlLogHandler);

void wlUnheard(const char*, va_list) {}
void wlToStderr(const char* fmt, va_list args) { std::vfprintf(stderr, fmt, args); }

void wlLogTo(wlLogHandler handler) {
    static void* lib = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    if (auto set = reinterpret_cast<wlSetLogHandler>(dlsym(lib, "wl_log_set_handler_client"))) set(handler);
}

struct quietVideoStart {
    quietVideoStart() { wlLogTo(wlUnheard); }
    ~quietVideoStart() { wlLogTo(wlToStderr); }
};
#else
struct quietVideoStart {};
#endif

SDL_Surface* surfaceOf(const Image& img, std::vector<std::uint8_t>& keep) {
    keep = img.straightRGBA(false);
    return SDL_CreateRGBSurfaceWithFormatFrom(keep.data(), img.width(), img.height(), 32, img.width() * 4,
                                              SDL_PIXELFORMAT_RGBA32);
}
}  // namespace

void monitorSize(int& w, int& h) {
    w = h = 0;
    if (!gWindow) return;
    SDL_DisplayMode m;
    int idx = SDL_GetWindowDisplayIndex(gWindow);
    if (SDL_GetDesktopDisplayMode(idx < 0 ? 0 : idx, &m) == 0) {
        w = m.w;
        h = m.h;
    }
}

bool windowFocused() { return input().focused; }

void setWindowSize(int w, int h) {
    if (gWindow) SDL_SetWindowSize(gWindow, w, h);
}

void flashWindow() { flashWanted = true; }

bool FramePacer::draws(PaceClock::time_point now, bool busy) {
    if (!busy && !changed_ && now < due_ && now - lastDraw_ < longest) return false;
    changed_ = false;
    due_ = PaceClock::time_point::max();
    lastDraw_ = now;
    return true;
}

PaceClock::time_point FramePacer::wakeBy() const { return std::min(due_, lastDraw_ + longest); }

void redrawIn(PaceClock::duration d) {
    const auto at = (PaceClock::now() + std::max(d, PaceClock::duration::zero())).time_since_epoch().count();
    auto cur = redrawDue.load();
    while (at < cur && !redrawDue.compare_exchange_weak(cur, at)) {
    }
}

void redrawInTicks(std::int64_t ticks) {
    // Half a tick after the tick before: the frame of that tick, not its neighbour, draws it.
    const PaceClock::duration tick(loopTick.load());
    redrawIn(ticks <= 1 ? PaceClock::duration::zero() : tick * (ticks - 1) + tick / 2);
}

PaceClock::time_point takeRedraw() {
    return PaceClock::time_point(
        PaceClock::duration(redrawDue.exchange(PaceClock::time_point::max().time_since_epoch().count())));
}

void wakeLoop() {
    if (wakePending.exchange(true)) return;
    std::lock_guard l(wakeMu);
    if (wakeEvent == 0) {
        wakePending = false;
        return;
    }
    SDL_Event e{};
    e.type = wakeEvent;
    if (SDL_PushEvent(&e) != 1) wakePending = false;
}

Status runGame(GameLoop& game, const WindowOptions& opt) {
    repeats = KeyRepeats{};
    if (quietVideoStart quiet; SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return fail(std::string("cannot start video: ") + SDL_GetError());
    // Asked for nothing, SDL falls back to drawing off screen when no display opens: a
    // window nobody sees. Only a run that asks for such a driver (tests, the tour) gets one.
    const char* drv = SDL_GetCurrentVideoDriver();
    if (!SDL_getenv("SDL_VIDEODRIVER") && drv && (SDL_strcmp(drv, "offscreen") == 0 || SDL_strcmp(drv, "dummy") == 0)) {
        SDL_Quit();
        return fail("no display to open the window on (the game needs a graphical session: X11 or Wayland)");
    }
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The framebuffer of the window itself (shared memory on X11), not one a renderer keeps.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    Uint32 flags = SDL_WINDOW_SHOWN | (opt.resizable ? SDL_WINDOW_RESIZABLE : 0);
    SDL_Window* win = SDL_CreateWindow(opt.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, opt.width,
                                       opt.height, flags);
    if (!win) {
        SDL_Quit();
        return fail(std::string("cannot open the window: ") + SDL_GetError());
    }
    gWindow = win;
    if (opt.minWidth > 0 || opt.minHeight > 0) SDL_SetWindowMinimumSize(win, opt.minWidth, opt.minHeight);
    std::vector<std::uint8_t> iconPixels;
    if (!opt.icon.empty())
        if (SDL_Surface* s = surfaceOf(opt.icon, iconPixels)) {
            SDL_SetWindowIcon(win, s);
            SDL_FreeSurface(s);
        }
    if (!SDL_GetWindowSurface(win)) {
        SDL_DestroyWindow(win);
        gWindow = nullptr;
        SDL_Quit();
        return fail(std::string("cannot draw in the window: ") + SDL_GetError());
    }
    watchWindow(win);
    SDL_StartTextInput();
    flashWanted = false;  // asked for before there was a window to flash

    Input& in = input();
    Image screen;
    presenter pres;
    windowExposed = false;
    Status result;
    using clock = PaceClock;
    const auto tick = std::chrono::duration_cast<clock::duration>(
        std::chrono::nanoseconds(1'000'000'000 / std::max(1, opt.ticksPerSecond)));
    // The loop's tick holds while it runs; a later loop (or none) starts from the one before.
    struct tickScope {
        PaceClock::rep before;
        ~tickScope() { loopTick = before; }
    } restoreTick{loopTick.exchange(tick.count())};
    {
        std::lock_guard l(wakeMu);
        wakeEvent = SDL_RegisterEvents(1);
        if (wakeEvent == Uint32(-1)) wakeEvent = 0;
        wakePending = false;
    }
    FramePacer pacer(tick);
    (void)takeRedraw();
    auto next = clock::now();
    bool running = true, waited = false;
    while (running) {
        auto now = clock::now();
        if (waited) {
            // The ticks slept through still pass for the game; the one due now runs.
            if (now - next >= tick) {
                const auto missed = (now - next) / tick;
                game.idled(int(std::min<decltype(missed)>(missed, 1 << 30)));
                next += tick * missed;
            }
        } else if (now - next > tick * 8) {
            // Catch up at most a few ticks after a stall instead of spiralling.
            next = now - tick;
        }
        int ticks = 0;
        bool happened = false;
        while (now >= next && ticks < 4) {
            in.endTick();
            happened |= pump(in) > 0;
            // The result is not looked at: a desktop without attention hints shows nothing.
            if (flashWanted.exchange(false)) (void)SDL_FlashWindow(win, SDL_FLASH_UNTIL_FOCUSED);
            if (in.closeRequested || windowGone()) {
                running = false;
                break;
            }
            if (auto st = game.Update(); !st) {
                result = st;
                running = false;
                break;
            }
            next += tick;
            ++ticks;
            if (tickHadInput(in) || game.drawsEveryFrame()) break;
        }
        if (!running) break;
        if (happened) pacer.changed();
        int ow, oh;
        SDL_GetWindowSize(win, &ow, &oh);
        int w = ow, h = oh;
        game.Layout(ow, oh, w, h);
        // Events still queued are the next ticks' input: no waiting for more.
        const bool busy = game.drawsEveryFrame() || anythingHeld(in) || in.hasQueued();
        if (screen.width() != w || screen.height() != h || windowExposed) pacer.changed();
        if (windowExposed) pres.full = true;
        windowExposed = false;
        if (pacer.draws(now, busy)) {
            if (screen.width() != w || screen.height() != h) screen = Image(w, h);
            screen.clear();
            game.Draw(screen);
            // Screen pixels are opaque premultiplied, which equals straight.
            (void)pres.show(win, screen);
        }
        pacer.ask(takeRedraw());
        // Busy: the next tick. Idle: the tick of the next redraw due, unless an event comes first.
        auto until = next;
        waited = !busy && !pacer.keepsPace(next);
        if (waited) {
            const auto ahead = pacer.wakeBy() - next;
            until = next + tick * ((ahead + tick - clock::duration(1)) / tick) + std::chrono::milliseconds(1);
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - clock::now()).count();
            if (ms > 0) (void)SDL_WaitEventTimeout(nullptr, int(std::min<decltype(ms)>(ms, 60'000)));
            // An event keeps the tick pace: never more than one turn a tick.
            until = next;
        }
        auto sleepFor = until - clock::now();
        if (sleepFor > clock::duration::zero()) std::this_thread::sleep_for(sleepFor);
    }
    {
        std::lock_guard l(wakeMu);
        wakeEvent = 0;
    }
    SDL_StopTextInput();
    SDL_DestroyWindow(win);
    gWindow = nullptr;
    // A window that went away leaves errors still to come while the display
    // closes: the watch stays for them.
    if (!windowGone()) unwatchWindow();
    SDL_Quit();
    return result;
}

}  // namespace platform::gfx
