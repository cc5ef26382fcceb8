// The play screen's dialog slot without a server: what asking, the keys and
// closing do to the one open dialog.
#include <gtest/gtest.h>

#include <optional>

#include "desk/play/dialog.hpp"
#include "platform/gfx/input.hpp"

namespace desk {
namespace {

namespace gfx = platform::gfx;

// One tick of the dialog's keys with k just pressed (none: no key).
bool dialogKeyTick(playDialog& d, std::optional<gfx::Key> k) {
    gfx::input() = gfx::Input{};
    if (k) gfx::input().held[int(*k)] = 1;
    const bool took = d.update();
    gfx::input() = gfx::Input{};
    return took;
}

TEST(PlayDialog, TheLastAskWinsAndATextAskFocusesItsInput) {
    playDialog d;
    EXPECT_FALSE(d.isOpen());
    EXPECT_EQ(d.shown(), nullptr);
    d.askText("Name your castle", {"Pick a name."}, field{.label = "Name", .max = 20},
              [](const std::string& v) { return v.empty() ? "Type a name." : ""; }, "Taken.", {{"OK", nullptr}});
    ASSERT_TRUE(d.isOpen());
    ASSERT_TRUE(d.shown()->input);
    EXPECT_TRUE(d.shown()->input->focused);
    EXPECT_EQ(d.shown()->err, "Taken.");
    EXPECT_EQ(d.shown()->validate(""), "Type a name.");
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

}  // namespace
}  // namespace desk
