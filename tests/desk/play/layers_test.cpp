// The play screen's layer stack without a server: who gets the pointer, the
// keys and the frame's click, with layers open and closed and a modal on top.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "desk/play/layers.hpp"
#include "desk/ui/context.hpp"

namespace desk {
namespace {

// A small screen: the map under everything, a side panel, a window and a menu
// over the map, a dialog that covers the screen.
struct fakeLayers {
    // The window, menu and dialog are looked up here by name at each call, so a test can open them
    // after the stack is built. The map and the panel have no entry, as they cannot close.
    std::map<std::string, bool> open{{"window", false}, {"menu", false}, {"dialog", false}};
    // The dialog's false is deliberate: it must stop the keys by being modal, not by what its
    // update returns.
    std::map<std::string, bool> takesKeys{{"window", true}, {"menu", false}, {"dialog", false}};
    // Logs of layer names in the order of the calls, which lets a test check order as well as
    // membership.
    std::vector<std::string> updated, withPointer, drawnWithClick, drawnInert, toldElsewhere, drawnWithWheel;
    // The layers keep lambdas that capture this, so a fakeLayers must stay where it was built and
    // not be copied or moved.
    layerStack stack;

    // Layers are pushed from the bottom up. The window and the menu overlap from (350, 100) to
    // (400, 150), so the point (370, 120) used by the tests lies in both.
    fakeLayers() {
        add("map", {0, 0, 600, 600}, false);
        add("panel", {600, 0, 200, 600}, false);
        add("window", {100, 100, 300, 200}, true);
        add("menu", {350, 50, 100, 100}, true);
        layer d;
        d.name = "dialog";
        // The dialog sets no holds. While open it owns the pointer through modal alone, even at a
        // point that no layer covers.
        d.modal = [this] { return open["dialog"]; };
        d.update = [this](bool pointer) {
            if (open["dialog"]) seen("dialog", pointer);
            return false;
        };
        d.draw = [this](Image&) { drawn("dialog"); };
        stack.push(std::move(d));
    }
    void add(const std::string& name, rect r, bool closable) {
        layer l;
        l.name = name;
        // The name and the rect are copied into the lambda because add's parameters are gone by
        // the time it runs. A closed layer holds no point, so the pointer falls through to what
        // lies below.
        l.holds = [=, this](int x, int y) { return (!closable || open[name]) && r.has(x, y); };
        l.update = [=, this](bool pointer) {
            // A closed layer returns before it is logged, so updated names only layers that could
            // act.
            if (closable && !open[name]) return false;
            seen(name, pointer);
            // The map stands at the bottom and takes whatever reaches it. The panel is not
            // closable, so the next line lets the keys pass it.
            if (name == "map") return true;
            return closable && open[name] && takesKeys[name];
        };
        l.draw = [=, this](Image&) { drawn(name); };
        l.elsewhere = [=, this](int, int) { toldElsewhere.push_back(name); };
        stack.push(std::move(l));
    }
    void seen(const std::string& name, bool pointer) {
        updated.push_back(name);
        if (pointer) withPointer.push_back(name);
    }
    // Records which input the stack offers while this layer is being drawn. A cursor far to the
    // left of the screen, below -1000, is read as the inert pointer.
    void drawn(const std::string& name) {
        if (clickAt()) drawnWithClick.push_back(name);
        if (ui().cursorPos().first < -1000) drawnInert.push_back(name);
        if (wheelIn(everywhere) != 0) drawnWithWheel.push_back(name);
    }
    // Reaches ten million to each side of the origin, so that a wheel result of 0 points to the
    // wheel not being offered, not to where the pointer is.
    static constexpr rect everywhere{-1e7, -1e7, 2e7, 2e7};
    std::string ownerAt(int x, int y) const {
        const int i = stack.pointerAt(x, y);
        return i < 0 ? "none" : stack.at(i).name;
    }
};

class LayerStack : public ::testing::Test {
protected:
    // ui() is shared by all tests, so the real cursor is kept and a click or wheel left waiting is
    // cleared.
    void SetUp() override {
        realCursor = ui().cursorPos;
        ui().pendingClick = {};
        ui().pendingWheel = 0;
    }
    void TearDown() override {
        // The tests put in lambdas that may refer to their own locals. Leaving one behind would
        // let later code call it after those are gone.
        ui().cursorPos = realCursor;
        ui().pendingClick = {};
        ui().pendingWheel = 0;
    }
    std::function<std::pair<int, int>()> realCursor;
};

TEST_F(LayerStack, PointerGoesToTheTopmostLayerThatHoldsItOrTheModal) {
    struct pointCase {
        const char* what;
        std::vector<std::string> opened;
        int x, y;
        const char* owner;
    };
    // (370, 120) is inside the window and the menu, while (370, 250) is below the menu's end at y
    // = 150 and so the window's alone.
    const pointCase cases[] = {
        {"nothing open, on the map", {}, 50, 50, "map"},
        {"nothing open, on the panel", {}, 700, 300, "panel"},
        {"closed window holds nothing", {}, 150, 150, "map"},
        {"open window over the map", {"window"}, 150, 150, "window"},
        {"open window, beside it", {"window"}, 50, 50, "map"},
        {"menu over the window", {"window", "menu"}, 370, 120, "menu"},
        {"window where the menu is not", {"window", "menu"}, 370, 250, "window"},
        {"off every layer", {}, 900, 900, "none"},
        {"dialog over all, on the panel", {"dialog"}, 700, 300, "dialog"},
        {"dialog over an open menu", {"window", "menu", "dialog"}, 370, 120, "dialog"},
        {"dialog, off every layer", {"dialog"}, 900, 900, "dialog"},
    };
    for (const auto& c : cases) {
        fakeLayers f;
        for (const auto& o : c.opened) f.open[o] = true;
        EXPECT_EQ(f.ownerAt(c.x, c.y), c.owner) << c.what;
    }
}

TEST_F(LayerStack, KeysGoTopDownUntilALayerTakesThemAndPointerToItsOwnerOnly) {
    struct keyCase {
        const char* what;
        std::vector<std::string> opened;
        int x, y;
        const char* taker;
        std::vector<std::string> updated;
        std::vector<std::string> withPointer;
    };
    // Layers are asked from the top down and the asking stops at the taker. The pointer goes only
    // to its owner: in the third case it is over the map, but the window takes the tick first, so
    // nobody is updated with it.
    const keyCase cases[] = {
        {"nothing open: the map takes the tick", {}, 50, 50, "map", {"panel", "map"}, {"map"}},
        {"the wheel over the panel is the panel's", {}, 700, 50, "map", {"panel", "map"}, {"panel"}},
        {"an open window takes the keys, the map runs not", {"window"}, 50, 50, "window", {"window"}, {}},
        {"a menu that takes no keys lets them through", {"menu"}, 370, 60, "map", {"menu", "panel", "map"}, {"menu"}},
        {"a modal dialog takes the tick though its update does not", {"dialog", "window"}, 150, 150, "dialog",
         {"dialog"}, {"dialog"}},
    };
    for (const auto& c : cases) {
        fakeLayers f;
        for (const auto& o : c.opened) f.open[o] = true;
        const int took = f.stack.update(c.x, c.y);
        // The index is used to look up a layer next, so a tick that nobody took must end the test
        // here.
        ASSERT_GE(took, 0) << c.what;
        EXPECT_EQ(f.stack.at(took).name, c.taker) << c.what;
        EXPECT_EQ(f.updated, c.updated) << c.what;
        EXPECT_EQ(f.withPointer, c.withPointer) << c.what;
    }
}

TEST_F(LayerStack, DrawOffersTheClickToItsLayerAndMakesThePointerInertUnderAModal) {
    ui().cursorPos = [] { return std::pair{370, 120}; };
    Image dst(8, 8);
    {
        fakeLayers f;
        f.open["window"] = f.open["menu"] = true;
        ui().pendingClick = {370, 120, true};
        f.stack.draw(dst);
        EXPECT_EQ(f.drawnWithClick, std::vector<std::string>{"menu"}) << "the window under the menu gets no click";
        EXPECT_TRUE(f.drawnInert.empty());
        // Layers other than the owner hear of the click, including the panel, which is not under
        // the pointer at all.
        EXPECT_EQ(f.toldElsewhere, (std::vector<std::string>{"map", "panel", "window"}));
        EXPECT_TRUE(clickAt()) << "after the frame the click is offered again";
    }
    {
        fakeLayers f;
        f.open["menu"] = f.open["dialog"] = true;
        ui().pendingClick = {370, 120, true};
        f.stack.draw(dst);
        EXPECT_EQ(f.drawnWithClick, std::vector<std::string>{"dialog"});
        // The window is closed here and still listed: draw is called for closed layers too, and
        // they get the inert pointer as well.
        EXPECT_EQ(f.drawnInert, (std::vector<std::string>{"map", "panel", "window", "menu"}));
        EXPECT_TRUE(f.toldElsewhere.empty()) << "nothing under the modal hears of the click";
        EXPECT_EQ(ui().cursorPos(), std::pair(370, 120)) << "the pointer is back after the frame";
    }
}

TEST_F(LayerStack, DrawOffersTheWheelToThePointersLayerOnly) {
    struct wheelCase {
        const char* what;
        std::vector<std::string> opened;
        int x, y;
        double wheel;
        std::vector<std::string> drawnWithWheel;
    };
    const wheelCase cases[] = {
        {"on the map", {}, 50, 50, 1, {"map"}},
        {"on the panel", {}, 700, 300, -2, {"panel"}},
        {"the window over the map", {"window"}, 150, 150, 1, {"window"}},
        {"the menu over the window", {"window", "menu"}, 370, 120, 1, {"menu"}},
        {"the modal dialog, wherever the pointer is", {"window", "dialog"}, 150, 150, 1, {"dialog"}},
        {"off every layer", {}, 900, 900, 1, {}},
        {"no wheel", {"window"}, 150, 150, 0, {}},
    };
    Image dst(8, 8);
    for (const auto& c : cases) {
        fakeLayers f;
        for (const auto& o : c.opened) f.open[o] = true;
        // The lambda refers to this turn's c. The next turn replaces it, and TearDown does so
        // after the last.
        ui().cursorPos = [&] { return std::pair{c.x, c.y}; };
        ui().pendingWheel = c.wheel;
        f.stack.draw(dst);
        EXPECT_EQ(f.drawnWithWheel, c.drawnWithWheel) << c.what;
        EXPECT_EQ(wheelIn(fakeLayers::everywhere), c.wheel) << c.what << ": after the frame it is offered again";
    }
}

TEST_F(LayerStack, WhatAButtonAsksForDuringTheDrawIsDoneOnceTheFrameIsDrawn) {
    layerStack s;
    std::vector<std::string> log;
    // The intent is asked for while the bottom layer is drawn, with another layer still to come.
    // The log must therefore show it after "draw top", not straight after "draw panel".
    s.push({.name = "panel", .draw = [&](Image&) {
                log.push_back("draw panel");
                s.later([&] { log.push_back("order"); });
            }});
    s.push({.name = "top", .draw = [&](Image&) {
                EXPECT_TRUE(s.drawing());
                log.push_back("draw top");
            }});
    Image dst(8, 8);
    s.draw(dst);
    EXPECT_EQ(log, (std::vector<std::string>{"draw panel", "draw top", "order"}));
    EXPECT_FALSE(s.drawing());
    s.later([&] { log.push_back("at once"); });
    EXPECT_EQ(log.back(), "at once") << "outside a frame an intent is carried out at once";
}

}  // namespace
}  // namespace desk
