// Production and income, as estimates from the rule book: the node and water
// badges of a build card, a production site's "Production" section and the
// income tooltip of each resource in the top bar. The server does the counting.
#include <nlohmann/json.hpp>

#include "desk/assets.hpp"
#include "desk/play/panel.hpp"
#include "desk/play/play_scene.hpp"
#include "desk/play/works.hpp"

namespace desk {

namespace {

const char* resIcon(std::string_view res) {
    if (res == "gold") return "gold.gif";
    if (res == "iron") return "iron.gif";
    if (res == "food") return "food.gif";
    if (res == "wood") return "wood.gif";
    return "";
}

std::string perHour(double v) { return signedAmt(v) + " / hour"; }

}  // namespace

const Image* playScene::natureIcon(int type) {
    if (!g.assets) return nullptr;
    // Trees vary by cell; the badge always shows the same one.
    return type == game::NatureTree ? g.assets->SpriteAt(type, 0, 0) : g.assets->Sprite(type);
}

std::vector<badge> playScene::bonusBadges(const std::string& role, int x, int y) {
    if (!game::IsWorkSite(role)) return {};
    const auto [n, water] = cat->NodesAround(*m, role, x, y);
    std::vector<badge> out;
    out.push_back({.icon = natureIcon(game::SiteNode(role)),
                   .text = "+" + std::to_string(n),
                   .col = n > 0 ? std::optional(colGood) : std::nullopt});
    if (water)
        out.push_back({.tint = colWater,
                       .text = "+" + std::to_string(cat->Book.Economy.Collection.WaterBonusPct) + "%",
                       .col = colGood});
    return out;
}

void playScene::productionActions(panel& p, const game::Entity& e, const std::string& role) {
    const std::string res = game::SiteResource(role);
    const int node = game::SiteNode(role);
    const game::Income inc = cat->SiteIncome(role, e.Workers, e.Bonus, e.Water);
    p.heading("Production");
    if (e.Workers <= 0) {
        p.note("No workers here, so nothing is made.", colDim);
        const double one = cat->SiteIncome(role, 1, e.Bonus, e.Water).Total();
        if (one > 0) p.note("Each worker would make " + amt(one) + " " + res + " / hour.", colDim);
        return;
    }
    p.kv(nullptr, std::nullopt, "Workers (" + std::to_string(e.Workers) + ")", perHour(inc.Workers), colText);
    if (e.Bonus > 0)
        p.kv(natureIcon(node), std::nullopt, natureWord(node, e.Bonus) + " beside it", perHour(inc.Nodes), colGood);
    else p.kv(natureIcon(node), std::nullopt, "No " + naturePlural(node) + " beside it", "+0", colDim);
    if (e.Water)
        p.kv(nullptr, colWater,
             "Water near (" + std::to_string(cat->Book.Economy.Collection.WaterBonusPct) + "% faster)",
             perHour(inc.Water), colGood);
    p.rule();
    p.kv(g.assets ? g.assets->UI(resIcon(res)) : nullptr, std::nullopt, "Total", perHour(inc.Total()), colGold);
    const double minutes = cat->CollectionMinutes();
    p.note("Collected every " + shortNum(minutes) + " minutes: about " + amt(minutes * inc.Total() / 60) + " " + res +
               " each time.",
           colDim);
}

void playScene::drawIncomeTip(Image& dst) {
    if (tipRes.empty()) return;
    auto me = player();
    if (!me || !cat) return;
    const auto lines = incomeLines(*cat, *me, siteIncomes(*cat, *m, *me, m->ServerNow()), tipRes);
    if (lines.empty()) return;
    const rect box = incomeTipBox(tipRect.x, g.w, lines.size());
    fillRect(dst, box.x, box.y, box.w, box.h, colPanel);
    strokeRect(dst, box.x, box.y, box.w, box.h, 1, colLine);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double y = 56 + 21 * double(i);
        drawText(dst, lines[i].l, box.x + 12, y, 14, lines[i].c);
        if (!lines[i].r.empty())
            drawText(dst, lines[i].r, box.x + 270 - 12 - textWidth(lines[i].r, 14), y, 14, lines[i].c);
    }
}

}  // namespace desk
