// The side panel's sections of an own building: the construction bar while it
// is built or upgraded, a castle's worker and settler training, a production
// site's workers, and the upgrade to the next level.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include "platform/json.hpp"

#include "desk/play/panel.hpp"
#include "core/game/orders/works.hpp"
#include "desk/game.hpp"
#include "desk/play/notify.hpp"
#include "desk/play/part_admin.hpp"
#include "desk/play/part_castle_names.hpp"
#include "desk/play/part_settlers.hpp"
#include "desk/play/part_works.hpp"
#include "desk/play/session.hpp"
#include "desk/play/side_panel.hpp"
#include "desk/play/works.hpp"
#include "desk/ui/formats.hpp"

namespace desk {

namespace {

// std::tolower is undefined for negative values, so bytes past ASCII must go through unsigned char
// first.
std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// Builds the follow-up handed to line_.send with an order. The closure owns its text, because the
// answer may come after the caller's strings are gone. It shows the notice, refreshes the player,
// whose stock may have changed, and drops the entity's remembered queue; entity 0 skips that last
// step.
worksPanel::doneFn worksPanel::afterOrder(std::string text, std::int64_t entity) {
    return [text = std::move(text), entity](worksPanel& w, const game::orders::Done&) {
        w.notices_.say(text);
        w.session_.refreshMe();
        if (entity != 0) w.side_.forgetQueue(entity);
    };
}

void worksPanel::trainWorker(const game::Entity& castle, int kind) {
    // Kinds count from 1 and the table from 0, so kind must be 1 to 4; a 0 would wrap round to a
    // huge index.
    const auto& k = game::Workers[std::size_t(kind - 1)];
    line_.send(*this, game::orders::TrainWorker{castle.ID, kind},
               afterOrder("Training " + withArticle(lower(k.Name)) + ".", castle.ID));
}

void worksPanel::adminTimers(panel& p, const game::Entity& e) {
    if (e.Class != "building") return;
    const std::int64_t now = session_.map().ServerNow();
    // Rounded up, so the timer counts as running until its last millisecond has passed.
    const std::int64_t left = secondsUntil(e.ReadyAt, now);
    if (e.ReadyAt > 0 && left > 0) {
        p.heading("Being built");
        if (p.noteBtn("ready in " + durationText(left), colText, "Finish now")) with_.admin.finishTimer(e, "build", 0);
        return;
    }
    // Reached only once the building stands, so one still under work shows its build timer alone.
    queueActions(p, e);
    if (e.Research != 0) {
        p.heading("Research");
        const std::string line = techLabel(session_.catalog().get(), e.Research) + ": " +
                                 durationText(secondsUntil(e.ResearchAt, now)) + " left";
        if (p.noteBtn(line, colText, "Finish now")) with_.admin.finishTimer(e, "research", 0);
    }
}

void worksPanel::buildingActions(panel& p, const game::Entity& e, const game::CatObject& o) {
    const std::int64_t left = secondsUntil(e.ReadyAt, session_.map().ServerNow());
    if (e.ReadyAt > 0 && left > 0) {
        p.heading("Being built");
        // The bar spans the whole work: the build, or the upgrade step that leads
        // to this level (which may take far longer than a build).
        std::int64_t whole = session_.catalog()->Book.Economy.BuildSeconds;
        // A step is looked up by the level it starts from: work towards level 3 takes the length
        // of UpgradeOf(role, 2). Without such a step the plain build time stays.
        if (e.Level > 1)
            if (const auto step = session_.catalog()->UpgradeOf(o.Role, e.Level - 1)) whole = step->Seconds;
        // The time left may exceed the known length; taking the larger keeps the bar from falling
        // below 0, and since left is above 0 here the divisor cannot be 0. With 60 seconds whole
        // and 15 left the bar stands at 0.75.
        const double span = double(std::max<std::int64_t>(whole, left));
        p.bar(1 - double(left) / span, "ready in " + durationText(left));
        // superAdmin_ is asked first, so for other players the button is not even laid out.
        if (superAdmin_() && p.noteBtn("", colText, "Finish now")) with_.admin.finishTimer(e, "build", 0);
        return;
    }
    const std::string& role = o.Role;
    std::optional<game::Entity> covering =
        role == "castle" ? std::optional(e) : castleCovering(session_.catalog().get(), session_.map(), p.me, e.X, e.Y);
    // Points into covering, which must stay alive for the calls below. Null means no castle covers
    // the building, and hasTech then treats any tech but 0 as missing.
    const game::Entity* castle = covering ? &*covering : nullptr;

    if (role == "castle") castleActions(p, e);
    else if (game::WorkerKindAt(role) != 0) workplaceActions(p, e, role);
    if (role == "castle" || session_.catalog()->Trains(role)) trainActions(p, e, role, castle);
    if (role == "armory") researchActions(p, e, castle);
    if (role == "castle") return;

    // Without a step from this level there is nothing to offer, so the heading is left out too.
    const auto up = session_.catalog()->UpgradeOf(role, e.Level);
    if (!up) return;
    p.heading("Upgrade");
    // One string serves twice: empty enables the card, anything else disables it and is passed
    // along as the reason.
    const std::string why = upgradeWhy(*session_.catalog(), *p.me, *up, castle);
    if (p.item("Level " + std::to_string(e.Level + 1), up->Cost, durationText(up->Seconds), why.empty(), why, {}))
        line_.send(*this, game::orders::Upgrade{e.ID}, afterOrder("Upgrading the " + o.Name + ".", e.ID));
}

void worksPanel::castleActions(panel& p, const game::Entity& e) {
    with_.names.nameActions(p, e);
    queueActions(p, e);
    p.heading("Train workers");
    for (int k = 1; k <= 4; ++k) {
        const auto& kind = game::Workers[std::size_t(k - 1)];
        auto [idle, working] = game::WorkersOfKind(p.me, k);
        // Added in 64 bits so that two large counts cannot overflow, then clamped before it goes
        // to WorkerSeconds as an int.
        const std::int64_t total = std::int64_t(idle) + working;
        const std::string why = workerWhy(*session_.catalog(), *p.me, e, k);
        char label[160];
        std::snprintf(label, sizeof label, "%s (%lld, %d idle)", kind.Name, static_cast<long long>(total), idle);
        const int seconds =
            session_.catalog()->WorkerSeconds(int(std::clamp<std::int64_t>(total, INT32_MIN, INT32_MAX)));
        if (p.item(label, session_.catalog()->WorkerCost(k), durationText(seconds), why.empty(), why, {}))
            trainWorker(e, k);
    }
    p.heading("Settler");
    const auto& settlers = session_.catalog()->Book.Settlers;
    const std::string why = settlerWhy(*session_.catalog(), *p.me);
    if (p.item("Settler (founds a new castle)", settlers.Cost, durationText(settlers.Seconds), why.empty(), why, {}))
        line_.send(*this, game::orders::TrainSettler{e.ID}, afterOrder("A settler is on its way.", e.ID));
}

void worksPanel::workplaceActions(panel& p, const game::Entity& e, const std::string& role) {
    const int k = game::WorkerKindAt(role);
    const int slots = session_.catalog()->WorkSlots(e.Level);
    const int idle = game::WorkersOfKind(p.me, k).first;
    const std::string word = lower(game::Workers[std::size_t(k - 1)].Name);
    p.heading("Workers: " + std::to_string(e.Workers) + " of " + std::to_string(slots));
    p.note("You have " + plural(idle, "idle " + word, "idle " + word + "s") + ".", colDim);
    static constexpr int steps[] = {-5, -1, +1, +5};
    std::vector<std::string> labels;
    std::vector<bool> enabled;
    int targets[4];
    for (int i = 0; i < 4; ++i) {
        char l[8];
        std::snprintf(l, sizeof l, "%+d", steps[i]);
        labels.emplace_back(l);
        // With 3 at work, 10 slots and 4 idle, the four targets are 0, 2, 4 and 7: the last is
        // held by the idle workers, not by the slots.
        targets[i] = workerTarget(e.Workers, steps[i], slots, idle);
        // A step that would leave the count as it is gets a disabled button, such as -1 on an
        // empty site.
        enabled.push_back(targets[i] != e.Workers);
    }
    if (const int at = p.buttons(labels, enabled); at >= 0) {
        const int n = targets[at];
        // The order carries the new total, not the step. Entity 0 is passed because moving workers
        // leaves the training queue alone.
        line_.send(*this, game::orders::Workers{e.ID, n}, afterOrder(plural(n, word, word + "s") + " at work.", 0));
    }
    productionActions(p, e, role);
}

}  // namespace desk
