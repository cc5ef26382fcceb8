// Wiki links: the page title of a catalog object, the page address, the
// open-book icon and the side panel's wiki button.
#include "desk/play/wiki.hpp"

#include <algorithm>

#include "core/game/catalog.hpp"
#include "desk/play/notify.hpp"
#include "desk/play/part_side.hpp"
#include "desk/play/session.hpp"
#include "platform/encode.hpp"
#include "desk/ui/context.hpp"

#ifndef QV_WIKI_BASE
// Leads from a catalog object to its wiki page. wikiTitle picks the page name, wikiURL builds the
// address and openWiki opens it; wikiItemButton runs all three on a press and shows a notice if
// opening fails. An id the catalog lacks gives an empty title, which leads to the wiki's base
// address. A build may define its own base, and this one applies otherwise.
#define QV_WIKI_BASE "https://wiki.quorvane.com/"
#endif

namespace desk {

// Must end in a slash, because wikiURL appends the page part directly.
std::string wikiBase = QV_WIKI_BASE;

const std::map<int, std::string> wikiRaceTitles = {
    {1, "Elf"}, {2, "Goblin"}, {3, "Human"}, {4, "Ogre"}, {5, "Night Elf"}};

std::string wikiTitle(const game::Catalog* cat, int id) {
    const game::CatObject* o = cat ? cat->Object(id) : nullptr;
    if (!o) return "";
    if (o->Kind == "unit") {
        auto race = wikiRaceTitles.find(o->Race);
        // A unit of race 4 gets " (Ogre)" after its name; a race missing from the table leaves the
        // bare name.
        return race == wikiRaceTitles.end() ? o->Name : o->Name + " (" + race->second + ")";
    }
    if (o->Kind != "building") return o->Name;
    if (o->Role == "scout_tower") return "Scout Tower";
    // The first race's building of a role names the page for every race.
    for (const auto& [oid, other] : cat->Objects)
        if (other.Kind == "building" && other.Race == 1 && other.Role == o->Role) return other.Name;
    // No race 1 building has this role, so the object's own name serves.
    return o->Name;
}

std::string wikiURL(const std::string& title) {
    if (title.empty()) return wikiBase;
    std::string t = title;
    // Done before encoding, so "Scout Tower" becomes Scout_Tower and no space is left to escape.
    std::replace(t.begin(), t.end(), ' ', '_');
    return wikiBase + "index.php?title=" + platform::percentEncode(t, platform::UrlPart::QueryValue);
}

bool openWiki(const std::string& title) { return openURL(wikiURL(title)); }

void drawWikiIcon(Image& dst, double x, double y, double size, Color c) {
    // The icon is laid out on a 16 x 16 grid, so all its parts scale with size; at 18 one unit is
    // 1.125 pixels.
    const double u = size / 16;
    constexpr Color ink{42, 34, 24, 255};
    fillRect(dst, x + u, y + 2 * u, 7 * u, 12 * u, c);
    fillRect(dst, x + 8 * u, y + 2 * u, 7 * u, 12 * u, c);
    fillRect(dst, x + 7.5 * u, y + 2 * u, u, 12 * u, ink);
    for (int i = 0; i < 3; ++i) {
        fillRect(dst, x + 2.5 * u, y + (4 + 3 * i) * u, 4 * u, 1.2 * u, ink);
        fillRect(dst, x + 9.5 * u, y + (4 + 3 * i) * u, 4 * u, 1.2 * u, ink);
    }
}

void sideWiring::wikiItemButton(Image& dst, const rect& r, int type) {
    // The order of the && matters: openWiki runs only on a press, and the notice appears only when
    // it returns false.
    if (buttonColored(dst, r, "", true, colButton, colButtonH) && !openWiki(wikiTitle(session_.catalog().get(), type)))
        notices_.sayBad(noBrowserText);
    drawWikiIcon(dst, r.x + (r.w - 18) / 2, r.y + (r.h - 18) / 2, 18, colGold);
    auto [mx, my] = ui().cursorPos();
    if (!r.has(mx, my)) return;
    const double bw = textWidth("Wiki", 13) + 14;
    // The label's right edge lines up with the button's, so it extends to the left.
    const double bx = r.x + r.w - bw, by = r.y + r.h + 4;
    fillRect(dst, bx, by, bw, 22, colBG);
    strokeRect(dst, bx, by, bw, 22, 1, colLine);
    drawText(dst, "Wiki", bx + 7, r.y + r.h + 8, 13, colText);
}

}  // namespace desk
