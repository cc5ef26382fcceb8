#include <gtest/gtest.h>

#include "desk/ui/modal.hpp"
#include "common/kit_rig.hpp"
#include "platform/utf8.hpp"
#include "desk/ui/context.hpp"

using namespace desk;
namespace gfx = platform::gfx;
using K = gfx::Key;

namespace {

class ModalTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(loadFontOnce());
    }
    kittest::kitWorld env;
    kittest::rig rig;  // 800 by 600

    struct answer {
        int calls = 0;
        bool ok = false;
        std::string text;
    };
    std::function<void(bool, const std::string&)> record(answer& a) {
        return [&a](bool ok, const std::string& t) {
            ++a.calls;
            a.ok = ok;
            a.text = t;
        };
    }
};

TEST_F(ModalTest, TheOpeningClickCannotPressAButton) {
    // A one-line question in 800 by 600: the box is 130 tall at (120, 235); the
    // confirming button spans (506, 309) to (656, 345).
    answer a;
    rig.draw = [&](Image& img) {
        // The screen's own button lies exactly where the dialog's will be.
        if (button(img, {506, 309, 150, 36}, "Remove", !ui().kit.modal))
            ask("Sure?", "Yes", "danger", false, "", record(a));
    };
    rig.click(580, 325);
    rig.frame();
    ASSERT_TRUE(ui().kit.modal.has_value());
    EXPECT_TRUE(ui().kit.modal->armed);
    EXPECT_EQ(a.calls, 0);
    EXPECT_EQ(rig.img.at(580, 312), colButtonH) << "the dialog's button is drawn there, under the cursor";
    EXPECT_EQ(rig.img.at(400, 312), colButton) << "and Cancel beside it";
    rig.click(580, 325);
    rig.frame();
    EXPECT_FALSE(ui().kit.modal.has_value());
    EXPECT_EQ(a.calls, 1);
    EXPECT_TRUE(a.ok);
}

TEST_F(ModalTest, CancelButtonAndEdges) {
    answer a;
    ask("Sure?", "Yes", "good", false, "", record(a));
    rig.frame();  // arms it
    rig.click(656, 325);  // the confirming button's right edge: outside
    rig.frame();
    EXPECT_EQ(a.calls, 0);
    rig.click(388, 309);  // Cancel's top-left corner: inside
    rig.frame();
    EXPECT_EQ(a.calls, 1);
    EXPECT_FALSE(a.ok);
}

TEST_F(ModalTest, KeysConfirmOrCancelWithTheTrimmedText) {
    struct Case {
        K key;
        std::u32string typed;
        bool ok;
        const char* text;
    };
    for (auto c : {Case{K::Escape, U"  spam bot \t", false, "spam bot"}, Case{K::Enter, U"  7 days ", true, "7 days"},
                   Case{K::NumpadEnter, U"x", true, "x"}, Case{K::Enter, U"", true, ""}}) {
        answer a;
        ask("Ban the player?", "Ban", "danger", true, "Reason", record(a));
        EXPECT_EQ(ui().kit.focus, "modal.input");
        rig.frame();
        rig.type(c.typed);
        rig.frame();
        EXPECT_EQ(a.calls, 0);
        rig.tap(c.key);
        EXPECT_EQ(a.calls, 1);
        EXPECT_EQ(a.ok, c.ok);
        EXPECT_EQ(a.text, c.text);
        EXPECT_FALSE(ui().kit.modal.has_value());
        EXPECT_EQ(ui().kit.focus, "") << "closing clears the focus";
    }
    // The box keeps its text after closing, until the next dialog with a box empties it.
    ask("Again?", "Go", "", true, "Why", nullptr);
    rig.type(U"left over");
    rig.frame();
    rig.tap(K::Escape);
    EXPECT_EQ(ui().kit.fields["modal.input"].value, "left over");
    ask("Sure?", "Go", "", false, "", nullptr);
    EXPECT_EQ(ui().kit.fields["modal.input"].value, "left over");
    ask("Why now?", "Go", "", true, "Why", nullptr);
    EXPECT_EQ(ui().kit.fields["modal.input"].value, "");
}

TEST_F(ModalTest, TheTextBoxHoldsTwoHundredRunes) {
    ask("Limit?", "Set", "", true, "Limit", nullptr);
    rig.frame();
    rig.type(std::u32string(150, U'é'));
    rig.frame();
    rig.type(std::u32string(100, U'x'));
    rig.frame();
    auto& f = ui().kit.fields["modal.input"];
    EXPECT_EQ(platform::utf8::count(f.value), 200u);
    kittest::fakeClip = "more";
    rig.tap(K::V, {K::ControlLeft});
    EXPECT_EQ(platform::utf8::count(f.value), 200u);
    EXPECT_EQ(f.value.substr(f.value.size() - 50), std::string(50, 'x'));
}

TEST_F(ModalTest, BoxHeightsAndCentring) {
    struct Case {
        bool input;
        int w, h, bh;
    };
    for (auto c : {Case{false, 800, 600, 170}, Case{true, 800, 600, 226}, Case{false, 1000, 700, 170}}) {
        ui().kit = kitState{};
        ask("one\ntwo\nthree", "OK", "", c.input, "Hint", nullptr);
        Image img(c.w, c.h);
        img.fill(colBG);
        drawModal(img, c.w, c.h);
        int bx = (c.w - 560) / 2, by = (c.h - c.bh) / 2;
        int mid = bx + 100;
        EXPECT_EQ(img.at(mid, by), colGold) << c.bh << " top border";
        EXPECT_EQ(img.at(mid, by + c.bh - 1), colGold) << c.bh << " bottom border";
        EXPECT_NE(img.at(mid, by - 1), colGold);
        EXPECT_NE(img.at(mid, by + c.bh), colGold);
        EXPECT_EQ(img.at(bx, by + 50), colGold) << "left border";
        EXPECT_EQ(img.at(bx + 559, by + 50), colGold) << "right border";
        Color shade = img.at(2, 2);
        EXPECT_LT(shade.r, colBG.r) << "the window beneath is darkened";
        EXPECT_GT(shade.r, 0);
        if (c.input) {  // the text box's focused border, 24 pixels below the last line
            EXPECT_EQ(img.at(mid, by + 24 + 60 + 24), colGold);
        }
    }
}

TEST_F(ModalTest, OpeningSetsOrClearsTheFocusAndReplacesWithoutAnswering) {
    ui().kit.focus = "search";
    answer first, second;
    ask("First?", "OK", "", false, "", record(first));
    EXPECT_EQ(ui().kit.focus, "");
    ask("Second?", "OK", "", true, "Note", record(second));
    EXPECT_EQ(ui().kit.focus, "modal.input");
    EXPECT_EQ(ui().kit.modal->text, "Second?");
    EXPECT_FALSE(ui().kit.modal->armed);
    rig.tap(K::Escape);
    EXPECT_EQ(first.calls, 0) << "a replaced dialog is never answered";
    EXPECT_EQ(second.calls, 1);
}

// A field's Enter is the screen's only while no dialog is open: a dialog
// opened later in the same tick (by a click drawn before the field) has it.
TEST_F(ModalTest, ADialogOpenedLaterInTheTickTakesAFieldsEnter) {
    ui().kit.field("name", "Name", 20);
    ui().kit.focusOn("name");
    gfx::input().press(K::Enter);
    ui().kit.update();
    EXPECT_TRUE(ui().kit.submitted("name"));
    confirm("Sure?", "Yes", "", [] {});
    EXPECT_FALSE(ui().kit.submitted("name"));
    gfx::input().release(K::Enter);
}

TEST_F(ModalTest, ADoneMayOpenTheNextDialog) {
    answer next;
    std::string focusSeenByDone = "unset";
    bool modalSeenByDone = true;
    ask("Delete the world?", "Delete", "danger", false, "", [&](bool ok, const std::string&) {
        focusSeenByDone = ui().kit.focus;
        modalSeenByDone = ui().kit.modal.has_value();
        if (ok) ask("Really delete it? Type its name.", "Delete", "danger", true, "Name", record(next));
    });
    rig.frame();
    rig.tap(K::Enter);
    EXPECT_FALSE(modalSeenByDone) << "the first dialog is closed before its answer runs";
    EXPECT_EQ(focusSeenByDone, "");
    ASSERT_TRUE(ui().kit.modal.has_value());
    EXPECT_EQ(ui().kit.modal->hint, "Name");
    rig.type(U"Elmreach");
    rig.frame();
    rig.frame();
    rig.click(580, 309 + 28 + 20);  // the confirming button moved down by the box: (by + bh - 56)
    rig.frame();
    EXPECT_EQ(next.calls, 1);
    EXPECT_TRUE(next.ok);
    EXPECT_EQ(next.text, "Elmreach");
}

TEST(ModalSlot, AnAnswerRunsAfterItsDialogClosedAndMayOpenTheNext) {
    struct note {
        std::string text;
        std::function<void()> answer;
    };
    modalSlot<note> slot;
    EXPECT_FALSE(slot.isOpen());
    EXPECT_EQ(slot.shown(), nullptr);
    std::vector<std::string> seen;
    slot.open({"first", nullptr});
    slot->answer = [&] {
        seen.push_back(slot.isOpen() ? "open" : "closed");
        slot.open({"second", nullptr});
    };
    slot.open({"replaced", nullptr});
    EXPECT_EQ(slot->text, "replaced") << "the one asked last";
    slot->answer = [&] {
        seen.push_back(slot.isOpen() ? "open" : "closed");
        slot.open({"second", nullptr});
    };
    slot.closeThen(slot->answer);  // the dialog holds its answer: it runs from a copy
    EXPECT_EQ(seen, std::vector<std::string>{"closed"});
    ASSERT_TRUE(slot.isOpen());
    EXPECT_EQ(slot->text, "second");
    slot.closeThen(slot->answer);  // none: the dialog only closes
    EXPECT_FALSE(slot.isOpen());
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(ModalTest, ConfirmRunsOnlyOnYesAndTheKitIgnoresTab) {
    int yes = 0;
    confirm("Leave the empire?", "Leave", "danger", [&] { ++yes; });
    rig.tap(K::Escape);
    EXPECT_EQ(yes, 0);
    confirm("Leave the empire?", "Leave", "danger", [&] { ++yes; });
    rig.tap(K::Enter);
    EXPECT_EQ(yes, 1);

    // Tab does nothing while a dialog is open, even with inputs drawn beneath.
    rig.draw = [](Image& img) {
        auto p = beginPane(img, "p", {0, 0, 800, 600});
        p.input("a", "A", 200, 0);
        p.input("b", "B", 200, 0);
        p.end();
    };
    rig.frame();
    ask("Why?", "OK", "", true, "Reason", nullptr);
    rig.tap(K::Tab);
    EXPECT_EQ(ui().kit.focus, "modal.input");
}

}  // namespace
