// The play screen's dialog slot without a server: what asking, the keys and
// closing do to the one open dialog.
#include <gtest/gtest.h>

#include <optional>

#include "common/fresh_ui.hpp"
#include "common/frame_input.hpp"
#include "desk/game.hpp"
#include "desk/play/dialog.hpp"
#include "platform/gfx/input.hpp"

namespace desk {
namespace {

namespace gfx = platform::gfx;

// One tick of the dialog's keys with k just pressed (none: no key).
bool dialogKeyTick(playDialog& d, std::optional<gfx::Key> k) {
    // The input is one global, so it is cleared both before the tick and after it: a key left held
    // would reach the next case or the next test.
    gfx::input() = gfx::Input{};
    if (k) gfx::input().held[int(*k)] = 1;
    const bool took = d.update();
    gfx::input() = gfx::Input{};
    return took;
}

TEST(PlayDialog, TheLastAskWinsAndATextAskFocusesItsInput) {
    playDialog d;
    EXPECT_FALSE(d.isOpen());
    // A closed dialog shows null, which is why the tests assert that it is open before they read
    // through shown().
    EXPECT_EQ(d.shown(), nullptr);
    // "Taken." is an error known before anything is typed. It must show at once, while the check
    // stays uncalled until something asks it, as the direct call with an empty string does below.
    d.askText("Name your castle", {"Pick a name."}, field{.label = "Name", .max = 20},
              [](const std::string& v) { return v.empty() ? "Type a name." : ""; }, "Taken.", {{"OK", nullptr}});
    ASSERT_TRUE(d.isOpen());
    ASSERT_TRUE(d.shown()->input);
    EXPECT_TRUE(d.shown()->input->focused);
    EXPECT_EQ(d.shown()->err, "Taken.");
    EXPECT_EQ(d.shown()->validate(""), "Type a name.");
    // Asked without closing the first dialog, so this replaces an open one. The input and the
    // error must go with it, or a plain question would inherit the old field and "Taken.".
    d.ask("Demolish?", {"Demolish the leafhome?"}, {{"Demolish", nullptr}, {"Cancel", nullptr}});
    ASSERT_TRUE(d.isOpen());
    EXPECT_EQ(d.shown()->title, "Demolish?");
    EXPECT_FALSE(d.shown()->input) << "nothing of the text ask is left";
    EXPECT_TRUE(d.shown()->err.empty());
    EXPECT_EQ(d.shown()->buttons.size(), 2u);
    d.close();
    EXPECT_FALSE(d.isOpen());
}

TEST(PlayDialog, AnOpenDialogTakesEveryTickAndEscapeClosesIt) {
    struct {
        const char* name;
        bool open, withInput;
        std::optional<gfx::Key> key;
        bool took, openAfter;
    } cases[] = {
        {"closed", false, false, gfx::Key::Escape, false, false},
        {"open, no key", true, false, std::nullopt, true, true},
        {"open, a key of the map", true, false, gfx::Key::W, true, true},
        {"open, Escape", true, false, gfx::Key::Escape, true, false},
        {"with an input, Enter leaves it open until drawn", true, true, gfx::Key::Enter, true, true},
        {"with an input, Escape", true, true, gfx::Key::Escape, true, false},
    };
    // An open dialog reports the tick as taken even with no key down or with W, so the map below
    // never acts on it. A closed one must leave Escape to others. Enter changes nothing here
    // because the helper only updates, and buttons are pressed while drawing.
    for (const auto& c : cases) {
        playDialog d;
        if (c.open && c.withInput)
            d.askText("t", {}, field{.label = "n"}, nullptr, "", {{"OK", nullptr}});
        else if (c.open)
            d.ask("t", {}, {{"OK", nullptr}});
        EXPECT_EQ(dialogKeyTick(d, c.key), c.took) << c.name;
        EXPECT_EQ(d.isOpen(), c.openAfter) << c.name;
    }
}

// The dialog as the play screen hosts it: its keys in the update, its buttons while drawn.
struct dialogHost : scene {
    playDialog d;
    void update(Game&) override { d.update(); }
    void draw(Game& g, Image& dst) override { d.draw(g, dst); }
};

// A game whose one scene is the dialog's host, fed whole frames of input.
class HostedDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(loadFontOnce());
        g.scene = host;
    }
    qvtest::FreshUI fresh;
    Game g{Config{}};
    Image screen{1280, 720};
    std::shared_ptr<dialogHost> host = std::make_shared<dialogHost>();
};

TEST_F(HostedDialog, KeysTypedInOneFrameReachTheFieldInTheOrderTheyCame) {
    using namespace qvtest;
    using K = gfx::Key;
    struct Case {
        const char* name;
        burst keys;
        std::optional<std::string> saved;  // none: still open
        std::string left;                  // the field's text when still open
    };
    // In the third case Left steps back over one whole character, so the last one typed lands
    // between the first two. A caret counting bytes would split a character instead. In the first
    // case the "x" after Enter must not reach the saved name.
    const std::vector<Case> cases = {
        {"text, Enter, text", joined({typedKeys(U"Keep"), tapKey(K::Enter), typedKeys(U"x")}), "Keep", ""},
        {"Backspace, then text, Enter",
         joined({typedKeys(U"Kees"), tapKey(K::Backspace), typedKeys(U"p"), tapKey(K::Enter)}), "Keep", ""},
        {"multi-byte text around a Left",
         joined({typedKeys(U"\u00e4\u6f22"), tapKey(K::Left), typedKeys(U"\U0001F600")}), std::nullopt,
         "\u00e4\U0001F600\u6f22"},
        {"text, Escape, text", joined({typedKeys(U"Kee"), tapKey(K::Escape), typedKeys(U"p")}), std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::string> saved;
        // The button's callback gets no text, so the check, which runs first, records the value it
        // was given and Save copies it from there.
        auto typed = std::make_shared<std::string>();
        host->d.askText("Name your castle", {}, field{.label = "Castle name", .max = 20},
                        [typed](const std::string& v) {
                            *typed = v;
                            return std::string();
                        },
                        "", {{"Save", [&saved, typed] { saved = *typed; }}, {"Cancel", nullptr}});
        frameBurst(g, screen, c.keys);
        EXPECT_EQ(saved, c.saved);
        // An empty saved stands for two outcomes, still open and closed by Escape. The case's name
        // tells them apart, so renaming the Escape case would change what is expected.
        const bool escaped = std::string_view(c.name).find("Escape") != std::string_view::npos;
        EXPECT_EQ(host->d.isOpen(), !c.saved && !escaped);
        if (host->d.isOpen()) {
            EXPECT_EQ(host->d.shown()->input->value, c.left);
        }
        // The host outlives the loop, but Save refers to this round's saved, so no dialog may stay
        // open past it.
        host->d.close();
    }
}

// Enter presses the first button only where there is an input, and only once its check passes.
TEST_F(HostedDialog, EnterSavesACheckedInputAndNothingWithoutOne) {
    using namespace qvtest;
    using K = gfx::Key;
    int ran = 0;
    field name;
    name.value = "A#";
    host->d.askText("Name your castle", {"Pick a name."}, name,
                    [](const std::string& v) { return v.find('#') == std::string::npos ? "" : "Letters only."; }, "",
                    {{"Save", [&] { ++ran; }}, {"Cancel", nullptr}});
    // One line of text adds 20 and the input 84 to a fixed 70 + 56, giving 230.
    EXPECT_DOUBLE_EQ(host->d.shown()->height(), 70 + 20 + 56 + 84);
    frameBurst(g, screen, tapKey(K::Enter));
    ASSERT_TRUE(host->d.isOpen());
    EXPECT_EQ(host->d.shown()->err, "Letters only.");
    EXPECT_EQ(ran, 0);
    // Control+A selects the refused "A#" so that typing replaces it. Without that the "#" would
    // remain and the check would fail again.
    frameBurst(g, screen, joined({withKey(K::ControlLeft, tapKey(K::A)), typedKeys(U"Avalon"), tapKey(K::Enter)}));
    EXPECT_FALSE(host->d.isOpen());
    EXPECT_EQ(ran, 1);
    host->d.ask("Report", {"one", "two", "three"}, {{"OK", [&] { ++ran; }}});
    // The same sum with three lines and no input: 70 + 3 * 20 + 56 = 186.
    EXPECT_DOUBLE_EQ(host->d.shown()->height(), 186);
    frameBurst(g, screen, tapKey(K::Enter));
    EXPECT_TRUE(host->d.isOpen());
    // Still 1 from the earlier save: Enter did not press OK.
    EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace desk
