// The order of a burst of input: events that arrive together are handed to the
// ticks so that no tick holds two whose order matters. Each row is a burst as
// the window delivers it between two ticks, and the ticks it takes, written as
// what each tick shows: its text in quotes, the keys that went down in it
// (a "^" before a key held with Control, "+" with Shift), clicks and wheel.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/key_burst.hpp"
#include "platform/gfx/input.hpp"
#include "platform/utf8.hpp"

namespace {

namespace gfx = platform::gfx;
using gfx::InputEvent;
using gfx::Key;

std::string keyName(Key k) {
    switch (k) {
        case Key::Tab: return "Tab";
        case Key::Enter: return "Enter";
        case Key::Backspace: return "Backspace";
        case Key::Escape: return "Escape";
        case Key::Left: return "Left";
        case Key::V: return "V";
        case Key::A: return "A";
        default: return "?";
    }
}

// What one tick shows of the keys that act once: text, control keys, clicks, wheel.
std::string tickShows(const gfx::Input& in) {
    std::string out;
    auto add = [&](std::string s) {
        if (!out.empty()) out += ' ';
        out += s;
    };
    if (!in.typed.empty()) add('"' + platform::utf8::encode(in.typed) + '"');
    for (Key k : {Key::Tab, Key::Enter, Key::Backspace, Key::Escape, Key::Left, Key::A, Key::V}) {
        const bool letter = k == Key::A || k == Key::V;  // a letter counts here only as a shortcut
        if (in.justPressed(k) && (!letter || in.ctrl()))
            add(std::string(in.ctrl() ? "^" : "") + (in.shift() ? "+" : "") + keyName(k));
    }
    if (in.mouseJustPressed(gfx::MouseButton::Left))
        add("click@" + std::to_string(in.mouseX) + "," + std::to_string(in.mouseY));
    if (in.wheelY != 0) add("wheel" + std::to_string(int(in.wheelY)));
    return out;
}

using qvtest::joined;
using qvtest::tapKey;
using qvtest::withKey;
auto keys(std::u32string_view s) { return qvtest::typedKeys(s); }
auto tap(Key k) { return tapKey(k); }
auto with(Key mod, qvtest::burst inner) { return withKey(mod, std::move(inner)); }
auto join(std::initializer_list<qvtest::burst> parts) { return joined(parts); }

struct burstCase {
    const char* name;
    std::vector<InputEvent> events;
    std::vector<std::string> ticks;  // what each tick shows, up to the first that shows nothing
};

TEST(InputQueue, ABurstIsHandedOutInTheOrderItCame) {
    const InputEvent click = InputEvent::buttonDown(40, 50), release = InputEvent::buttonUp(40, 50);
    const std::vector<burstCase> cases = {
        {"text, Tab, text", join({keys(U"alpha"), tap(Key::Tab), keys(U"bravo")}), {"\"alpha\"", "Tab", "\"bravo\""}},
        {"Shift+Tab back", join({keys(U"ab"), with(Key::ShiftLeft, tap(Key::Tab)), keys(U"c")}),
         {"\"ab\"", "+Tab", "\"c\""}},
        {"Shift let go before the next Tab", join({with(Key::ShiftLeft, tap(Key::Tab)), tap(Key::Tab)}),
         {"+Tab", "Tab"}},
        {"Backspace, then text", join({keys(U"alpq"), tap(Key::Backspace), keys(U"ha")}),
         {"\"alpq\"", "Backspace", "\"ha\""}},
        {"text, Enter, text", join({keys(U"go"), tap(Key::Enter), keys(U"x")}), {"\"go\"", "Enter", "\"x\""}},
        {"a click between two texts", join({keys(U"ab"), {InputEvent::motion(40, 50), click, release}, keys(U"cd")}),
         {"\"ab\"", "click@40,50", "\"cd\""}},
        {"a move after a click waits", {click, InputEvent::motion(90, 90), release}, {"click@40,50", ""}},
        {"multi-byte text around a Tab", join({keys(U"\u00e4\u6f22"), tap(Key::Tab), keys(U"\U0001F600\u00df")}),
         {"\"\u00e4\u6f22\"", "Tab", "\"\U0001F600\u00df\""}},
        {"Ctrl+V between texts", join({keys(U"ab"), with(Key::ControlLeft, tap(Key::V)), keys(U"c")}),
         {"\"ab\"", "^V", "\"c\""}},
        {"a Control let go before a key does not hold for it",
         join({with(Key::ControlLeft, tap(Key::A)), tap(Key::Backspace)}), {"^A", "Backspace"}},
        {"two control keys", join({tap(Key::Left), tap(Key::Left)}), {"Left", "Left"}},
        {"wheel steps stay together", {InputEvent::wheel(0, 1), InputEvent::motion(5, 5), InputEvent::wheel(0, 2)},
         {"wheel3"}},
        {"text and wheel apart", join({keys(U"a"), {InputEvent::wheel(0, 1)}, keys(U"b")}),
         {"\"a\"", "wheel1", "\"b\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gfx::Input in;
        for (const auto& e : c.events) in.queue(e);
        std::vector<std::string> seen;
        for (int t = 0; t < 40 && (in.hasQueued() || seen.size() < c.ticks.size()); ++t) {
            in.endTick();
            in.takeQueued();
            seen.push_back(tickShows(in));
        }
        // Ticks that only let keys go show nothing; the row lists them only where they matter.
        std::erase_if(seen, [](const std::string& s) { return s.empty(); });
        std::vector<std::string> want = c.ticks;
        std::erase_if(want, [](const std::string& s) { return s.empty(); });
        EXPECT_EQ(seen, want);
        EXPECT_FALSE(in.hasQueued());
    }
}

TEST(InputQueue, KeysHeldCountTheirTicksAndLetGoAfterTheBurst) {
    gfx::Input in;
    for (const auto& e : join({tap(Key::Tab), keys(U"ab")})) in.queue(e);
    in.endTick();
    in.takeQueued();
    EXPECT_TRUE(in.justPressed(Key::Tab));
    in.endTick();
    in.takeQueued();
    EXPECT_TRUE(in.pressed(Key::Tab)) << "a key let go in a tick still holds for it";
    EXPECT_FALSE(in.justPressed(Key::Tab)) << "one press acted on twice";
    in.endTick();
    in.takeQueued();
    EXPECT_FALSE(in.pressed(Key::Tab));
    EXPECT_FALSE(in.pressed(Key::A));
    // A key held across ticks counts them, as key repeat needs.
    in.queue(InputEvent::keyDown(Key::Backspace));
    for (int t = 1; t <= 30; ++t) {
        in.endTick();
        in.takeQueued();
        ASSERT_EQ(in.duration(Key::Backspace), t);
    }
}

// The window's key events through the repeat filter: a press marked as a
// repeat sooner than a system repeat could come is a press (a program typing
// a key twice within a few ms), a system repeat of a key held past the delay
// is dropped, and so is every repeat after it until the key goes up.
TEST(InputQueue, AQuickSecondPressIsAPressAndSystemRepeatsAreDropped) {
    struct ev {
        Key key;
        bool down, repeat;
        std::uint32_t ms;
        bool taken;
    };
    const auto dn = [](Key k, std::uint32_t ms) { return ev{k, true, false, ms, true}; };
    const auto up = [](Key k, std::uint32_t ms) { return ev{k, false, false, ms, true}; };
    const auto press = [](Key k, std::uint32_t ms) { return ev{k, true, true, ms, true}; };  // marked, yet a press
    const auto drop = [](Key k, std::uint32_t ms) { return ev{k, true, true, ms, false}; };
    const std::uint32_t soon = gfx::KeyRepeats::soonest;
    struct {
        const char* name;
        std::vector<ev> events;
    } cases[] = {
        {"Tab Tab at 1 ms a key", {dn(Key::Tab, 1000), press(Key::Tab, 1001), up(Key::Tab, 1002)}},
        {"Backspace three times", {dn(Key::Backspace, 0), press(Key::Backspace, 1), press(Key::Backspace, 2),
                                   up(Key::Backspace, 3)}},
        {"held past the delay", {dn(Key::Left, 1000), drop(Key::Left, 1500), drop(Key::Left, 1533),
                                 drop(Key::Left, 1566), up(Key::Left, 1580)}},
        {"pressed twice at once, then held", {dn(Key::Tab, 1000), press(Key::Tab, 1002), drop(Key::Tab, 1600),
                                              drop(Key::Tab, 1633), up(Key::Tab, 1650)}},
        {"once repeating, a quick repeat is a repeat", {dn(Key::A, 0), drop(Key::A, 400), drop(Key::A, 401)}},
        {"just before and at the soonest", {dn(Key::A, 0), press(Key::A, soon - 1), drop(Key::A, 2 * soon - 1)}},
        {"a repeat of a key that went down elsewhere", {drop(Key::Enter, 5), up(Key::Enter, 9)}},
        {"up and down again starts afresh", {dn(Key::A, 0), drop(Key::A, 500), up(Key::A, 510), dn(Key::A, 520),
                                             press(Key::A, 521)}},
        {"keys count apart", {dn(Key::A, 0), dn(Key::B, 300), press(Key::B, 301), drop(Key::A, 302)}},
        {"the window's time wraps", {dn(Key::Tab, 0xfffffff0u), press(Key::Tab, 5), drop(Key::Tab, 500)}},
    };
    for (const auto& c : cases) {
        gfx::KeyRepeats f;
        for (std::size_t i = 0; i < c.events.size(); ++i) {
            const ev& e = c.events[i];
            EXPECT_EQ(f.take(e.key, e.down, e.repeat, e.ms), e.taken) << c.name << ", event " << i;
        }
    }
}

}  // namespace
