// Production and income, as estimates from the rule book: the node and water
// badges of a build card, a production site's "Production" section and the
// income tooltip of each resource in the top bar. The server does the counting.
#include "platform/json.hpp"

#include "desk/assets.hpp"
#include "desk/play/panel.hpp"
#include "desk/game.hpp"
#include "desk/play/notify.hpp"
#include "desk/play/part_admin.hpp"
#include "desk/play/part_castle_names.hpp"
#include "desk/play/part_settlers.hpp"
#include "desk/play/part_works.hpp"
#include "desk/play/session.hpp"
#include "desk/play/side_panel.hpp"
#include "desk/play/works.hpp"

namespace desk {

namespace {

// An unknown resource gives an empty name, which productionActions hands to UI() as it is.
const char* resIcon(std::string_view res) {
    if (res == "gold") return "gold.gif";
    if (res == "iron") return "iron.gif";
    if (res == "food") return "food.gif";
    if (res == "wood") return "wood.gif";
    return "";
}

}  // namespace

// Null without assets; the callers pass that on and still add the row's or badge's text.
const Image* worksPanel::natureIcon(int type) const {
    if (!g_.assets) return nullptr;
    // Trees vary by cell; the badge always shows the same one.
    return type == game::NatureTree ? g_.assets->SpriteAt(type, 0, 0) : g_.assets->Sprite(type);
}

// For a work site the rule book must be loaded. The node badge comes first and is there even
// without nodes: 3 nodes give "+3" in colGood, 0 give "+0" with no colour set. The water badge
// follows only when NodesAround reports water.
std::vector<badge> worksPanel::bonusBadges(const std::string& role, int x, int y) const {
    if (!game::IsWorkSite(role)) return {};
    const auto [n, water] = session_.catalog()->NodesAround(session_.map(), role, x, y);
    std::vector<badge> out;
    out.push_back({.icon = natureIcon(game::SiteNode(role)),
                   .text = "+" + std::to_string(n),
                   .col = n > 0 ? std::optional(colGood) : std::nullopt});
    if (water)
        out.push_back({.tint = colWater,
                       .text = "+" + std::to_string(session_.catalog()->Book.Economy.Collection.WaterBonusPct) + "%",
                       .col = colGood});
    return out;
}

// productionRows settles the rows and their order. Here kind is looked at before mark, so a note
// or a rule never gets an icon or a tint.
void worksPanel::productionActions(panel& p, const game::Entity& e, const std::string& role) {
    p.heading("Production");
    for (const auto& row : productionRows(*session_.catalog(), e, role)) {
        if (row.kind == prodRow::Note) p.note(row.l, row.c);
        else if (row.kind == prodRow::Rule) p.rule();
        else if (row.mark == prodRow::WaterTint) p.kv(nullptr, colWater, row.l, row.r, row.c);
        else {
            // Stays null for a row with neither icon mark, and for a resource row without assets;
            // kv then gets neither picture nor tint.
            const Image* icon = nullptr;
            if (row.mark == prodRow::NodeIcon) icon = natureIcon(game::SiteNode(role));
            if (row.mark == prodRow::ResourceIcon && g_.assets)
                icon = g_.assets->UI(resIcon(game::SiteResource(role)));
            p.kv(icon, std::nullopt, row.l, row.r, row.c);
        }
    }
}

void worksPanel::drawIncomeTip(Image& dst) {
    if (side_.tipRes().empty()) return;
    auto me = session_.player();
    if (!me || !session_.catalog()) return;
    const auto lines = incomeLines(
        *session_.catalog(), *me,
        siteIncomes(*session_.catalog(), session_.map(), *me, session_.map().ServerNow()), side_.tipRes());
    if (lines.empty()) return;
    const rect box = incomeTipBox(side_.tipRect().x, g_.w, lines.size());
    fillRect(dst, box.x, box.y, box.w, box.h, colPanel);
    strokeRect(dst, box.x, box.y, box.w, box.h, 1, colLine);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Counted from the top of dst, not from box.y: the lines stand at 56, 77, 98 and so on, so
        // moving the box means changing this too.
        const double y = 56 + 21 * double(i);
        drawText(dst, lines[i].l, box.x + 12, y, 14, lines[i].c);
        // Ends 12 inside a width of 270: a text 60 wide starts at box.x + 198. The 270 is written
        // out rather than read from box.w, so the two must change together.
        if (!lines[i].r.empty())
            drawText(dst, lines[i].r, box.x + 270 - 12 - textWidth(lines[i].r, 14), y, 14, lines[i].c);
    }
}

}  // namespace desk
