// The rich-text picture book without a screen: an entry from its first ask to
// its picture or failure, the version that lays text out again, and forgetting.
#include <gtest/gtest.h>

#include "desk/play/rich_pictures.hpp"

namespace desk {
namespace {

TEST(RichPictures, AnEntryGoesFromLoadingToItsPictureOrFailure) {
    struct Case {
        const char* id;
        bool ok;
        int w, h;
    };
    const Case cases[] = {{"0000000a", true, 64, 48}, {"0000000b", false, 0, 0}, {"0000000c", true, 1, 1}};
    richPictures book;
    std::int64_t ver = book.version();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(book.find(c.id), nullptr);
        EXPECT_TRUE(book.start(c.id).loading);
        ASSERT_NE(book.find(c.id), nullptr);
        EXPECT_EQ(book.version(), ver) << "nothing to lay out again yet";
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        book.finish(c.id, c.ok ? platform::Expect<Image>(Image(c.w, c.h))
                               : platform::Expect<Image>(platform::fail(platform::Error::make("not a picture"))));
        EXPECT_EQ(book.version(), ++ver) << "one raise per outcome";
        const picState* p = book.find(c.id);
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(p->loading);
        EXPECT_EQ(p->failed, !c.ok);
        EXPECT_EQ(bool(p->img), c.ok);
        EXPECT_EQ(std::pair(p->w, p->h), std::pair(c.w, c.h));
    }
    book.forget("0000000a");
    EXPECT_EQ(book.find("0000000a"), nullptr) << "asked for again, it is fetched again";
    EXPECT_NE(book.find("0000000b"), nullptr) << "the others stay";
}

}  // namespace
}  // namespace desk
