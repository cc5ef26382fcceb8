// The Empire and Forum tabs' rules without a screen: each button's request,
// who may press what, the typed texts as sent and the compose view's checks.
#include <gtest/gtest.h>

#include <limits>

#include "common/hostile.hpp"
#include "desk/social/empire.hpp"
#include "desk/social/forum.hpp"

namespace empire_rules_test {
namespace {

using nlohmann::json;
using namespace desk;

// The table's calls run while it is being initialised, and the loop then compares path, body and
// message. Padded arguments such as "  North Reach " show that typed texts are trimmed before they
// reach the body. nlohmann's json compares objects without regard to key order and integers by
// value, so the plain int 12 here equals an id stored as unsigned.
TEST(EmpireRequests, EachButtonSendsItsPathBodyAndMessage) {
    // Carries both a player and a tag, so it shows which of the two empUnmark puts into the
    // request. realm below has neither handle nor player and has to go by its tag.
    const json mira = {{"mark", "friendly"}, {"handle", "Mira"}, {"player", 8}, {"tag", "NR"}, {"name", "Northreach"}};
    const json realm = {{"mark", "do_not_attack"}, {"tag", "SH"}, {"name", "Stonehold"}};
    // Nested braces become a json object when each inner element is a pair that starts with a
    // string, so a one-key body still needs two pairs of braces. {"GV", "SH"} holds bare strings
    // and therefore stays an array, which is what the pact's "tags" must be.
    struct row {
        const char* button;
        empReq got;
        const char* path;
        json body;
        // Some messages are built from the argument: empInvite("  Edda ") must say "Edda" without
        // the padding, just as its body does.
        const char* ok;
    };
    const row rows[] = {
        {"Accept", empAccept(12), "accept", {{"empire", 12}}, "You joined the empire."},
        {"Decline", empDecline(12), "decline", {{"empire", 12}}, "Invitation declined."},
        {"Found it", empCreate("  North Reach ", " NR ", true), "create",
         {{"name", "North Reach"}, {"tag", "NR"}, {"private", true}}, "Empire founded."},
        {"Leave", empLeave(), "leave", json::object(), "You left the empire."},
        {"Dissolve", empDisband(), "disband", json::object(), "The empire was dissolved."},
        {"Save", empEdit(" A ", " B ", "  "), "edit", {{"name", "A"}, {"tag", "B"}, {"profile", ""}}, "Saved."},
        {"Set the message", empMessage("  Hold the river. "), "message", {{"message", "Hold the river."}},
         "Message set."},
        {"Remove", empKick(9, "Oswin"), "kick", {{"player_id", 9}}, "Oswin was removed."},
        {"Set powers", empPowers(9, " idk "), "powers", {{"player_id", 9}, {"powers", "IDK"}}, "Powers set."},
        {"Invite", empInvite("  Edda "), "invite", {{"player", "Edda"}}, "Invitation sent to Edda."},
        {"Withdraw", empInviteCancel(7), "invite/cancel", {{"player_id", 7}}, "Invitation withdrawn."},
        {"Declare war", empWar(" GV "), "relation", {{"tag", "GV"}, {"relation", "enemy"}}, "War declared on [GV]."},
        {"Take back", empPeace("GV"), "relation", {{"tag", "GV"}, {"relation", "neutral"}},
         "The declaration was taken back."},
        {"Propose it", empPactCreate("nap", "GV, SH"), "pact/create", {{"kind", "nap"}, {"tags", {"GV", "SH"}}},
         "Proposal sent. It binds nobody until every invited empire agrees."},
        {"Accept (pact)", empPact("accept", 3), "pact/accept", {{"pact", 3}}, "You joined."},
        {"Decline (pact)", empPact("decline", 3), "pact/decline", {{"pact", 3}}, "Declined."},
        {"Leave (pact)", empPact("leave", 3), "pact/leave", {{"pact", 3}}, "Notice given."},
        {"Invite to the pact", empPactInvite(3, " GV "), "pact/invite", {{"pact", 3}, {"tag", "GV"}},
         "Invitation sent."},
        {"Approve", empPactAnswer("approve", 3, "GV"), "pact/approve", {{"pact", 3}, {"tag", "GV"}}, "Approved."},
        {"Reject", empPactAnswer("reject", 3, "GV"), "pact/reject", {{"pact", 3}, {"tag", "GV"}}, "Rejected."},
        {"Withdraw invitation", empPactAnswer("invite/cancel", 3, "GV"), "pact/invite/cancel",
         {{"pact", 3}, {"tag", "GV"}}, "Withdrawn."},
        // A player mark goes by the player's id alone, though the answer also named a tag.
        {"Remove (player mark)", empUnmark(mira), "mark", {{"player_id", 8}, {"mark", "none"}}, "Mark removed."},
        {"Remove (empire mark)", empUnmark(realm), "mark", {{"tag", "SH"}, {"mark", "none"}}, "Mark removed."},
        {"Mark the empire friendly", empMarkEmpire(" SH ", "friendly"), "mark", {{"tag", "SH"}, {"mark", "friendly"}},
         "Marked."},
        {"Mark the empire do not attack", empMarkEmpire("SH", "do_not_attack"), "mark",
         {{"tag", "SH"}, {"mark", "do_not_attack"}}, "Marked."},
        {"Mark the player friendly", empMarkPlayer("Hale", "friendly"), "mark", {{"player", "Hale"}, {"mark", "friendly"}},
         "Marked."},
        {"Mark the player do not attack", empMarkPlayer(" Hale ", "do_not_attack"), "mark",
         {{"player", "Hale"}, {"mark", "do_not_attack"}}, "Marked."},
    };
    for (const auto& r : rows) {
        // Every row fails at the same source line, so the label is what tells a reader which
        // button broke.
        SCOPED_TRACE(r.button);
        EXPECT_EQ(r.got.path, r.path);
        EXPECT_EQ(r.got.body, r.body);
        EXPECT_EQ(r.got.ok, r.ok);
    }
}

// The wording is pinned to the letter, since it carries the consequences: the 24 hours' wait or
// notice, the erased forums, the enemies made. The names and tags inside it come from the
// arguments.
TEST(EmpireRequests, TheConfirmationsNameWhatIsAtStake) {
    struct row {
        const char* action;
        empAsk got;
        const char* text;
        // Here ok is the short label that goes with the question, such as "Found it", unlike the
        // ok of a request above, which is a whole sentence.
        const char* ok;
        const char* kind;
    };
    // The expected texts for founding are raw strings, so a backslash in them is a real character
    // of the result. A typed quote must come out as backslash and quote, and a line break inside
    // the name as backslash and n, which keeps the name on one line between its own quotes.
    const row rows[] = {
        {"Found, trimmed and quoted", empFoundAsk("  The \"Free\" North\t ", " FN "),
         R"(Found the empire "The \"Free\" North" [FN]?)", "Found it", "good"},
        {"Found, a control character escaped", empFoundAsk("A\nB", "AB"), R"(Found the empire "A\nB" [AB]?)",
         "Found it", "good"},
        {"Leave the empire", empLeaveAsk("NR"),
         "Leave the empire NR?\n\nYou will have to wait 24 hours before you can found or join another.", "Leave",
         "danger"},
        {"Dissolve", empDissolveAsk("NR"),
         "Dissolve the empire NR?\n\nEvery member leaves it, its pacts end and its forums are erased. This cannot be "
         "undone.",
         "Dissolve", "danger"},
        {"Remove a member", empKickAsk("Oswin"), "Remove Oswin from the empire?", "Remove", "danger"},
        {"Declare war, trimmed", empWarAsk("  GV "),
         "Declare war on the empire [GV]?\n\nIt is told, and its members become your enemies.", "Declare war",
         "danger"},
        {"Leave a pact", empPactLeaveAsk(),
         "Leave this pact?\n\nAn alliance or non-aggression pact binds you for 24 hours' notice after you leave.",
         "Leave", "danger"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.action);
        EXPECT_EQ(r.got.text, r.text);
        EXPECT_EQ(r.got.ok, r.ok);
        EXPECT_EQ(r.got.kind, r.kind);
    }
}

TEST(EmpireRequests, IdsAboveThirtyTwoBitsSurvive) {
    // 5000000001 does not fit in 32 bits: cut down to them it would become 705032705, another
    // valid-looking id. The maximum value also catches a detour through double, which holds whole
    // numbers exactly only up to 2^53.
    const std::uint64_t big = 5000000001ULL, top = std::numeric_limits<std::uint64_t>::max();
    // Comparing the dumped text also pins how the number is written: plain digits, with no
    // exponent or fraction.
    EXPECT_EQ(empAccept(big).body.dump(), R"({"empire":5000000001})");
    EXPECT_EQ(empDecline(big).body["empire"].get<std::uint64_t>(), big);
    EXPECT_EQ(empPact("leave", big).body.dump(), R"({"pact":5000000001})");
    EXPECT_EQ(empPactAnswer("approve", top, "GV").body["pact"].get<std::uint64_t>(), top);
    EXPECT_EQ(empPactInvite(big, "GV").body["pact"].get<std::uint64_t>(), big);
    // As the world writes them.
    EXPECT_EQ(idOf(json::parse("18446744073709551615")), top);
    EXPECT_EQ(idOf(json::parse("5000000001")), big);
    // Whatever is not a non-negative integer reads as 0. A bare cast of -4 would instead give the
    // huge id 18446744073709551612, and the quoted "12" is not converted although it looks like a
    // number.
    EXPECT_EQ(idOf(json::parse("-4")), 0u);
    EXPECT_EQ(idOf(json::parse("\"12\"")), 0u);
    EXPECT_EQ(idOf(json()), 0u);
}

TEST(EmpireRights, ByPowerLetterAndLeaderFlag) {
    // leader speaks of the player who looks at the tab, chosenLeader of the member picked in the
    // list. The latter only takes setPowers and kick away, as the two K rows and the last two rows
    // show.
    struct row {
        const char* powers;
        bool leader, chosenLeader;
        // Filled by position from ten bools, so the column order in the comment below must match
        // the member order of empRights. The compiler would accept a swapped pair without
        // complaint.
        empRights want;
    };
    // leave, dissolve, leaderNote, editSection, editButton, message, invites, diplomacy, setPowers, kick
    const row rows[] = {
        {"", false, false, {true, false, false, false, false, false, false, false, false, false}},
        {"R", false, false, {true, false, false, true, true, false, false, false, false, false}},
        {"I", false, false, {true, false, false, false, false, false, true, false, false, false}},
        {"D", false, false, {true, false, false, false, false, false, false, true, false, false}},
        {"K", false, false, {true, false, false, false, false, false, false, false, false, true}},
        {"K", false, true, {true, false, false, false, false, false, false, false, false, false}},
        // Letters a member may hold without the rights that belong to the leader.
        {"PX", false, false, {true, false, false, false, false, false, false, false, false, false}},
        // A leader without R: the section and the message, the edit button disabled.
        {"", true, false, {false, true, true, true, false, true, false, false, true, false}},
        {"IDKRFPX", true, false, {false, true, true, true, true, true, true, true, true, true}},
        // Nobody removes the leader or sets the leader's powers.
        {"IDKRFPX", true, true, {false, true, true, true, true, true, true, true, false, false}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.powers) + (r.leader ? " leader" : "") + (r.chosenLeader ? " on the leader" : ""));
        // Being leader does not replace the letters: with no powers a leader still lacks
        // editButton, invites, diplomacy and kick. Leaving and dissolving exclude each other, as a
        // leader can only dissolve and a member can only leave.
        auto got = empRightsOf(r.powers, r.leader, r.chosenLeader);
        // Compared field by field rather than as a whole, so that a failure names the right that
        // differs.
        EXPECT_EQ(got.leave, r.want.leave);
        EXPECT_EQ(got.dissolve, r.want.dissolve);
        EXPECT_EQ(got.leaderNote, r.want.leaderNote);
        EXPECT_EQ(got.editSection, r.want.editSection);
        EXPECT_EQ(got.editButton, r.want.editButton);
        EXPECT_EQ(got.message, r.want.message);
        EXPECT_EQ(got.invites, r.want.invites);
        EXPECT_EQ(got.diplomacy, r.want.diplomacy);
        EXPECT_EQ(got.setPowers, r.want.setPowers);
        EXPECT_EQ(got.kick, r.want.kick);
    }
}

TEST(EmpireTexts, PowersTagsMarksAndLog) {
    EXPECT_EQ(powersText("  idk\t"), "IDK");
    EXPECT_EQ(powersText("rF "), "RF");
    // The pieces between commas are trimmed and the empty ones dropped, so four commas' worth of
    // input leaves two tags. Case is kept, unlike in powersText. The parentheses around the vector
    // stop the macro from splitting its arguments at the comma inside the braces.
    EXPECT_EQ(splitTags(" ab , , cd , "), (std::vector<std::string>{"ab", "cd"}));
    EXPECT_EQ(splitTags(" , "), std::vector<std::string>{});
    // Elements that are not strings are turned into text instead of being skipped, while a value
    // that is not an array gives an empty list.
    EXPECT_EQ(strs(json{"a", 2, true}), (std::vector<std::string>{"a", "2", "true"}));
    EXPECT_TRUE(strs(json("a")).empty());

    EXPECT_EQ(foundQuestion("The \"Free\" North", "FN"), R"(Found the empire "The \"Free\" North" [FN]?)");
    // The mark's underscores become spaces. A handle wins over the tag, but an empty handle counts
    // as none, so the third case falls back to the empire's tag and name.
    EXPECT_EQ(markLine({{"mark", "do_not_attack"}, {"tag", "SH"}, {"name", "Stonehold"}}), "do not attack: [SH] Stonehold");
    EXPECT_EQ(markLine({{"mark", "friendly"}, {"handle", "Hale"}, {"player", 13}, {"tag", "SH"}}), "friendly: Hale");
    EXPECT_EQ(markLine({{"mark", "friendly"}, {"handle", ""}, {"tag", "SH"}, {"name", "S"}}), "friendly: [SH] S");

    json log = json::array();
    // 45 entries overrun the limit of 30. The last in the array comes first, so the lines run from
    // 45 down to 45 - 30 + 1 = 16 and the first fifteen are dropped. A time of 0 shows as a dash,
    // and so does a missing "at" below.
    for (int i = 1; i <= 45; ++i) log.push_back({{"at", 0}, {"text", "Entry " + std::to_string(i)}});
    auto lines = empLogLines(log);
    ASSERT_EQ(lines.size(), 30u);
    EXPECT_EQ(lines.front(), "-  Entry 45");
    EXPECT_EQ(lines.back(), "-  Entry 16");
    EXPECT_EQ(empLogLines(json::array({{{"text", "only"}}})), std::vector<std::string>{"-  only"});
    EXPECT_TRUE(empLogLines(json::array()).empty());
    EXPECT_TRUE(empLogLines(json("not a log")).empty());
}

TEST(ForumRules, PathsParentsAndMarks) {
    EXPECT_EQ(forumPath(0, 1), "/api/forum?forum=0&page=1&per_page=20");
    EXPECT_EQ(forumPath(5000000001ULL, 3), "/api/forum?forum=5000000001&page=3&per_page=20");
    EXPECT_EQ(forumTopicPath(1000, forumLastPage), "/api/forum/topic/1000?page=1048576&per_page=20");
    // With two entries the answer is the id of the one before the last. A single entry has nothing
    // above it and gives 0, as does a value that is no array.
    EXPECT_EQ(forumParent(json::array({{{"id", 1}, {"title", "General"}}, {{"id", 3}, {"title", "Trade"}}})), 1u);
    EXPECT_EQ(forumParent(json::array({{{"id", 1}, {"title", "General"}}})), 0u);
    EXPECT_EQ(forumParent(json()), 0u);

    struct row {
        std::int64_t author;
        std::optional<std::int64_t> me;
        bool name, report;
    };
    // In order: someone else's post, one's own, which cannot be reported, a post with author 0,
    // which gets neither mark, and a reader whose own id is unknown, who sees the name but cannot
    // report.
    const row rows[] = {{8, 7, true, true}, {7, 7, true, false}, {0, 7, false, false}, {8, std::nullopt, true, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.author);
        auto m = forumPostMarks(r.author, r.me);
        EXPECT_EQ(m.name, r.name);
        EXPECT_EQ(m.report, r.report);
    }
}

TEST(ForumRules, ComposeSendsTrimmedTextsOrSaysWhatIsMissing) {
    struct row {
        const char* mode;
        const char* title;
        const char* text;
        // An empty problem means the input was accepted. Rows with a problem carry an empty path
        // and a null body only as fillers, which the loop never compares.
        const char* problem;
        const char* path;
        json body;
    };
    const row rows[] = {
        {"edit", "", "   ", "A post cannot be empty.", "", nullptr},
        {"forum", "   ", "", "A forum needs a title.", "", nullptr},
        {"reply", "", " \n ", "Write something first.", "", nullptr},
        {"topic", "  ", "words", "A topic needs a title and a first post.", "", nullptr},
        {"topic", "Title", "  ", "A topic needs a title and a first post.", "", nullptr},
        {"edit", "", " new words ", "", "edit", {{"id", 900001}, {"body", "new words"}}},
        {"forum", " Trade ", "", "", "forum", {{"parent", 3}, {"title", "Trade"}, {"desc", "about"}}},
        {"reply", "", " yes ", "", "reply", {{"topic", 5000000001ULL}, {"body", "yes"}}},
        {"topic", " Plans ", " first ", "", "topic",
         {{"forum", 3}, {"title", "Plans"}, {"desc", "about"}, {"body", "first"}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.mode) + " / " + r.title + " / " + r.text);
        // The same description and three ids go in for every mode, so the bodies show which of
        // them each mode picks: edit takes post 900001, reply takes topic 5000000001, and forum
        // and topic take 3 along with the trimmed description.
        auto got = forumCompose(r.mode, r.title, " about ", r.text, 3, 5000000001ULL, 900001);
        // The fatal form is needed because got is dereferenced right after. An empty result stands
        // for an unknown mode, as checked after the loop, and is distinct from a result with a
        // problem.
        ASSERT_TRUE(got);
        EXPECT_EQ(got->problem, r.problem);
        if (*r.problem) continue;
        EXPECT_EQ(got->path, r.path);
        EXPECT_EQ(got->body, r.body);
    }
    EXPECT_FALSE(forumCompose("", "t", "", "b", 0, 0, 0));
    EXPECT_EQ(forumCompose("topic", "t", "", "b", 0, 0, 0)->ok, "Topic started.");
    EXPECT_EQ(forumCompose("reply", "", "", "b", 0, 0, 0)->ok, "Reply posted.");
}

// What each forum post opens once the world took it.
TEST(ForumRules, EachPostsFollowUp) {
    const std::uint64_t big = 5000000001ULL;
    // The answer's data matters only for a new topic, whose id is not known before the post. The
    // other rows pass an empty object and rely on what was shown. An edit keeps page 4, while a
    // reply jumps to forumLastPage.
    struct row {
        const char* action;
        json data;
        forumNext want;
    };
    // Shown: forum 3, topic 77 at page 4; a deleted forum or topic goes back to forum 9.
    const row rows[] = {
        {"edit", json::object(), {true, 77, 4, true}},
        {"forum", json::object(), {false, 3, 1, false}},
        {"reply", json::object(), {true, 77, forumLastPage, true}},
        {"topic", {{"id", big}}, {true, big, 1, false}},
        {"delete forum", json::object(), {false, 9, 1, false}},
        {"delete topic", json::object(), {false, 9, 1, false}},
        {"delete post", json::object(), {true, 77, 4, false}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.action) + " " + r.data.dump());
        // forumFollowUp is handed the forum to return to and does not look it up, so the caller
        // must pass the parent when a forum or topic is deleted. The string_view makes == compare
        // the characters; two const char* would compare addresses.
        const bool away = std::string_view(r.action) == "delete forum" || std::string_view(r.action) == "delete topic";
        EXPECT_EQ(forumFollowUp(r.action, r.data, away ? 9 : 3, 77, 4), r.want);
    }
    EXPECT_EQ(forumLastPage, 1048576);
}

// A world's answer without the keys it should carry: a player mark without
// "player" (reading it once overran a buffer and sent garbage as the id), a
// parent without an id, a log time past the 64-bit range.
TEST(EmpireRequests, MissingAndWildKeysReadAsNothing) {
    auto answer = json::parse(qvtest::hostile("social-empire-mark-without-player.json"));
    // A reference into answer, which must outlive it. at() throws when a key is absent, so a
    // changed fixture fails loudly here, whereas operator[] on a const json has undefined
    // behaviour for a missing key.
    const json& mark = answer.at("empire").at("marks").at(0);
    auto r = empUnmark(mark);
    EXPECT_EQ(r.path, "mark");
    // The mark still counts as a player's mark without its "player" key: the request carries id 0
    // and does not switch to a tag.
    EXPECT_EQ(r.body, (json{{"player_id", 0}, {"mark", "none"}}));
    EXPECT_EQ(markLine(mark), "friendly: Mira");
    EXPECT_EQ(forumParent(json::array({json::object(), json::object()})), 0u);
    // Converting a double beyond the integer's range is undefined behaviour in C++, so such times
    // need a check before any cast. Only the line endings are compared, leaving the shown time
    // open. The order is the array's reversed, not sorted by time: "far" has the later time yet
    // comes last.
    auto lines = empLogLines(json::array({{{"at", 1e300}, {"text", "far"}}, {{"at", -1e300}, {"text", "before"}}}));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].ends_with("before"));
    EXPECT_TRUE(lines[1].ends_with("far"));
}

}  // namespace
}  // namespace empire_rules_test
