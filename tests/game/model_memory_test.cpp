// Peak memory of frames made of many tiny entities, counted by replacing the
// global allocation functions of this test program.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "core/game/model.hpp"

namespace {
std::atomic<std::size_t> liveBytes{0}, peakBytes{0};

void* counted(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    std::size_t now = liveBytes += malloc_usable_size(p);
    for (std::size_t peak = peakBytes; now > peak && !peakBytes.compare_exchange_weak(peak, now);) {
    }
    return p;
}
void uncounted(void* p) {
    if (!p) return;
    liveBytes -= malloc_usable_size(p);
    std::free(p);
}
}  // namespace

void* operator new(std::size_t n) { return counted(n); }
void* operator new[](std::size_t n) { return counted(n); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { uncounted(p); }

// An 8 MiB frame of empty entities must not need a tree and a record per
// element all at once: the peak stays within 16 times the frame's size.
TEST(MapMemory, ListsOfEmptyEntitiesStayNearTheFrameSize) {
    struct Case {
        const char* typ;
        std::string head, element;
    };
    const Case cases[] = {
        {"snapshot", R"({"server_time":1,"entities":[)", "{},"},
        {"region", R"({"rect":[0,0,5,5],"entities":[)", "{},"},
        {"change_batch", R"({"changes":[)", "{},"},
        {"change_batch", R"({"changes":[)", R"({"entity":{}},)"},
        {"vision", R"({"rect":[0,0,5,5],"visible":[)", "[],"},
        {"vision", R"({"rect":[0,0,5,5],"visible":[)", "[0,0,1,1],"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typ + (" " + c.element));
        std::string raw = c.head;
        while (raw.size() < (8u << 20)) raw += c.element;
        raw.back() = ']';
        raw += '}';
        game::Map m;
        std::size_t before = liveBytes.load();
        peakBytes = before;
        auto r = m.Apply(c.typ, raw);
        ASSERT_TRUE(r) << r.error().text();
        std::size_t grew = peakBytes.load() - before;
        EXPECT_LE(grew, 16 * raw.size()) << "peak " << (grew >> 20) << " MiB for " << (raw.size() >> 20) << " MiB";
        EXPECT_EQ(m.Len(), c.typ == std::string("vision") ? 0u : 1u);
    }
}
