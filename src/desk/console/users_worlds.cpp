// The worlds of an account: its figures there and its premium per world.
#include "desk/console/admin_scene.hpp"
#include "desk/console/users_tab.hpp"
#include "desk/ui/answer.hpp"

namespace desk {
namespace {
// The account's worlds as they came.
struct worldsOfAnswer {
    // The entries stay raw json, so one with an unexpected shape can be dealt with when the answer
    // is stored in loadWorldsOf.
    std::vector<json> worlds;
};
}  // namespace
}  // namespace desk

QV_JSON_FIELDS(desk::worldsOfAnswer, field("worlds", &desk::worldsOfAnswer::worlds))

namespace desk {

void usersTab::loadWorldsOf(adminScene& s) {
    s.callLatest(worldsReq, "GET", "/api/admin/users/" + std::to_string(sel) + "/worlds", std::nullopt,
                 decoded<worldsOfAnswer>([](adminScene& sc, platform::Expect<worldsOfAnswer> got) {
                     usersTab& t = sc.users;
                     if (!got) {
                         // The rows of an earlier load stay in worldsOf, but drawWorldsOf tests
                         // worldsEr first, so the error is drawn in their place.
                         t.worldsEr = adminError(got.error());
                         return;
                     }
                     t.worldsEr.clear();
                     t.worldsOf = json::array();
                     // An entry that is not an object becomes an empty one instead of being
                     // dropped, so the drawing code can look up keys in each element.
                     for (auto& w : got->worlds) t.worldsOf.push_back(w.is_object() ? std::move(w) : json::object());
                 }));
}

void usersTab::drawWorldsOf(adminScene& s, pane& p, const json& pr) {
    if (!worldsEr.empty()) return p.text(worldsEr, 14, colBad);
    if (worldsOf.empty()) return p.text("none", 14, colText);
    std::vector<trow> trs;
    for (const auto& w : worldsOf) {
        std::string world = js(w, "name");
        if (!jb(w, "online")) world += " (offline)";
        if (const auto note = js(w, "note"); !note.empty()) world += "\n" + note;
        // Rank points and castles are shown only when the world is known and the account is a
        // member. Otherwise a dash stands there, so that a missing figure is not read as zero.
        const bool figures = jb(w, "known") && jb(w, "member");
        const bool on = jb(w, "premium");
        trs.push_back({{ct(world), ct(figures ? js(w, "rank_points") : "-"), ct(figures ? js(w, "castles") : "-"),
                        cb(on ? "Premium: On" : "Premium: Off", on ? "good" : "")}});
    }
    static const std::string heads[] = {"World", "Rank points", "Castles", "Premium"};
    static const double fr[] = {0.4, 0.17, 0.13, 0.3};
    const tableClick hit = p.table(heads, fr, trs);
    // Column 3 is the premium button, so this test must change with the order of the cells and
    // heads. The sign of the row is checked before the cast, because -1 would turn into a huge
    // index.
    if (hit.col != 3 || hit.row < 0 || std::size_t(hit.row) >= worldsOf.size()) return;
    const json row = worldsOf[std::size_t(hit.row)];
    // The state at the moment of the click is captured and its opposite is posted, so the request
    // matches the question even if worldsOf is reloaded while the dialog is open.
    const bool on = jb(row, "premium");
    const std::string name = js(pr, "username"), world = js(row, "name"), id = js(row, "world");
    std::weak_ptr<adminScene> weak = s.weak_from_this();
    confirm(std::string("Turn premium ") + (on ? "OFF" : "ON") + " for \"" + name + "\" in the world \"" + world + "\"?",
            on ? "Turn off" : "Turn on", on ? "danger" : "good", [weak, on, world, id] {
                if (auto sp = weak.lock())
                    sp->users.change(*sp, "/premium", {{"world", id}, {"enabled", !on}}, [on, world](const json&) {
                        // Here on is still the state before the change, so true is worded as OFF.
                        return std::string("Done: premium is ") + (on ? "OFF" : "ON") + " in " + world + ".";
                    });
            });
}

}  // namespace desk
