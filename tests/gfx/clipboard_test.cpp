// The clipboard through SDL, over the dummy video driver's own clipboard.
#include "platform/gfx/clipboard.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

namespace gfx = platform::gfx;

// Starts SDL's video subsystem once for the suite; the driver name goes into the environment
// first, because SDL reads it during initialisation.
class Clipboard : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
};

TEST_F(Clipboard, TextComesBackAsValidUTF8) {
    struct Case {
        const char* name;
        std::string put, want;
    };
    // The literals are split after a hex escape because a following b or c would be read as
    // another hex digit. Each of the three surrogate bytes becomes its own U+FFFD, and the length
    // 7 carries the text past its NUL.
    const Case cases[] = {
        {"plain", "hello", "hello"},
        {"beyond the Basic Multilingual Plane, whole", "dice \xf0\x9f\x8e\xb2 and \xf0\x90\x8d\x88",
         "dice \xf0\x9f\x8e\xb2 and \xf0\x90\x8d\x88"},
        {"stray bytes and a lone surrogate", "a\xff" "b\xed\xa0\x80" "c", "a\xef\xbf\xbd" "b\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" "c"},
        {"up to the first NUL", std::string("one\0two", 7), "one"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Different text goes in first, so a put that did nothing would show, also in the empty
        // case.
        gfx::setClipboardText("something else");
        gfx::setClipboardText(c.put);
        EXPECT_EQ(gfx::clipboardText(), c.want);
    }
}

TEST_F(Clipboard, APasteIsCutAtAMillionUTF16Units) {
    const std::size_t limit = 1 << 20;
    gfx::setClipboardText(std::string(limit + 5, 'a'));
    EXPECT_EQ(gfx::clipboardText().size(), limit);
    // A rune outside the plane counts two units; it is not cut in half.
    auto withDie = [](std::size_t n) {
        std::string s(n, 'a');
        s.append("\xf0\x9f\x8e\xb2");
        return s;
    };
    // One unit is left and the die needs two, so it is dropped whole; with limit - 2 it just fits.
    gfx::setClipboardText(withDie(limit - 1));
    EXPECT_EQ(gfx::clipboardText(), std::string(limit - 1, 'a'));
    gfx::setClipboardText(withDie(limit - 2));
    EXPECT_EQ(gfx::clipboardText(), withDie(limit - 2));
}

}  // namespace
