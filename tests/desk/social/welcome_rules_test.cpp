// The welcome message's rules: the seen rule, the counter, what a picture is
// by its bytes, the file limits, the alternative text and the id check.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "common/temp_dir.hpp"
#include "core/auth/account.hpp"
#include "core/game/http.hpp"
#include "desk/social/welcome.hpp"
#include "desk/ui/marks/rich_marks.hpp"
#include "desk/ui/rich.hpp"

using namespace desk;

namespace {

// The text is the same in each case, so the popup rule can turn only on the set flag and the hash.
// The hash is taken as given, not worked out from the text.
game::Welcome welcomeDoc(bool set, std::string hash) {
    game::Welcome d;
    d.Set = set;
    d.Text = "Hello";
    d.Hash = std::move(hash);
    return d;
}

// For a message with hash h1, both the 64-digit string and the plain "h1" count as dismissed, so a
// change to the stored form must go on accepting the two. A dismissal holds for one hash only:
// with "h1" stored, a message with hash h2 is due again.
TEST(WelcomeRules, PopupOpensForASetMessageWhoseHashWasNotDismissed) {
    struct {
        const char* name;
        game::Welcome doc;
        const char* seen;
        bool due;
    } cases[] = {
        {"never dismissed", welcomeDoc(true, "h1"), "", true},
        {"this very text dismissed", welcomeDoc(true, "h1"),
         "33112ee14ee469c3eb52fe90322ec81dd404a0093d565a6d71ce77cbc8124e3b", false},
        {"this very text dismissed by an older client", welcomeDoc(true, "h1"), "h1", false},
        {"an older text dismissed", welcomeDoc(true, "h2"), "h1", true},
        {"no message", welcomeDoc(false, "h1"), "", false},
        // A missing entry reads as the empty text: an empty hash never opens it.
        {"set without a hash", welcomeDoc(true, ""), "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(welcomeDue(c.doc, c.seen), c.due) << c.name;
    // The key is the world's id, a bar and the name in lower case.
    EXPECT_EQ(welcomeKey("w1", "Bob"), "w1|bob");
    EXPECT_EQ(welcomeKey("w1", "BOB"), welcomeKey("w1", "bob")) << "names differing in case share an entry";
    // The two bytes c3 89 are a capital E with an acute accent in UTF-8, and c3 a9 is its small
    // form. Lowering only the ASCII letters would leave the first as it is and give that player a
    // second entry.
    EXPECT_EQ(welcomeKey("w1", "\xc3\x89lodie"), "w1|\xc3\xa9lodie") << "lower case rune by rune";
    // The world is part of the key, so one name on two worlds has two entries, and dismissing one
    // world's message leaves the other's alone.
    EXPECT_NE(welcomeKey("w1", "ann"), welcomeKey("w2", "ann"));
}

// The two limits differ at their edge: 4000 characters are already over, while 80 lines are still
// allowed and only the 81st turns the counter red.
TEST(WelcomeRules, CounterTurnsRedAtTheRuneLimitAndPastTheLineLimit) {
    // Builds n lines with no line break after the last, which makes 2n - 1 characters: 159 for 80
    // lines and 161 for 81. Both are far below the character limit, so only the line count can
    // turn these cases red.
    auto lines = [](int n) {
        std::string s;
        for (int i = 1; i < n; ++i) s += "x\n";
        return s + "x";
    };
    struct {
        std::string text;
        const char* line;
        bool over;
    } cases[] = {
        {"", "0 / 4000 characters, 1 / 80 lines", false},
        {std::string(3999, 'a'), "3999 / 4000 characters, 1 / 80 lines", false},
        {std::string(4000, 'a'), "4000 / 4000 characters, 1 / 80 lines", true},
        {lines(80), "159 / 4000 characters, 80 / 80 lines", false},
        {lines(81), "161 / 4000 characters, 81 / 80 lines", true},
        // Runes, not bytes: 2000 two-byte letters are 2000 characters.
        {[] {
             std::string s;
             // The loop makes 4000 bytes, so a counter of bytes would show 4000 and report the
             // text as over.
             for (int i = 0; i < 2000; ++i) s += "\xc3\xa9";
             return s;
         }(),
         "2000 / 4000 characters, 1 / 80 lines", false},
    };
    for (const auto& c : cases) {
        auto got = welcomeCounter(c.text);
        EXPECT_EQ(got.line, c.line);
        EXPECT_EQ(got.over, c.over) << c.line;
    }
    EXPECT_EQ(editorTextW(1000), 580);
    EXPECT_EQ(editorTextW(1001), 580) << "rounded down";
}

// Two-factor is needed in any case. On top of it the account must be a super admin or hold level 2
// on the very world asked about: level 1 is too low, and level 2 on w2 gives nothing on w1.
TEST(WelcomeRules, OnlyATwoFactorSuperAdminOrThisWorldsAdminEdits) {
    struct {
        const char* name;
        bool twoFactor, super;
        std::int64_t level;
        const char* world;
        bool admin;
    } cases[] = {
        {"world admin", true, false, 2, "w1", true},   {"super admin", true, true, 0, "", true},
        {"moderator", true, false, 1, "w1", false},    {"admin without two-factor", false, false, 2, "w1", false},
        {"admin elsewhere", true, false, 2, "w2", false},
    };
    for (const auto& c : cases) {
        auth::Account a;
        a.TwoFactor = c.twoFactor;
        a.Roles.SuperAdmin = c.super;
        // Level 0 leaves the world out of the map altogether, so the super admin must pass without
        // any entry for w1.
        if (c.level > 0) a.Roles.Worlds[c.world] = c.level;
        EXPECT_EQ(worldAdminOf(&a, "w1"), c.admin) << c.name;
    }
    // A null account is an ordinary input with the answer no, so the pointer has to be checked
    // before the roles are read.
    EXPECT_FALSE(worldAdminOf(nullptr, "w1"));
}

// An empty type means the bytes are not accepted, which also holds for real formats such as GIF.
// The PNG bytes are given with their length, 8 of signature, 4 of chunk length and 4 of chunk
// name, because a plain literal would end at its first zero byte. A signature must be complete:
// seven of the PNG's eight bytes are not enough.
TEST(WelcomeRules, PicturesAreKnownByTheirBytesNotTheirNames) {
    struct {
        const char* name;
        std::string bytes;
        const char* type;
    } cases[] = {
        {"png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "image/png"},
        {"jpeg", "\xff\xd8\xff\xe0\0\x10JFIF", "image/jpeg"},
        {"gif", "GIF89a\x01\0\x01\0", ""},
        {"webp", "RIFF\0\0\0\0WEBPVP8 ", ""},
        {"bmp", "BM\0\0\0\0", ""},
        {"text called png", "This is not a picture.", ""},
        {"png signature cut short", "\x89PNG\r\n\x1a", ""},
        {"jpeg start alone", "\xff\xd8", ""},
        {"empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(sniffPicture(c.bytes), c.type) << c.name;
}

TEST(WelcomeRules, PictureFilesAreRegularAndAtMostTheLimit) {
    qvtest::TempDir dir{"qv-welcome"};
    // Writes n filler bytes that are no picture, so reading a file judges its kind and size and
    // leaves the content to the check by bytes. The stream is a temporary: it is flushed and
    // closed before the path is returned.
    auto file = [&](const std::string& name, std::size_t n) {
        auto p = (dir.path() / name).string();
        std::ofstream(p, std::ios::binary) << std::string(n, 'x');
        return p;
    };
    const std::string fifo = (dir.path() / "pipe").string();
    // Without the pipe its case would meet a missing file and a different error, so the test stops
    // here if it can't be made.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct {
        const char* name;
        std::string path;
        std::optional<std::size_t> size;  // none: refused
        const platform::Error* err;
    } cases[] = {
        {"at the limit", file("full.png", picUploadMax), picUploadMax, nullptr},
        {"one byte over", file("over.png", picUploadMax + 1), std::nullopt, &ErrPicTooLarge},
        {"empty (refused by the upload)", file("empty.png", 0), 0, nullptr},
        {"missing", (dir.path() / "nothing.png").string(), std::nullopt, &ErrPicMissing},
        {"a folder", dir.path().string(), std::nullopt, &ErrPicMissing},
        // A pipe would hold the frame loop until someone writes to it.
        {"a pipe", fifo, std::nullopt, &ErrPicUnreadable},
        {"a device", "/dev/zero", std::nullopt, &ErrPicUnreadable},
    };
    for (const auto& c : cases) {
        auto got = readPictureFile(c.path);
        // This must stop the test on a mismatch: the branches below read the expected size or the
        // expected error, and each case has only one of the two.
        ASSERT_EQ(got.has_value(), c.size.has_value()) << c.name;
        if (got) {
            EXPECT_EQ(got->size(), *c.size) << c.name;
        } else {
            EXPECT_TRUE(got.error().is(*c.err)) << c.name << ": " << got.error().text();
        }
    }
    struct {
        const char* typed;
        std::string path;
    } paths[] = {
        {"  \"/tmp/a b.png\"  ", "/tmp/a b.png"}, {"/tmp/x.png", "/tmp/x.png"}, {"  \"\"  ", ""}, {" ", ""}};
    // Blanks around the path go first, then the pair of quotes. Blanks inside the name stay, and a
    // quoted nothing comes out empty.
    for (const auto& p : paths) EXPECT_EQ(cleanPicPath(p.typed), p.path) << p.typed;
}

// The name is what follows the last slash or backslash, less its last extension. "My castle
// (old).final.png" first loses ".png", then the brackets and the remaining dot, which leaves "My
// castle oldfinal". A dot in a folder's name is no extension, and underscores are kept too. In the
// last case 39 letters and a two-byte one make 41 bytes, and what follows is dropped.
TEST(WelcomeRules, AlternativeTextKeepsLettersDigitsSpacesAndDashes) {
    struct {
        const char* path;
        const char* alt;
    } cases[] = {
        {"My castle (old).final.png", "My castle oldfinal"},
        {"/home/ann/pics/map_2-b.jpeg", "map_2-b"},
        {"C:\\Users\\ann\\Burg.png", "Burg"},
        {"/home/ann.v2/noext", "noext"},
        {"/tmp/  spaced  .png", "spaced"},
        {"/tmp/.png", ""},
        {"/tmp/\xc3\x89t\xc3\xa9 \xe6\x9d\xb1\xe4\xba\xac!.png", "\xc3\x89t\xc3\xa9 \xe6\x9d\xb1\xe4\xba\xac"},
        {"/tmp/aaaaaaaaaabbbbbbbbbbccccccccccddddddddddeeeee.png", "aaaaaaaaaabbbbbbbbbbccccccccccdddddddddd"},
        // A letter that crosses 40 bytes is kept whole.
        {"/tmp/aaaaaaaaaabbbbbbbbbbccccccccccddddddddd\xc3\xa9zz.png",
         "aaaaaaaaaabbbbbbbbbbccccccccccddddddddd\xc3\xa9"},
    };
    for (const auto& c : cases) EXPECT_EQ(picAlt(c.path), c.alt) << c.path;
    // The line breaks on both sides put the picture on a line of its own, even when it is inserted
    // in the middle of a text.
    EXPECT_EQ(picRef("Map", "0a1b2c3d"), "\n![Map](img:0a1b2c3d)\n");
}

TEST(WelcomeRules, OnlyEightLowerCaseHexDigitsPassAsAnId) {
    struct {
        const char* id;
        bool ok;
    } cases[] = {{"0a1b2c3d", true},      {"ffffffff", true},        {"0A1B2C3D", false}, {"0a1b2c3", false},
                 {"0a1b2c3d4", false},    {"../me/x", false},        {"0a1b/c3d", false}, {"0a1b%2f3", false},
                 {"", false},             {"0a1b2c3g", false}};
    // The whole id must match, in length as well as in letters, so slashes, dots and percent signs
    // can't get into a request path through it.
    for (const auto& c : cases) EXPECT_EQ(picIdOK(c.id), c.ok) << c.id;

    // A list answer's picture whose id could leave its path segment is not listed.
    auto list = parsePicList(nlohmann::json::parse(R"({"images":[
        {"id":"0a1b2c3d","in_use":true,"w":64,"h":48,"size":2048},
        {"id":"../../api/me","in_use":false},
        {"id":"0000000b","in_use":"yes","w":"7","size":1},
        "not a picture",
        {"id":true}],
        "bytes":3072.9,"max_bytes":4194304})"));
    // Of the five entries the first and third remain, in their order. The others fall out one by
    // one, for a bad id, for not being an object and for an id that is not a string, without
    // spoiling the rest of the list.
    ASSERT_EQ(list.pics.size(), 2u);
    EXPECT_EQ(list.pics[0].id, "0a1b2c3d");
    EXPECT_TRUE(list.pics[0].inUse);
    EXPECT_EQ(std::tuple(list.pics[0].w, list.pics[0].h, list.pics[0].size), (std::tuple<std::int64_t, std::int64_t, std::int64_t>(64, 48, 2048)));
    EXPECT_FALSE(list.pics[1].inUse) << "only a JSON true is in use";
    // Numbers are read leniently: the string "7" counts as 7, and below 3072.9 bytes lose their
    // fraction.
    EXPECT_EQ(list.pics[1].w, 7);
    EXPECT_EQ(list.bytes, 3072);
    EXPECT_EQ(list.max, 4194304);
    // An answer without an image list gives an empty list, not a failure.
    EXPECT_TRUE(parsePicList(nlohmann::json::object()).pics.empty());
}

// Used is what the reader shows: the popup and the panel (and the local world)
// judge by one rule, whatever blanks stand around the target.
TEST(WelcomeRules, APictureIsUsedExactlyWhereTheReaderShowsIt) {
    struct {
        const char* name;
        std::string text;
        bool used;
    } cases[] = {
        {"a line of its own", "Our harbour:\n![Harbour](img:0a1b2c3d)\n", true},
        {"no words", "![](img:0a1b2c3d)", true},
        {"spaces around", "![x]( img:0a1b2c3d )", true},
        {"a space after", "![x](img:0a1b2c3d )", true},
        {"a tab before", "![x](\timg:0a1b2c3d)", true},
        {"no-break spaces", "![x](\u00a0img:0a1b2c3d\u00a0)", true},
        {"ideographic space", "![x](img:0a1b2c3d\u3000)", true},
        {"within a line, CRLF", "left ![x](img:0a1b2c3d) right\r\nnext", true},
        {"after a link", "[site](https://example.org) ![x](img:0a1b2c3d)", true},
        {"a ninth digit", "![x](img:0a1b2c3d4)", false},
        {"a space inside", "![x](img: 0a1b2c3d)", false},
        {"upper case", "![x](img:0A1B2C3D)", false},
        {"without the mark", "[x](img:0a1b2c3d)", false},
        {"inside a link's target", "[a](b ![x](img:0a1b2c3d)", false},
        {"broken over lines", "![x](img:0a1b\n2c3d)", false},
        {"the id alone", "see 0a1b2c3d", false},
        {"another picture", "![x](img:ffffffff)", false},
        {"nothing", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(picUsedBy(c.text, "0a1b2c3d"), c.used) << c.name;
        bool drawn = false;
        // The reader's own parser is run on the same text, so a change to the picture syntax in
        // only one of the two places fails here.
        for (const auto& line : parseRich(c.text)) drawn = drawn || line.imgID == "0a1b2c3d";
        EXPECT_EQ(drawn, c.used) << c.name << ": the popup draws what the panel counts";
    }
    EXPECT_EQ(picUsedBy(picRef("Quay", "0a1b2c3d"), "0a1b2c3d"), true) << "what the panel inserts counts";
    // The first picture comes again at the end and is listed once, at its first place. The blank
    // before the second target does not hide it.
    EXPECT_EQ(richPictures("![a](img:00000001)\n![b]( img:00000002)\n![c](img:00000001)"),
              (std::vector<std::string>{"00000001", "00000002"}))
        << "each picture once, in order";
}

// The store's refusals read alike for an upload, a list and a delete; a delete
// answered 404 finds the picture gone, nothing else does.
TEST(WelcomeRules, TheStoresRefusalsShowTheServersSentenceWithoutItsPrefix) {
    // The last two cases are where the two messages part. With no sentence from the server, an
    // upload shows one fixed text, while the store's message names the status, or the cause when
    // no answer came at all.
    struct {
        const char* name;
        platform::Error err;
        const char* upload;
        const char* store;
        bool gone;
    } cases[] = {
        {"prefixed", platform::Error::of<game::Error>(413, "too_large", "images: a picture can be at most 512 KB"),
         "a picture can be at most 512 KB", "a picture can be at most 512 KB", false},
        {"gone", platform::Error::of<game::Error>(404, "not_found", "images: No such picture."), "No such picture.",
         "No such picture.", true},
        {"plain", platform::Error::of<game::Error>(409, "store_full", "The store is full."), "The store is full.",
         "The store is full.", false},
        {"no message", platform::Error::of<game::Error>(500, "", ""), "The picture could not be uploaded.",
         "The world answered 500", false},
        {"no answer", platform::Error::make("connection refused"), "The picture could not be uploaded.",
         "The world could not be reached: connection refused", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(uploadMsg(c.err), c.upload);
        EXPECT_EQ(picStoreMsg(c.err), c.store);
        // Only the status decides this, not the wording. An error without a status, such as a
        // refused connection, doesn't count as gone, since the picture may still be there.
        EXPECT_EQ(picGone(c.err), c.gone);
    }
}

}  // namespace
