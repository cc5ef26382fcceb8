// The world list: the worlds the login server lists for the account, and the
// road into one of them (who-am-I, then race and zone for a new player, then
// joining) that ends on the play screen.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/game/worlds.hpp"
#include "desk/game.hpp"
#include "desk/screens/zone_list.hpp"
#include "desk/ui/latest.hpp"

namespace desk {

// Race number to the line shown under the race's name in the race picker.
extern const std::map<int, std::string> raceHints;

// The action text of a world's card: "Log Into world" or "Join world", and the speed when above 1.
std::string worldCardLabel(const game::World& w);

// A text from a server cut to fit w pixels at size; very long texts are
// shortened first so the cut stays cheap.
std::string fitServerText(std::string_view s, double size, double w);

class worldsScene final : public scene, public std::enable_shared_from_this<worldsScene> {
public:
    bool loading = false;  // the list request is running
    std::vector<game::World> worlds;
    std::string status;
    bool statusBad = false;
    bool busy = false;                        // a who-am-I, zone or join request is running
    std::optional<game::World> pick;          // the world whose race picker is open
    latestSlot picker;                        // dropped as each race picker opens: which one an answer belongs to
    std::optional<game::Persona> persona;     // a super admin's player persona, once loaded
    std::optional<zonePick> zones;            // the open zone picker
    std::optional<game::World> asPick;        // the world whose "How do you want to enter?" picker is open
    int firstCard = 0;                        // the first card shown when not all of them fit

    // The cards' column between the title and the status line: where card i
    // of those shown stands, and how many fit.
    struct cardArea {
        double left = 0, width = 0, top = 150, bottom = 0;
        int fits = 1;
        rect card(int i) const { return {left, top + 92.0 * i, width, 80}; }
    };
    static cardArea cards(const Game& g);
    // The status line's rectangle (its text is centred in it).
    static rect statusRect(const Game& g);

    // Loads the list in the background.
    void reload(Game& g);
    // Starts the entry into a world: who-am-I, then the play screen or the race picker.
    void choose(Game& g, const game::World& w);
    // Joins with a race and a zone number (0: the server chooses), then enters.
    void join(Game& g, const game::World& w, int race, std::int64_t zone);
    // The zone step after a race was picked (worlds_zone_picker.cpp).
    void chooseZone(Game& g, const game::World& w, int race);
    void setStatus(std::string text, bool bad);
    // What the screen shows over the list, as one key (the zone, race or
    // "How do you want to enter?" picker and its world, or the list itself): the
    // answer of a request sent from it lands only while it is still the one shown.
    std::string shownItem() const;

    void update(Game& g) override;
    void draw(Game& g, Image& dst) override;
    void drawRacePicker(Game& g, Image& dst);
    void drawZonePicker(Game& g, Image& dst);
    // A super admin's persona, loaded in the background (worlds_persona.cpp).
    void loadPersona(Game& g);
    // The "How do you want to enter?" picker over the list.
    void drawAsPicker(Game& g, Image& dst);
    // Signs in as the persona, then enters the world.
    void enterAsPersona(Game& g, const game::World& w);

private:
    // The top bar, the cards and the status line; false when a button left the screen.
    bool drawList(Game& g, Image& dst);
};

// "Log in as who" when the account has joined the world, else "Join as who".
std::string asLabel(const game::World& w, std::string_view who);

// The world list with its load started; a persona's session gives way to the admin's own first.
std::shared_ptr<worldsScene> newWorldsScene(Game& g);

}  // namespace desk
