// The world list's persona step: a super admin with a player account chooses
// to enter a world as the admin or as that player.
#include <chrono>

#include "core/auth/account.hpp"
#include "core/auth/client.hpp"
#include "desk/friendly.hpp"
#include "desk/netmsg.hpp"
#include "desk/screens/worlds_scene.hpp"
#include "platform/context.hpp"

namespace desk {

using namespace std::chrono_literals;

std::string asLabel(const game::World& w, std::string_view who) {
    return (w.Joined ? "Log in as " : "Join as ") + std::string(who);
}

void worldsScene::loadPersona(Game& g) {
    if (!g.isSuperAccount()) return;
    const std::string url = g.sess.LoginURL, token = g.sess.Token;
    auto post = g.poster();
    std::weak_ptr<worldsScene> self = weak_from_this();
    auto st = platform::go([=] {
        auto res = game::GetPersona(platform::Context::background().withTimeout(20s), url, token);
        // A failure leaves the screen as for an admin without a persona.
        if (!res) return;
        post([=, res = std::move(res)] {
            if (auto s = self.lock()) s->persona = *res;
        });
    });
    // The screen stays as for an admin without a persona, and says why.
    if (!st) setStatus("Your persona could not be looked up: " + friendly(st.error()), true);
}

void worldsScene::drawAsPicker(Game& g, Image& dst) {
    const double w = g.w, h = g.h, px = (w - 460) / 2, py = (h - 250) / 2;
    fillRect(dst, 0, 0, w, h, Color{0, 0, 0, 176});
    fillRect(dst, px, py, 460, 250, colPanel);
    strokeRect(dst, px, py, 460, 250, 2, colGold);
    centredText(dst, fitServerText(asPick->Name, 24, 420), px, 460, py + 20, 24, colGold);
    centredText(dst, "How do you want to enter?", px, 460, py + 58, 15, colDim);
    const game::World world = *asPick;
    if (button(dst, {px + 30, py + 92, 400, 44}, asLabel(world, "Admin"), !busy)) {
        asPick.reset();
        choose(g, world);
        return;
    }
    if (persona &&
        button(dst, {px + 30, py + 146, 400, 44}, fitServerText(asLabel(world, persona->Username), 16, 380), !busy)) {
        enterAsPersona(g, world);
        return;
    }
    if (button(dst, {px + 330, py + 208, 100, 30}, "Back", !busy)) {
        asPick.reset();
        return;
    }
    if (!status.empty()) drawText(dst, fitServerText(status, 13, 290), px + 30, py + 212, 13, statusBad ? colBad : colDim);
}

void worldsScene::enterAsPersona(Game& g, const game::World& w) {
    if (busy || !persona) return;
    busy = true;
    setStatus("Signing in as " + persona->Username + "...", false);
    const std::string url = g.sess.LoginURL, token = g.sess.Token;
    const std::string name = persona->Username;
    const auth::Client c = g.client();
    auto post = g.poster();
    std::weak_ptr<worldsScene> self = weak_from_this();
    Game* gp = &g;
    const auto asked = latestSlot::about(self, [](const worldsScene& s) { return s.shownItem(); });
    auto st = platform::go([=] {
        auto ctx = platform::Context::background().withTimeout(30s);
        auto ptoken = game::PersonaSession(ctx, url, token);
        platform::Expect<auth::Account> acct = ptoken ? auth::Me(c, ctx, *ptoken) : platform::fail(ptoken.error());
        post([=, ptoken = std::move(ptoken), acct = std::move(acct)] {
            auto s = stillCurrent(self, *gp);
            if (!s) return;
            s->busy = false;
            // The player backed out of the picker meanwhile: the admin stays the one signed in.
            if (!asked.current()) return s->setStatus("", false);
            if (!acct) return s->setStatus(describe(acct.error()), true);
            // The admin's own session is kept once, however often the persona signs in.
            if (!gp->superSess) {
                gp->superSess = gp->sess;
                gp->superMe = gp->me;
            }
            gp->sess = session{url, *ptoken, name};
            gp->me = std::make_shared<const auth::Account>(*acct);
            s->asPick.reset();
            s->choose(*gp, w);
        });
    });
    if (!st) {
        busy = false;
        setStatus(friendly(st.error()), true);
    }
}

}  // namespace desk
