#include <gtest/gtest.h>

#include "common/hostile.hpp"

#include "desk/ui/rich.hpp"
#include "fake/images.hpp"
#include "common/kit_rig.hpp"
#include "platform/utf8.hpp"
#include "desk/ui/context.hpp"

using namespace desk;
namespace utf8 = platform::utf8;

namespace {

class RichTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(loadFontOnce());
        ui().coordGo = nullptr;
    }
    void TearDown() override { ui().coordGo = nullptr; }
    kittest::kitWorld env;
    kittest::rig rig;
};

std::string text(const richLine& l) { return utf8::encode(l.text); }

TEST_F(RichTest, ParseEveryKindAndTheNearMisses) {
    struct {
        const char* src;
        const char* shown;       // the line's text (the first line)
        std::vector<richSpan> spans;
    } cases[] = {
        {"Read the [Guide]( https://example.org/guide ) now", "Read the Guide now",
         {{9, 14, "web", "https://example.org/guide"}}},
        {"[ ](https://example.org)", "https://example.org", {{0, 19, "web", "https://example.org"}}},
        {"[Guide](http://example.org)", "[Guide](http://example.org)", {}},
        {"[Guide](https://exa mple.org)", "[Guide](https://exa mple.org)", {}},
        {"[Guide](javascript:alert(1))", "[Guide](javascript:alert(1))", {}},
        {"[x](file:///etc/passwd)", "[x](file:///etc/passwd)", {}},
        {"![Guide](https://example.org)", "![Guide](https://example.org)", {}},
        {"[Talk](app:chat)", "Talk", {{0, 4, "app", "chat"}}},
        {"[](app:rankings)", "rankings", {{0, 8, "app", "rankings"}}},
        {"[News](app:news)", "[News](app:news)", {}},
        {"[Chat](app:Chat)", "[Chat](app:Chat)", {}},
        {"See { 10 , -20 } now", "See {10,-20} now", {{4, 12, "coord", "", 10, -20}}},
        {"{012,-3}", "{12,-3}", {{0, 7, "coord", "", 12, -3}}},
        {"{123456,1}", "{123456,1}", {}},
        {"[Map](img:0123abcd)", "[Map](img:0123abcd)", {}},
        {"![Map](img:0123ABCD)", "![Map](img:0123ABCD)", {}},
        {"![Map](img:0123abc)", "![Map](img:0123abc)", {}},
        {"", "", {}},
    };
    for (auto& c : cases) {
        auto lines = parseRich(c.src);
        ASSERT_EQ(lines.size(), 1u) << c.src;
        EXPECT_EQ(text(lines[0]), c.shown) << c.src;
        EXPECT_EQ(lines[0].spans, c.spans) << c.src;
        EXPECT_EQ(lines[0].imgID, "") << c.src;
    }
}

TEST_F(RichTest, PictureLinesSplitTheirSourceLine) {
    auto only = parseRich("![Map](img:0123abcd)");
    ASSERT_EQ(only.size(), 1u);
    EXPECT_EQ(only[0].imgID, "0123abcd");
    EXPECT_EQ(only[0].imgAlt, "Map");
    EXPECT_TRUE(only[0].text.empty());

    auto three = parseRich("left ![x]( img:00000001 ) right\r\nnext\n");
    ASSERT_EQ(three.size(), 5u);
    EXPECT_EQ(text(three[0]), "left ");
    EXPECT_EQ(three[1].imgID, "00000001");
    EXPECT_EQ(text(three[2]), " right");
    EXPECT_EQ(text(three[3]), "next");
    EXPECT_EQ(text(three[4]), "") << "a text ending in a newline has an empty last line";
}

TEST_F(RichTest, WebTargetRefusals) {
    std::string longest = "https://e.org/" + std::string(286, 'a');
    struct {
        std::string t;
        bool ok;
    } cases[] = {
        {"https://a.b", true},
        {"https://a.", false},  // 10 bytes
        {longest, true},
        {longest + "a", false},
        {"http://example.org", false},
        {"HTTPS://example.org", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"https://exa mple.org", false},
        {"https://example.org/\"x", false},
        {"https://example.org/'x", false},
        {"https://example.org/<x>", false},
        {"https://example.org\\x", false},
        {"https://example.org/\tx", false},
        {"ftp://example.org/file", false},
    };
    for (auto& c : cases) EXPECT_EQ(okWebTarget(c.t), c.ok) << c.t;
    // Credentials in the address never make a link: user:pass@host is refused.
    EXPECT_FALSE(okWebTarget("https://user:pass@example.org/")) << "credentials in the address";
    EXPECT_FALSE(okWebTarget("https://bank.example@evil.example")) << "credentials in the address";
    EXPECT_TRUE(okWebTarget("https://example.org/@name")) << "an @ in the path is fine";
}

TEST_F(RichTest, WrapAnywhereCutsBetweenRunes) {
    EXPECT_TRUE(wrapAnywhere("", 15, 100).empty());
    double w = textWidth("abc", 15) + 0.5;
    EXPECT_EQ(wrapAnywhere("abcabcab", 15, w), (std::vector<std::string>{"abc", "abc", "ab"}));
    EXPECT_EQ(wrapAnywhere("WW", 15, 1), (std::vector<std::string>{"W", "W"})) << "a wide rune still goes in";
}

TEST_F(RichTest, CoordinatesInKitText) {
    EXPECT_EQ(normCoords("at { 007 , -0 } and {1,2}"), "at {007,-0} and {1,2}");
    EXPECT_EQ(normCoords("no braces"), "no braces");
    auto segs = splitCoords("go {3,-4} then {5,6}!");
    ASSERT_EQ(segs.size(), 5u);
    EXPECT_EQ(segs[0].text, "go ");
    EXPECT_TRUE(segs[1].link);
    EXPECT_EQ(std::pair(segs[1].x, segs[1].y), std::pair(3, -4));
    EXPECT_EQ(segs[4].text, "!");

    // A text block: without a handler plain, with one a live link.
    std::vector<std::pair<int, int>> went;
    rig.draw = [](Image& img) {
        auto p = beginPane(img, "t", {0, 0, 800, 600});
        p.body("Meet at { 10 , 20 } soon");
        p.end();
    };
    int lx = int(14 + textWidth("Meet at ", 14) + 5);
    rig.click(lx, 12 + 8);
    rig.frame();
    EXPECT_TRUE(went.empty());
    ui().coordGo = [&](int x, int y) { went.emplace_back(x, y); };
    rig.click(lx, 12 + 8);
    rig.frame();
    EXPECT_EQ(went, (std::vector<std::pair<int, int>>{{10, 20}}));
    rig.click(14 + 2, 12 + 8);  // on "Meet"
    rig.frame();
    EXPECT_EQ(went.size(), 1u);
    // Under a dialog the link is dead.
    ui().kit.modal = modalState{};
    ui().kit.modal->armed = true;
    rig.click(lx, 12 + 8);
    rig.frame();
    EXPECT_EQ(went.size(), 1u);
}

TEST_F(RichTest, PictureSizeAndLimits) {
    auto bytes = [](const std::string& s) {
        return std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    };
    auto ctx = platform::Context::background();
    std::string small = fake::solidPNG(64, 48, 1, 2, 3);
    ASSERT_TRUE(pictureSize(bytes(small))) << "png";
    EXPECT_EQ(pictureSize(bytes(small)).value(), std::pair(64, 48));
    auto img = loadPicture(bytes(small), ctx);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width(), 64);

    for (auto [w, h, ok] : {std::tuple(2048, 1, true), {2049, 1, false}, {1, 2049, false}}) {
        std::string s = fake::solidPNG(w, h, 9, 9, 9);
        EXPECT_EQ(bool(loadPicture(bytes(s), ctx)), ok) << w << "x" << h;
    }
    // A header claiming a huge picture is refused before decoding.
    std::string huge = fake::solidPNG(1, 1, 0, 0, 0);
    huge[16] = 0x10;
    auto r = loadPicture(bytes(huge), ctx);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "the picture cannot be shown");

    std::string corrupt = small;
    for (std::size_t i = 40; i < corrupt.size(); ++i) corrupt[i] = char(i * 37);
    EXPECT_FALSE(loadPicture(bytes(corrupt), ctx));
    EXPECT_FALSE(loadPicture(bytes("not a picture"), ctx));
    EXPECT_FALSE(pictureSize(bytes("")));
    // GIF, JPEG and TIFF headers.
    std::string gif = std::string("GIF89a") + char(3) + char(0) + char(2) + char(0);
    EXPECT_EQ(pictureSize(bytes(gif)).value(), std::pair(3, 2));
    std::string jpg = std::string("\xff\xd8\xff\xe0\x00\x04xx\xff\xc0\x00\x11\x08\x00\x20\x00\x40", 18);
    ASSERT_TRUE(pictureSize(bytes(jpg))) << "jpg";
    EXPECT_EQ(pictureSize(bytes(jpg)).value(), std::pair(64, 32));
    std::string tif = std::string("II*\0\x08\0\0\0\x02\0", 10) + std::string("\x00\x01\x03\x00\x01\x00\x00\x00\x05\x00\x00\x00", 12) +
                      std::string("\x01\x01\x03\x00\x01\x00\x00\x00\x07\x00\x00\x00", 12);
    ASSERT_TRUE(pictureSize(bytes(tif))) << "tif";
    EXPECT_EQ(pictureSize(bytes(tif)).value(), std::pair(5, 7));
}

TEST_F(RichTest, LayoutHeightsAndAWrappedLinkClickableInBothParts) {
    picState loading{std::nullopt, 0, 0, true, false};
    picState wide;
    wide.img = Image(1000, 520);
    wide.w = 1000;
    wide.h = 520;
    std::map<std::string, picState> cache{{"00000001", loading}, {"00000002", wide}};
    picLookup pic = [&](const std::string& id) -> const picState& { return cache[id]; };
    auto lines = parseRich("one\n![a](img:00000001)\n![b](img:00000002)\n\n");
    auto [blocks, total] = richLayout(lines, 500, pic);
    ASSERT_EQ(blocks.size(), 5u);
    EXPECT_EQ(blocks[0].h, 21);
    EXPECT_EQ(blocks[1].h, 80) << "a loading picture";
    EXPECT_EQ(blocks[2].h, 268) << "1000 by 520 in 500: half size, 260 high";
    EXPECT_EQ(blocks[3].h, 21) << "an empty line";
    EXPECT_EQ(total, 21 + 80 + 268 + 21 + 21);

    // A web link wrapped over two visual lines: both parts click.
    std::string word = "alpha beta gamma";
    auto l2 = parseRich("[" + word + "](https://example.org/x)");
    double w = textWidth("alpha beta ", 15) + 1;
    auto [b2, t2] = richLayout(l2, w, pic);
    ASSERT_GE(b2[0].vs.size(), 2u);
    std::vector<std::string> clicked;
    rect body{10, 10, w + 12, 200};
    auto frameAt = [&](int x, int y) {
        ui().pendingClick = {x, y, true};
        Image img(400, 300);
        drawRich(clipView(img), l2, b2, true, body, 0, pic, [&](const richSpan& s) { clicked.push_back(s.target); });
        ui().pendingClick = {};
        return img;
    };
    frameAt(14, 15);
    frameAt(14, 15 + 21);
    EXPECT_EQ(clicked.size(), 2u);
    frameAt(14, 15 + 42 + 21);  // below the text
    EXPECT_EQ(clicked.size(), 2u);
    // Not live: no click.
    ui().pendingClick = {14, 15, true};
    Image img(400, 300);
    drawRich(clipView(img), l2, b2, false, body, 0, pic, [&](const richSpan&) { clicked.push_back("dead"); });
    ui().pendingClick = {};
    EXPECT_EQ(clicked.size(), 2u);
}

}  // namespace

// Pictures a world served that crashed, bloated or stalled the decoders:
// GIF and TIFF are never decoded from outside, and a PNG that runs past its
// end stops at the end. Each is refused at once with the one sentence.
TEST_F(RichTest, HostilePicturesAreRefused) {
    auto ctx = platform::Context::background();
    for (const char* name : {"gif-33-bytes-crash.gif", "gif-155-bytes-bad-free.gif",
                             "gif-70-bytes-decodes-11308x65280.gif", "gif-95-bytes-decodes-30723x65534.gif",
                             "gif-740-bytes-malloc-4278124872.gif", "tiff-duplicate-width-20000.tif",
                             "png-sRGB-chunk-past-end-hang.png", "png-chunk-past-end-slow.png"}) {
        SCOPED_TRACE(name);
        std::string b = qvtest::hostile(name);
        ASSERT_FALSE(b.empty());
        auto r = loadPicture(std::span(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()), ctx);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), "the picture cannot be shown");
    }
    // A context already at its end decodes nothing, however good the picture.
    auto over = ctx.withCancel();
    over.cancel();
    std::string good = fake::solidPNG(8, 8, 1, 2, 3);
    EXPECT_FALSE(loadPicture(std::span(reinterpret_cast<const std::uint8_t*>(good.data()), good.size()), over));
}
