// Game: the one application object. It owns the current screen, the event
// queue through which background tasks reach the frame loop, the canvas and
// the session of the signed-in user.
#pragma once
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "desk/ui/draw.hpp"
#include "desk/ui/latest.hpp"
#include "platform/context.hpp"
#include "platform/error.hpp"
#include "platform/gfx/app.hpp"

namespace auth {
struct Account;
struct Client;
}

namespace desk {

struct Assets;
class Game;

// The scripted tour's inputs (empty outside tour mode).
struct AutoCredentials {
    std::string Login, Password, Email;
    bool Register = false;
    int Race = 0;
    bool AllowUnverified = false;
    bool AccountTour = false;
    std::string AuthKey;  // the authenticator key of an account with two-factor login on (base32)
};

struct Config {
    std::string Server;
    std::string ShotDir;  // not empty: tour mode
    AutoCredentials Auto;
    std::string StateDir;  // empty: the default folder
    bool NoUpdate = false;
};

struct session {
    std::string LoginURL, Token, Username;
};

// Every screen: draw paints one frame and runs its widgets' click tests;
// update handles one tick of input.
class scene {
public:
    virtual ~scene() = default;
    virtual void draw(Game& g, Image& dst) = 0;
    virtual void update(Game& g) = 0;
    // The screen stops being the current one (Game::show): what it started
    // in the background ends with it.
    virtual void close() {}
};
using scenePtr = std::shared_ptr<scene>;
// A continuation that makes the next screen.
using sceneMaker = std::function<scenePtr()>;

// The event queue: 64 places; posts beyond that wait in an overflow line that
// moves up as the frame loop makes room, so a sender never blocks and no
// thread is started per callback. The line is bounded: past maxWaiting a post
// is dropped (false), with a log line when dropping starts. A callback that
// holds a server's frame is posted with its size: the frames held are bounded
// by maxBytes too, and a reader waits for room (waitRoom) before it posts.
class eventQueue {
public:
    static constexpr std::size_t capacity = 64;
    static constexpr std::size_t maxWaiting = 4096;
    static constexpr std::size_t maxBytes = std::size_t(16) << 20;
    bool post(std::function<void()> fn, std::size_t bytes = 0);
    // Takes the next callback without waiting; bytes, when given, gets the size it was posted with.
    std::optional<std::function<void()>> take(std::size_t* bytes = nullptr);
    std::size_t queued();
    // The bytes of the frames the queued callbacks hold.
    std::size_t held();
    // Waits until bytes more fit under maxBytes (always when none are held)
    // or ctx is done; false then.
    bool waitRoom(const platform::Context& ctx, std::size_t bytes);

private:
    struct item {
        std::function<void()> fn;
        std::size_t bytes = 0;
    };
    bool fits(std::size_t bytes) const { return held_ == 0 || held_ + bytes <= maxBytes; }
    std::mutex mu_;
    std::condition_variable room_;
    std::deque<item> q_;
    std::deque<item> overflow_;
    std::size_t held_ = 0;
    bool dropping_ = false;
};

// What one tick takes from the queue at most: callbacks (every one a full
// queue holds) and bytes of frames (at least one callback runs).
inline constexpr std::size_t queueRunsPerTick = eventQueue::capacity + eventQueue::maxWaiting;
inline constexpr std::size_t queueBytesPerTick = std::size_t(1) << 20;

// One step of the scripted tour, run every tick in tour mode.
class tourState {
public:
    virtual ~tourState() = default;
    virtual void update(Game& g) = 0;
};

struct resNotice {
    bool checked = false, show = false;
    bool notSaved = false;  // "Do not show again" could not be written
    int w = 0, h = 0;
};
struct outdatedNotice {
    bool show = false;
};
// Seconds between two update polls.
inline constexpr std::chrono::seconds updatePollEvery{300};
struct updatePollState {
    std::chrono::steady_clock::time_point at{};  // the start of the last poll
    bool busy = false;
    bool started = false;  // at is set
};

// Ends the frame loop normally.
extern const platform::Error errQuit;

class Game : public platform::gfx::GameLoop {
public:
    explicit Game(Config c);
    // Cancels the tasks of its screens and waits for them.
    ~Game() override;

    Config cfg;
    std::shared_ptr<Assets> assets;
    std::weak_ptr<desk::scene> shownScene;  // the screen of the last tick: its drawing caches go with it
    session sess;
    std::shared_ptr<const auth::Account> me;
    // The account's loads (home, the account screen): only the newest asked sets me.
    latestSlot accountLoads;
    scenePtr scene;
    std::shared_ptr<eventQueue> events = std::make_shared<eventQueue>();
    int w = 1280, h = 720;
    Image canvas;
    std::uint64_t frame = 0;
    std::uint64_t drawn = 0;  // frames drawn; several ticks may pass between two
    std::string shotName;
    std::unique_ptr<tourState> tour;
    bool quit = false;
    int quitCode = 0;
    std::optional<session> superSess;
    std::shared_ptr<const auth::Account> superMe;
    resNotice res;
    outdatedNotice old;
    updatePollState poll;
    std::string note;
    // The direct conversations of each visit, by user and world, kept for the
    // session: the channel keys with the other player's id (0 when unknown).
    std::map<std::string, std::map<std::string, std::int64_t>> chatDirects;

    // Tasks that refer to this Game (the play screen's link and its helpers):
    // they end before it does.
    platform::TaskGroup tasks;

    // Queues fn for the frame loop; callable from any task; never waits.
    void post(std::function<void()> fn) {
        events->post(std::move(fn));
        platform::gfx::wakeLoop();
    }
    // A poster that outlives the Game safely (for background tasks).
    std::function<void(std::function<void()>)> poster() const;

    // The frame loop's tick, frame and window size.
    platform::Status Update() override;
    void Draw(Image& screen) override;
    void Layout(int outsideW, int outsideH, int& w, int& h) override;

    // Makes next the current screen and closes the one it replaces; the one
    // way screens change.
    void show(scenePtr next);

    void shot(std::string name) { shotName = std::move(name); }
    void saveShot(const std::string& name);
    void signOut();
    // A login-server client for the session's address and this program's version.
    auth::Client client() const;
    // A signed-in account with the super-admin flag.
    bool isSuperAccount() const;
    // Puts the admin's own session back while a persona is played.
    void restoreSuper();
    void showOutdated();

    // The small-screen notice.
    void checkResolution();
    bool updateResNotice();
    void drawResNotice(Image& dst);
    void drawOutdated(Image& dst);
    void pollUpdate();

    void idled(int ticks) override { frame += std::uint64_t(std::max(0, ticks)); }
    // The tour's pictures are taken from frames it counts.
    bool drawsEveryFrame() override { return tour != nullptr; }
};

// Whether a caret blinking every 30 ticks is shown this frame; asks for the
// frame that turns it.
bool caretBlink(const Game& g);

// The screen behind self when it is still the current one, else none: a late
// result for a screen the player has left must not write into the new state.
template <class S>
std::shared_ptr<S> stillCurrent(const std::weak_ptr<S>& self, const Game& g) {
    auto s = self.lock();
    if (!s || g.scene.get() != static_cast<const scene*>(s.get())) return nullptr;
    return s;
}

// The size of the monitor that shows the window (replaceable for tests).
extern std::function<void(int&, int&)> monitorSizeHook;

// Whether two login addresses name the same server.
bool sameServer(std::string_view a, std::string_view b);
// Whether a sign-in may be sent to this login address; the error says why not.
platform::Status checkLoginAddress(std::string_view address);

// Reads the embedded typeface (once); the program cannot run without it.
platform::Status loadFontOnce();

// Makes the scripted tour's state for a run in tour mode (cfg.ShotDir set).
using tourMaker = std::function<std::unique_ptr<tourState>(const Config&)>;

// Builds the Game and runs the frame loop: the exit status, or an error. In
// tour mode the tour comes from makeTour (none: the screens are only pictured).
platform::Expect<int> Run(Config cfg, const tourMaker& makeTour = {});

}  // namespace desk
