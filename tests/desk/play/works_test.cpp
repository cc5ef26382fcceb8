// An own building's side panel against the local village: the castle's queue
// and its clock, training that finishes on the server's clock, research that
// unlocks a tier, the workers of a site, the tech page's life, upgrades away
// from every castle, and pictures of it all to look at.
#include <gtest/gtest.h>

#include <cmath>

#include "desk/play/panel.hpp"
#include "desk/play/works.hpp"
#include "fake/util.hpp"
#include "common/play_rig.hpp"
#include "desk/ui/context.hpp"
#include "desk/play/play_peek.hpp"

namespace playtest {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Moves the local world's clock for one test.
struct serverShift {
    explicit serverShift(std::int64_t ms) { fake::clockShiftMs = ms; }
    ~serverShift() { fake::clockShiftMs = 0; }
    void to(std::int64_t ms) { fake::clockShiftMs = ms; }
};

class Works : public Play {
protected:
    void enterVillage() {
        enter();
        ASSERT_TRUE(until([&] {
            return connected() && session()->map().Len() > 20 && cam().centered() && session()->catalog() &&
                   ps->player();
        }));
        // Tests put buildings and techs on the client's map that the world lacks.
        ASSERT_NO_FATAL_FAILURE(viewAnswered());
    }
    // The own building of a type.
    game::Entity own(int type) {
        std::optional<game::Entity> found;
        session()->map().Each([&](const game::Entity& e) {
            if (e.Type == type && e.Owner == 7 && e.Class == "building") found = e;
        });
        EXPECT_TRUE(found) << "no building of type " << type;
        return found.value_or(game::Entity{});
    }
    // Selects a thing with a click (two ticks: the press, then the release that selects).
    void select(std::int64_t id) {
        selectThing(id);
        tick();
    }
    // Pushes a change frame from the world and waits until the map has taken it.
    void worldSays(const json& change, std::int64_t id) {
        srv.push(change.dump());
        ASSERT_TRUE(until([&] { return session()->map().Get(id).has_value(); }));
    }
    // A click on the row that starts offset pixels into the action list.
    void clickRow(double offset, double x = 100) {
        clickAt(int(side().listArea().x + x), int(side().listArea().y + offset - side().scroll()));
    }
    std::string toast() const { return notices().toast().text; }
    // Ticks until the player record says so (the keep-alive asks for it every few seconds).
    bool meSays(const std::function<bool(const game::Player&)>& cond) {
        return until([&] {
            auto p = ps->player();
            if (p && cond(*p)) return true;
            ps->refreshMe();
            return false;
        });
    }
};

// Headings are 36 px, cards 46, notes 17 a line, button rows 38.
constexpr double heading = 36, card = 46;

TEST_F(Works, TheQueueIsAskedOnceThenEveryFourSecondsAndSetsTheClock) {
    serverShift shift(3'600'000);  // the world's clock runs an hour ahead of ours
    enterVillage();
    const auto castle = own(2);
    select(castle.ID);
    ASSERT_TRUE(until([&] { return side().knownQueue(castle.ID) != nullptr; }));
    // From the answer on the clock moves only when the test moves it: on a slow
    // machine the frames below may take longer than the 4 s the test counts.
    clock.freeze();
    EXPECT_EQ(sent("queue"), 1u);
    EXPECT_NEAR(double(session()->map().ServerNow() - platform::unixMillis()), 3'600'000, 2'000);
    EXPECT_NEAR(double(side().findQueue(castle.ID)->skew), 3'600'000, 2'000);
    // Shown frame after frame, it is not asked again until 4 s have passed since the answer.
    for (int i = 0; i < 20; ++i) tick();
    EXPECT_EQ(sent("queue"), 1u);
    clock.advance(4100ms);
    ASSERT_TRUE(until([&] { return sent("queue") == 2; }));
    ASSERT_TRUE(until([&] { return !side().findQueue(castle.ID)->busy; }));
    // A building not shown is not asked for.
    select(own(12).ID);
    clock.advance(5s);
    for (int i = 0; i < 10; ++i) tick();
    EXPECT_EQ(sent("queue"), 2u);
    // While a request waits for its answer no other goes out, however long it takes.
    world->silence(true);
    select(castle.ID);
    ASSERT_TRUE(until([&] { return sent("queue") == 3; }));
    clock.advance(10s);
    for (int i = 0; i < 10; ++i) tick();
    EXPECT_EQ(sent("queue"), 3u);
    EXPECT_TRUE(side().findQueue(castle.ID)->busy);
    world->silence(false);
}

TEST_F(Works, AWorkerFillsTheCastleQueueAndFinishesOnTheServerClock) {
    serverShift shift(0);
    enterVillage();
    const auto castle = own(2);
    select(castle.ID);
    ASSERT_TRUE(until([&] { return side().knownQueue(castle.ID) != nullptr; }));
    const auto before = ps->player();
    const int idleFarmers = before->Idle[0];
    // The first card under "Train workers" is the farmer's, below the Name section
    // (heading, the castle's name, a row of buttons) and the queue's, kept for its two lines.
    clickRow(heading + 17 + 38 + heading + 2 * 17 + heading + 20);
    ASSERT_TRUE(until([&] { return toast() == "Training a farmer."; })) << toast();
    ASSERT_TRUE(until([&] {
        auto q = side().knownQueue(castle.ID);
        return q && q->Items.size() == 1;
    }));
    const auto item = side().knownQueue(castle.ID)->Items[0];
    EXPECT_EQ(item.Kind, "worker");
    EXPECT_EQ(item.Type, 1);
    EXPECT_EQ(queueLineName(session()->catalog().get(), item), "Farmer");
    ASSERT_TRUE(until([&] { return session()->map().Get(castle.ID)->Queue == 1; }));
    ASSERT_TRUE(meSays([&](const game::Player& p) { return p.Food == before->Food - 30 && p.Pop == before->Pop + 1; }));
    tick();
    shoot("works_castle_queue.png");

    // A minute later on the world's clock the farmer is idle at home and the queue is empty.
    shift.to(61'000);
    ASSERT_TRUE(meSays([&](const game::Player& p) { return p.Idle[0] == idleFarmers + 1; }));
    ASSERT_TRUE(until([&] { return session()->map().Get(castle.ID)->Queue == 0; }));
}

TEST_F(Works, TheCardsStayUnderThePointerAsTheCastleQueueAppearsAndFills) {
    serverShift shift(0);
    enterVillage();
    const auto castle = own(2);
    select(castle.ID);
    ASSERT_TRUE(until([&] { return side().knownQueue(castle.ID) != nullptr; }));
    tick();
    // The tops of the action cards, read off the screen down a column inside their left edge:
    // runs of a card's face as tall as a card (a row of buttons is lower).
    auto cardTops = [&] {
        const rect a = side().listArea();
        std::vector<int> tops;
        int from = -1;
        for (int y = int(a.y); y <= int(a.y + a.h); ++y) {
            const Color c = y < int(a.y + a.h) ? screen.at(int(a.x + 18), y) : Color{};
            const bool face = c == colButton || c == colButtonH || c == colPanel2;
            if (face && from < 0) from = y;
            if (!face && from >= 0) {
                if (y - from >= 36) tops.push_back(from);
                from = -1;
            }
        }
        return tops;
    };
    const auto before = cardTops();
    ASSERT_GE(before.size(), 2u) << "the farmer's card and those under it";
    // Twice at the same point: the farmer's card, the first of the list, both times.
    const rect a = side().listArea();
    const int x = int(a.x + 100), y = before[0] + 21;
    const auto trained = [&](std::size_t n) {
        return until([&] {
            auto q = side().knownQueue(castle.ID);
            return q && q->Items.size() == n;
        });
    };
    clickAt(x, y);
    ASSERT_TRUE(trained(1));
    tick();
    EXPECT_EQ(cardTops(), before) << "one in the queue";
    clickAt(x, y);
    ASSERT_TRUE(trained(2)) << toast();
    tick();
    EXPECT_EQ(cardTops(), before) << "the queue full";
    for (const auto& item : side().knownQueue(castle.ID)->Items) EXPECT_EQ(item.Type, 1) << "a farmer";
}

TEST_F(Works, ACutDescriptionShowsWholeUnderThePointer) {
    enterVillage();
    select(own(2).ID);  // the castle's description runs to six lines, four of them shown
    const rect list = side().listArea();
    // The four lines end 6 px above the list; a point just inside the tip, over the list's first row.
    const int descX = int(list.x + 100), descY = int(list.y - 6 - 36);
    const int tipX = int(list.x + 12), tipY = int(list.y + 20);
    gfx::input().mouseX = descX;
    gfx::input().mouseY = int(list.y + list.h - 10);
    tick();
    EXPECT_NE(screen.at(tipX, tipY), colPanel2) << "away from it, no tip";
    gfx::input().mouseY = descY;
    tick();
    EXPECT_EQ(screen.at(tipX, tipY), colPanel2) << "on it, the whole text over the list";
    shoot("works_description_whole.png");
}

TEST_F(Works, ResearchOpensItsPageAndUnlocksTheNextTier) {
    serverShift shift(0);
    enterVillage();
    const auto armory = own(9), barracks = own(5);
    select(armory.ID);
    // The list: Military science first, open to research.
    clickRow(heading + 20);
    ASSERT_EQ(side().armoryTech(), 17);
    tick();
    shoot("works_tech_page.png");
    // The page: heading, status, effect, cost, time, armory level, needs, then the buttons.
    const double buttonsAt = heading + 17 + 4 + 17 + 8 + 42 + 20 * 3 + 6;
    clickRow(buttonsAt + 15, 60);
    ASSERT_TRUE(until([&] { return toast() == "Researching Military science."; })) << toast();
    EXPECT_EQ(side().armoryTech(), 0) << "a successful order closes the page";
    ASSERT_TRUE(until([&] { return session()->map().Get(armory.ID)->Research == 17; }));
    tick();
    shoot("works_researching.png");

    // Before the research ends the barracks' tier-2 unit needs it; after, it does not.
    auto me = ps->player();
    const auto& spear = session()->catalog()->Objects.at(20);
    auto covering = desk::castleCovering(session()->catalog().get(), session()->map(), me.get(), barracks.X, barracks.Y);
    ASSERT_TRUE(covering);
    EXPECT_EQ(unitWhy(*session()->catalog(), *me, barracks, "barracks", spear, &*covering), "Needs Military science");
    ASSERT_TRUE(meSays([](const game::Player& p) {
        return p.CastleTechs.size() == 1 && p.CastleTechs[0].Techs.empty() &&
               p.CastleTechs[0].Researching == std::vector<int>{17};
    }));
    shift.to(601'000);
    ASSERT_TRUE(until([&] {
        auto c = desk::castleCovering(session()->catalog().get(), session()->map(), ps->player().get(), barracks.X, barracks.Y);
        if (c && c->Techs == std::vector<int>{17} && session()->map().Get(armory.ID)->Research == 0) return true;
        ps->refreshMe();  // any word to the world brings it up to its clock
        return false;
    }));
    // The player's record of the castle's techs follows.
    ASSERT_TRUE(meSays([](const game::Player& p) {
        return p.CastleTechs.size() == 1 && p.CastleTechs[0].Techs == std::vector<int>{17} &&
               p.CastleTechs[0].Researching.empty();
    }));
    covering = desk::castleCovering(session()->catalog().get(), session()->map(), ps->player().get(), barracks.X, barracks.Y);
    EXPECT_EQ(unitWhy(*session()->catalog(), *ps->player(), barracks, "barracks", spear, &*covering), "");
    select(barracks.ID);
    tick();
    shoot("works_barracks.png");
}

TEST_F(Works, TheTechPageLivesOnlyWhileItIsDrawn) {
    enterVillage();
    const auto armory = own(9), farm = own(12);
    struct Case {
        const char* name;
        int away;  // ticks with something else selected
        bool open;
    } cases[] = {{"away for 2 ticks", 2, true}, {"away for 3 ticks", 3, false}, {"away for 4 ticks", 4, false}};
    for (const auto& k : cases) {
        select(armory.ID);
        clickRow(heading + 20);
        ASSERT_EQ(side().armoryTech(), 17) << k.name;
        for (int i = 0; i < 5; ++i) tick();
        EXPECT_EQ(side().armoryTech(), 17) << k.name << ": drawn every tick";
        // A slow frame runs up to four ticks before it is drawn; the page is still shown.
        for (int f = 0; f < 3; ++f) {
            for (int i = 0; i < 4; ++i) {
                ASSERT_TRUE(g->Update());
                gfx::input().endTick();
            }
            tick();
        }
        EXPECT_EQ(side().armoryTech(), 17) << k.name << ": drawn every frame, five ticks apart";
        // The armory is left undrawn for `away` frames: the release that selects the farm,
        // the ticks between, and the press that selects the armory again.
        selectThing(farm.ID);
        for (int i = 0; i < k.away - 2; ++i) tick();
        select(armory.ID);
        EXPECT_EQ(side().armoryTech() != 0, k.open) << k.name;
        if (side().armoryTech() != 0) clickButton("Back");
        ASSERT_EQ(side().armoryTech(), 0) << k.name;
    }
    // Another armory does not show this one's page.
    select(armory.ID);
    clickRow(heading + 20);
    ASSERT_EQ(side().armoryTech(), 17);
    json twin = {{"id", 7000}, {"class", "building"}, {"type", 9}, {"x", 9}, {"y", 7}, {"owner", 7}, {"level", 1}};
    worldSays(json{{"type", "change"}, {"kind", "add"}, {"entity", twin}}, 7000);
    select(7000);
    EXPECT_EQ(side().armoryTech(), 0);
}

TEST_F(Works, WorkerButtonsPlaceIdleWorkersAtASite) {
    serverShift shift(0);
    enterVillage();
    const auto farm = own(12);
    ASSERT_EQ(farm.Workers, 1);
    ASSERT_EQ(ps->player()->Idle[0], 1);
    select(farm.ID);
    tick();
    shoot("works_windmill.png");
    // Heading, the idle note, then -5 -1 +1 +5 across the panel's 282 px.
    const double row = heading + 17 + 15;
    clickRow(row, 14 + 2.5 * (282 + 6) / 4);  // the third button, +1
    ASSERT_TRUE(until([&] { return toast() == "2 farmers at work."; })) << toast();
    ASSERT_TRUE(until([&] { return session()->map().Get(farm.ID)->Workers == 2; }));
    ASSERT_TRUE(meSays([](const game::Player& p) { return p.Idle[0] == 0 && p.Working[0] == 2; }));
    // No idle farmer is left: +1 is off and sends nothing; -1 sends one home.
    const auto sentBefore = sent("workers");
    clickRow(row, 14 + 2.5 * (282 + 6) / 4);
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_EQ(sent("workers"), sentBefore);
    clickRow(row, 14 + 1.5 * (282 + 6) / 4);
    ASSERT_TRUE(until([&] { return toast() == "1 farmer at work."; })) << toast();
    ASSERT_TRUE(until([&] { return session()->map().Get(farm.ID)->Workers == 1; }));
    // Down to none and up again: the buttons keep their place on the screen,
    // so the point where +1 was is +1 still.
    const int plusX = int(side().listArea().x + 14 + 2.5 * (282 + 6) / 4),
              plusY = int(side().listArea().y + row - side().scroll());
    clickRow(row, 14 + 1.5 * (282 + 6) / 4);
    ASSERT_TRUE(until([&] { return toast() == "0 farmers at work."; })) << toast();
    ASSERT_TRUE(until([&] { return session()->map().Get(farm.ID)->Workers == 0; }));
    tick();
    clickAt(plusX, plusY);
    ASSERT_TRUE(until([&] { return toast() == "1 farmer at work."; })) << toast();
}

// A level-2 house needs Masonry for level 3: in the territory of a castle that
// has it the card sends the order; away from every castle it does not, though a
// castle has the tech.
TEST_F(Works, AnUpgradeAwayFromEveryCastleNeedsItsTech) {
    enterVillage();
    // Far enough out that both houses below show, the view answered before the world's frames come.
    zoomTo(8);
    ASSERT_NO_FATAL_FAILURE(viewAnswered());
    const auto castle = own(2);
    json c = {{"id", castle.ID}, {"class", "building"}, {"type", 2}, {"x", castle.X}, {"y", castle.Y},
              {"owner", 7},      {"level", 1},          {"techs", {11}}};
    srv.push(json{{"type", "change"}, {"kind", "update"}, {"entity", c}}.dump());
    ASSERT_TRUE(until([&] { return session()->map().Get(castle.ID)->Techs == std::vector<int>{11}; }));
    auto house = [](std::int64_t id, int x, int y) {
        return json{{"type", "change"},
                    {"kind", "add"},
                    {"entity", {{"id", id}, {"class", "building"}, {"type", 3}, {"x", x}, {"y", y}, {"owner", 7}, {"level", 2}}}};
    };
    worldSays(house(8000, 40, 10), 8000);
    worldSays(house(8001, 9, 11), 8001);
    // The camera stays (both houses are in sight) and the view is answered, so no view answer
    // brings the castle back as the world has it.
    ASSERT_TRUE(inSight(40, 10) && inSight(9, 11));
    select(8000);
    clickRow(heading + 20);
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_EQ(sent("upgrade"), 0u);
    tick();
    shoot("works_upgrade_outside.png");
    select(8001);
    clickRow(heading + 20);
    ASSERT_TRUE(until([&] { return sent("upgrade") == 1; }));
    // The local world has no such house and says so.
    ASSERT_TRUE(until([&] { return toast() == "That is not here any more."; })) << toast();
}

TEST_F(Works, BuildCardsCountTheNodesAndWaterAround) {
    enterVillage();
    // Beside the windmill: berries on 13,7 and the lake three cells away.
    auto farm = desk::playPeek::worksPart(*ps).bonusBadges("windmill", 12, 7);
    ASSERT_EQ(farm.size(), 2u);
    EXPECT_EQ(farm[0].text, "+1");
    EXPECT_TRUE(farm[0].col && *farm[0].col == colGood);
    EXPECT_NE(farm[0].icon, nullptr);
    EXPECT_EQ(farm[1].text, "+10%");
    EXPECT_TRUE(farm[1].tint && *farm[1].tint == colWater);
    // A sawmill there finds no tree and has no water bonus: one plain badge.
    auto saw = desk::playPeek::worksPart(*ps).bonusBadges("sawmill", 12, 7);
    ASSERT_EQ(saw.size(), 1u);
    EXPECT_EQ(saw[0].text, "+0");
    EXPECT_FALSE(saw[0].col);
    // Two gold nodes beside 14,13 and no water within three cells.
    auto mine = desk::playPeek::worksPart(*ps).bonusBadges("gold_mine", 14, 13);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].text, "+2");
    EXPECT_TRUE(desk::playPeek::worksPart(*ps).bonusBadges("barn", 12, 7).empty());
}

TEST_F(Works, ScreenshotsOfTheBuildingSections) {
    QV_SHOTS_ONLY();
    enterVillage();
    // The gold mine is still being built, a third of a build left.
    auto mine = own(14);
    json soon = {
        {"id", mine.ID}, {"class", "building"}, {"type", 14}, {"x", mine.X},
        {"y", mine.Y},   {"owner", 7},          {"level", 1}, {"ready_at", session()->map().ServerNow() + 20'000}};
    srv.push(json{{"type", "change"}, {"kind", "update"}, {"entity", soon}}.dump());
    ASSERT_TRUE(until([&] { return session()->map().Get(mine.ID)->ReadyAt > 0; }));
    select(mine.ID);
    tick();
    shoot("works_construction.png");
    // The income tooltips of gold and food, with the pointer over each in the top
    // bar: along its rows, as the stocks stand in one row or, where the buttons
    // leave too little room, in two.
    auto& in = gfx::input();
    for (std::string res : {"gold", "food"}) {
        for (int y : {14, 36}) {
            for (in.mouseX = 40, in.mouseY = y; in.mouseX < 900 && side().tipRes() != res; in.mouseX += 8) tick();
            if (side().tipRes() == res) break;
        }
        ASSERT_EQ(side().tipRes(), res);
        shoot("works_tip_" + res + ".png");
    }
    // A build card beside berries and water.
    selectCell(12, 7);
    tick();
    shoot("works_build_badges.png");
}

}  // namespace
}  // namespace playtest
