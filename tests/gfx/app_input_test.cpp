// The window loop's keys over the dummy video driver: a press released within
// one tick, and a press that several ticks before a frame would forget, both
// reach the frame that draws the widgets; a chord whose modifier comes up at
// once after its key is still a chord; a loop that draws every tick
// draws each tick before the next runs, even when catching up; a key pressed
// again within a millisecond counts again, a held key's system repeats do not;
// a drop's files keep their drop across ticks.
#include "platform/gfx/app.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/input.hpp"

namespace {

namespace gfx = platform::gfx;

void pushKey(Uint32 type, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = type;
    e.key.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// A loop at the window's own size.
class keyLoop : public gfx::GameLoop {
public:
    void Layout(int ow, int oh, int& w, int& h) override {
        w = ow;
        h = oh;
    }
};

// Taps Enter (down and up before the next tick reads them) in every tick, and
// in between holds Space and taps it again without a tick seeing it up; counts
// what the ticks and the frames saw.
class tapLoop final : public keyLoop {
public:
    int ticks = 0, frames = 0;
    int enterTicks = 0, enterFrames = 0, spacePresses = 0;

    platform::Status Update() override {
        ++ticks;
        auto& in = gfx::input();
        if (in.justPressed(gfx::Key::Enter)) ++enterTicks;
        if (in.justPressed(gfx::Key::Space)) ++spacePresses;
        if (ticks >= 200) {
            SDL_Event q{};
            q.type = SDL_QUIT;
            SDL_PushEvent(&q);
            return {};
        }
        if (ticks % 2 == 0) {
            pushKey(SDL_KEYDOWN, SDLK_RETURN);
            pushKey(SDL_KEYUP, SDLK_RETURN);
        }
        if (ticks == 10) pushKey(SDL_KEYDOWN, SDLK_SPACE);
        if (ticks == 20) {
            pushKey(SDL_KEYUP, SDLK_SPACE);
            pushKey(SDL_KEYDOWN, SDLK_SPACE);
        }
        return {};
    }
    void Draw(gfx::Image&) override {
        ++frames;
        if (gfx::input().justPressed(gfx::Key::Enter)) ++enterFrames;
    }
};

TEST(WindowLoop, EveryTappedKeyReachesTheNextFrame) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    gfx::input() = gfx::Input{};
    tapLoop loop;
    // Ticks far shorter than a frame, so that each frame has several due.
    gfx::WindowOptions opt{.title = "keys", .width = 64, .height = 48, .resizable = false, .ticksPerSecond = 20000};
    ASSERT_TRUE(gfx::runGame(loop, opt));
    ASSERT_GT(loop.enterTicks, 50);
    EXPECT_EQ(loop.enterFrames, loop.enterTicks) << "a tap seen by a tick but by no frame";
    EXPECT_EQ(loop.spacePresses, 2) << "released and pressed again between two ticks is a second press";
    gfx::input() = gfx::Input{};
}

// Control goes down in one tick; A goes down and up and Control up in the
// next, as a quick Ctrl+A arrives when the loop wakes on the first event.
class chordLoop final : public keyLoop {
public:
    int ticks = 0, aPresses = 0, aWithCtrl = 0, ctrlAfter = 0;

    platform::Status Update() override {
        ++ticks;
        auto& in = gfx::input();
        if (in.justPressed(gfx::Key::A)) {
            ++aPresses;
            if (in.ctrl()) ++aWithCtrl;
        }
        if (ticks > 12 && in.ctrl()) ++ctrlAfter;
        if (ticks == 10) pushKey(SDL_KEYDOWN, SDLK_LCTRL);
        if (ticks == 11) {
            pushKey(SDL_KEYDOWN, SDLK_a);
            pushKey(SDL_KEYUP, SDLK_a);
            pushKey(SDL_KEYUP, SDLK_LCTRL);
        }
        // An event every tick keeps the idle loop from waiting between them.
        SDL_Event e{};
        e.type = ticks >= 30 ? SDL_QUIT : SDL_MOUSEMOTION;
        SDL_PushEvent(&e);
        return {};
    }
    void Draw(gfx::Image&) override {}
};

TEST(WindowLoop, AModifierReleasedInTheTickOfItsChordStillHolds) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    gfx::input() = gfx::Input{};
    chordLoop loop;
    gfx::WindowOptions opt{.title = "chord", .width = 64, .height = 48, .resizable = false, .ticksPerSecond = 20000};
    ASSERT_TRUE(gfx::runGame(loop, opt));
    EXPECT_EQ(loop.aPresses, 1);
    EXPECT_EQ(loop.aWithCtrl, 1) << "Ctrl+A read as a plain A";
    EXPECT_EQ(loop.ctrlAfter, 0) << "Control still held after the tick it was let go in";
    gfx::input() = gfx::Input{};
}

// Files dropped on the window: the window marks where a drop begins and ends,
// and hands on its files a tick each; the ticks tell which drop each file is
// of. A file handed on without the marks is a drop of its own.
class dropLoop final : public keyLoop {
public:
    int ticks = 0;
    std::vector<std::pair<std::uint64_t, std::string>> files;  // drop, file

    static void push(Uint32 type, const char* file = nullptr) {
        SDL_Event e{};
        e.type = type;
        e.drop.file = file ? SDL_strdup(file) : nullptr;
        SDL_PushEvent(&e);
    }
    platform::Status Update() override {
        ++ticks;
        auto& in = gfx::input();
        for (const auto& f : in.dropped) files.emplace_back(in.drop, f);
        if (ticks == 5) {
            push(SDL_DROPBEGIN);
            push(SDL_DROPFILE, "/pictures/a.png");
            push(SDL_DROPFILE, "/pictures/b.png");
            push(SDL_DROPCOMPLETE);
            push(SDL_DROPFILE, "/pictures/c.png");
            push(SDL_DROPFILE, "/pictures/d.png");
            push(SDL_DROPBEGIN);
            push(SDL_DROPFILE, "/pictures/e.png");
            push(SDL_DROPCOMPLETE);
        }
        SDL_Event e{};
        e.type = ticks >= 30 ? SDL_QUIT : SDL_MOUSEMOTION;
        SDL_PushEvent(&e);
        return {};
    }
    void Draw(gfx::Image&) override {}
};

TEST(WindowLoop, DroppedFilesComeATickEachAndTellTheirDrop) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    gfx::input() = gfx::Input{};
    dropLoop loop;
    gfx::WindowOptions opt{.title = "drop", .width = 64, .height = 48, .resizable = false, .ticksPerSecond = 20000};
    ASSERT_TRUE(gfx::runGame(loop, opt));
    ASSERT_EQ(loop.files.size(), 5u);
    const char* names[] = {"/pictures/a.png", "/pictures/b.png", "/pictures/c.png", "/pictures/d.png",
                           "/pictures/e.png"};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(loop.files[i].second, names[i]) << "each file once, in order";
    const auto dropOf = [&](std::size_t i) { return loop.files[i].first; };
    EXPECT_EQ(dropOf(0), dropOf(1)) << "one drop, though its files came in two ticks";
    EXPECT_NE(dropOf(2), dropOf(1)) << "a file after the drop's end";
    EXPECT_NE(dropOf(3), dropOf(2)) << "a file without marks is a drop of its own";
    EXPECT_NE(dropOf(4), dropOf(3));
    gfx::input() = gfx::Input{};
}

// Draws every tick and asks for a picture every fifth tick, as the tour does;
// checks that the frame drawn next shows the tick that asked, not a later one.
class pictureLoop final : public keyLoop {
public:
    int ticks = 0, asked = 0, pictures = 0, late = 0;

    platform::Status Update() override {
        if (++ticks >= 400) {
            SDL_Event q{};
            q.type = SDL_QUIT;
            SDL_PushEvent(&q);
        }
        if (ticks % 5 == 0) asked = ticks;
        return {};
    }
    void Draw(gfx::Image&) override {
        if (!asked) return;
        ++pictures;
        late += ticks != asked;
        asked = 0;
    }
    bool drawsEveryFrame() override { return true; }
};

TEST(WindowLoop, ALoopThatDrawsEveryTickShowsTheTickThatAskedForAPicture) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    pictureLoop loop;
    // Ticks far shorter than a frame, so that each frame has several due.
    gfx::WindowOptions opt{.title = "pictures", .width = 64, .height = 48, .resizable = false,
                           .ticksPerSecond = 20000};
    ASSERT_TRUE(gfx::runGame(loop, opt));
    EXPECT_GE(loop.pictures, 70);
    EXPECT_EQ(loop.late, 0) << "a picture drawn after later ticks had run";
}

// Keys as X11 hands them on when a program types: Tab pressed, then released
// and pressed again within a millisecond, which the video library gives as a
// press marked as a repeat with no release between; and Left held past the
// system's delay, whose repeats the kit makes itself. The events carry the
// window's times they would have, so nothing rests on the machine's speed.
class repeatLoop final : public keyLoop {
public:
    int ticks = 0, tabPresses = 0, leftPresses = 0;

    static void keyAt(Uint32 type, SDL_Keycode sym, bool repeat, Uint32 ms) {
        SDL_Event e{};
        e.type = type;
        e.key.type = type;
        e.key.timestamp = ms;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.sym = sym;
        // Added as it is: a push would stamp it with the time now.
        ASSERT_EQ(SDL_PeepEvents(&e, 1, SDL_ADDEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 1) << SDL_GetError();
    }
    platform::Status Update() override {
        ++ticks;
        auto& in = gfx::input();
        tabPresses += in.justPressed(gfx::Key::Tab);
        leftPresses += in.justPressed(gfx::Key::Left);
        if (ticks == 5) {
            keyAt(SDL_KEYDOWN, SDLK_TAB, false, 1000);
            keyAt(SDL_KEYDOWN, SDLK_TAB, true, 1001);
            keyAt(SDL_KEYDOWN, SDLK_TAB, true, 1002);
            keyAt(SDL_KEYUP, SDLK_TAB, false, 1003);
        }
        if (ticks == 10) keyAt(SDL_KEYDOWN, SDLK_LEFT, false, 2000);
        if (ticks == 12) {
            keyAt(SDL_KEYDOWN, SDLK_LEFT, true, 2500);
            keyAt(SDL_KEYDOWN, SDLK_LEFT, true, 2533);
        }
        if (ticks == 14) keyAt(SDL_KEYUP, SDLK_LEFT, false, 2540);
        SDL_Event e{};
        e.type = ticks >= 30 ? SDL_QUIT : SDL_MOUSEMOTION;
        SDL_PushEvent(&e);
        return {};
    }
    void Draw(gfx::Image&) override {}
};

TEST(WindowLoop, AKeyTypedTwiceAtOnceCountsTwiceAndAHeldKeyOnce) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    gfx::input() = gfx::Input{};
    repeatLoop loop;
    gfx::WindowOptions opt{.title = "repeats", .width = 64, .height = 48, .resizable = false, .ticksPerSecond = 20000};
    ASSERT_TRUE(gfx::runGame(loop, opt));
    EXPECT_EQ(loop.tabPresses, 3) << "a press a millisecond after the last one is a press";
    EXPECT_EQ(loop.leftPresses, 1) << "the system's repeats of a held key are dropped";
    gfx::input() = gfx::Input{};
}

}  // namespace
