// The game's wiki: page titles of catalog objects, page addresses and the
// open-book icon of the wiki buttons.
#pragma once
#include <functional>
#include <map>
#include <string>

#include "desk/ui/draw.hpp"

namespace game {
struct Catalog;
}

namespace desk {

// The wiki's front page; every page address starts with it (ends in "/").
extern std::string wikiBase;
// The word unit pages carry for each race.
extern const std::map<int, std::string> wikiRaceTitles;

// The page title of a catalog object; "" when the catalog or the object is missing.
std::string wikiTitle(const game::Catalog* cat, int id);
// The page's address; the front page for "".
std::string wikiURL(const std::string& title);
// Opens the page in the system's browser; false when no browser could be opened.
bool openWiki(const std::string& title);
// Opens an https address that passed okWebTarget in the system browser
// (replaceable); false when no browser could be asked to open it.
extern std::function<bool(const std::string&)> openURL;
// What a player reads when no browser could be opened.
inline constexpr const char* noBrowserText = "No web browser could be opened for this page.";

// The open-book icon in a square of side size with its top-left corner at (x, y).
void drawWikiIcon(Image& dst, double x, double y, double size, Color c);

}  // namespace desk
