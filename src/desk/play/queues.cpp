// Training: a building's queue as the server keeps it, asked for while the
// building is shown (and giving us the server's clock), and the cards of the
// units it trains.
#include <algorithm>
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
#include "platform/clock.hpp"
#include "platform/sat.hpp"

namespace desk {

void worksPanel::queueActions(panel& p, const game::Entity& e) {
    const auto now = platform::steadyNow();
    const queueState* known = side_.findQueue(e.ID);
    if (!known || (!known->busy && now - known->at > queueRefresh)) {
        queueState& st = side_.queue(e.ID);
        st.busy = true;
        st.at = now;
        // Only this callback clears busy; the pipeline calls it for every way the request can end.
        line_.send(*this, 
            game::orders::Queue{e.ID},
            [id = e.ID](worksPanel& w, game::orders::Answered<game::Queue> q) {
                queueState* found = w.side_.findQueue(id);
                if (!found) return;
                queueState& st = *found;
                st.busy = false;
                if (!q) return;  // the last good queue stays
                st.q = std::move(*q);
                st.answered = true;
                st.at = platform::steadyNow();
                st.skew = platform::satSub(st.q.Now, platform::unixMillis());
                w.session_.map().SetSkew(st.skew);
            },
            game::orders::Quietly());
    }
    const queueState& st = side_.queue(e.ID);
    // Settlers waiting come first, wherever they were trained (and in the admin's timers).
    with_.settlers.sendSettlerActions(p, e, st.answered ? st.q.ReadySettlers : 0);
    const auto& items = st.q.Items;
    // Where the building trains, the section keeps room for a full queue: the
    // cards under it stay under the pointer as the queue fills and empties.
    const std::string role = session_.catalog()->Role(e.Type);
    const bool trains = e.Class == "building" && p.me && e.Owner == p.me->ID &&
                        (role == "castle" || session_.catalog()->Trains(role));
    const int keepRows = trains ? std::max(0, session_.catalog()->QueueLimit(role)) : 0;
    const double top = p.y;
    if (items.empty() && keepRows == 0) {
        if (e.Queue > 0) p.note("Reading the queue...", colDim);
        return;
    }
    p.heading(items.empty() ? std::string("Training Queue") : "Training Queue (" + std::to_string(items.size()) + ")");
    if (items.empty() && e.Queue > 0) p.note("Reading the queue...", colDim);
    const std::int64_t serverNow = session_.map().ServerNow();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (superAdmin_()) {
            if (p.noteBtn(queueLine(session_.catalog().get(), items[i], i, serverNow), i == 0 ? colText : colDim,
                          "Finish now"))
                with_.admin.finishTimer(e, "train", int(i));
            continue;
        }
        p.note(queueLine(session_.catalog().get(), items[i], i, serverNow), i == 0 ? colText : colDim);
    }
    const double headingH = 36, lineH = superAdmin_() ? 26 : 17;
    if (const double kept = headingH + lineH * keepRows; p.y - top < kept) p.gap(kept - (p.y - top));
}

void worksPanel::trainActions(panel& p, const game::Entity& e, const std::string& role, const game::Entity* castle) {
    const bool atCastle = role == "castle";
    if (!atCastle) queueActions(p, e);
    const auto units = session_.catalog()->TrainableAt(role, p.me->Race);
    if (units.empty()) return;
    p.heading("Train");
    for (const auto& u : units) {
        std::string label = u.Name;
        if (!atCastle) label += " (tier " + std::to_string(session_.catalog()->UnitTier(u.ID)) + ")";
        const std::string why = unitWhy(*session_.catalog(), *p.me, e, role, u, castle);
        if (p.item(label, u.Price(), durationText(session_.catalog()->TrainSeconds(u.Role)), why.empty(), why, {}))
            line_.send(*this, game::orders::Train{e.ID, u.ID}, afterOrder("Training " + withArticle(u.Name) + ".", e.ID));
    }
}

}  // namespace desk
