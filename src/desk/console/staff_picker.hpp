// The staff picker of a world's detail: search the world's players, pick
// one, and give them a staff role in that world or take it away. Its rows
// and its changes belong to the world they were made for.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "desk/ui/formats.hpp"
#include "desk/ui/latest.hpp"

namespace desk {

class adminScene;
class pane;
struct worldsTab;

// The staff roles by name on the picker's buttons and in its confirmations.
extern const std::map<std::string, std::string> serverRoleName;

struct staffPicker {
    std::string world;  // the world this picker is for; its answers only count for it
    json rows = json::array();
    std::int64_t total = 0;
    std::optional<json> chosen;
    std::string msg;
    bool bad = false;
    latestSlot req;  // its searches; a picker emptied for a world hears none of the old ones

    // Emptied for world (the staff panel opened).
    void reset(const std::string& forWorld);
    void search(adminScene& s, worldsTab& t);
    void draw(adminScene& s, worldsTab& t, pane& p, const json& m);
    // Confirms giving player the role in world m ("none": taking it away), then posts it.
    void change(adminScene& s, worldsTab& t, const json& m, const json& player, const std::string& role);
};

// The search request for a world's players matching q.
std::string pickerSearchPath(const std::string& world, const std::string& q);
// The confirmation of a role change.
std::string pickerConfirmText(const std::string& worldName, const json& player, const std::string& current,
                              const std::string& role);
// The second confirmation after the server refused an inactive account.
std::string pickerInactiveText(const std::string& message, const std::string& role);

}  // namespace desk
