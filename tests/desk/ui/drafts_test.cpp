#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/fresh_ui.hpp"
#include "desk/ui/context.hpp"
#include "desk/ui/drafts.hpp"
#include "desk/ui/textarea.hpp"

using namespace desk;

namespace {

// A note typed for one account and a text area typed for it: another account
// shown takes neither along, and each comes back with its own account.
TEST(ItemDraftsTest, WhatIsTypedStaysWithTheItemItWasTypedFor) {
    qvtest::FreshUI fresh;
    auto area = std::make_shared<textArea>();
    itemDrafts d({itemDrafts::field("n.text"), itemDrafts::area([area] { return area.get(); })});
    auto typed = [&] { return ui().kit.value("n.text") + "|" + area->text; };
    auto type = [&](const std::string& note, const std::string& body) {
        ui().kit.setValue("n.text", note);
        area->text = body;
    };
    struct Step {
        const char* what;
        std::string show;           // the item the view shows next
        std::string note, body;     // then typed there ("-": left as it is)
        std::string done;           // then a request took item's note ("" for none)
        std::string seen;           // what the fields hold after the step
    };
    for (const auto& s : std::vector<Step>{
             {"the first account", "7", "warned twice", "see the log", "", "warned twice|see the log"},
             {"another account starts empty", "8", "-", "-", "", "|"},
             {"typed for the other", "8", "fine", "-", "", "fine|"},
             {"back: the first's own", "7", "-", "-", "", "warned twice|see the log"},
             {"the other's note posted while it is not shown", "7", "-", "-", "8", "warned twice|see the log"},
             {"the other again: its note gone, nothing else kept", "8", "-", "-", "", "|"},
             {"the shown one's note posted", "7", "-", "-", "7", "|see the log"},
             {"once more away and back", "8", "-", "-", "", "|"},
             {"and its text area kept", "7", "-", "-", "", "|see the log"},
         }) {
        d.follow(s.show);
        if (s.note != "-" || s.body != "-")
            type(s.note == "-" ? ui().kit.value("n.text") : s.note, s.body == "-" ? area->text : s.body);
        if (!s.done.empty()) d.done(s.done, 0);
        EXPECT_EQ(typed(), s.seen) << s.what;
    }
    EXPECT_EQ(d.kept(), 0u) << "nothing typed for 8 is kept";
}

}  // namespace
