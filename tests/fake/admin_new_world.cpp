// The administration's new-world requests: the settings a new world takes
// (grouped, the rarer ones advanced) and its creation, which registers it as
// waiting to be launched and hands out its key once.
#include <regex>

#include "fake/admin_routes.hpp"
#include "fake/util.hpp"

namespace fake {

using nlohmann::json;

namespace {
// Builds the form description that the world-options route sends. The defaults here are only what
// the form shows; newWorldCreate has its own for max_players, dormant_days, max_castles and
// premium_min, so a change to one of those belongs in both places.
json newWorldFields() {
    auto field = [](const char* key, const char* label, const char* kind, const char* group, json def, bool required,
                    bool advanced, const char* help, const char* unit = "") {
        json f = {{"key", key}, {"label", label}, {"kind", kind}, {"group", group}, {"default", def},
                  {"required", required}, {"advanced", advanced}, {"help", help}};
        // The unit key is present only when there is a unit, so a reader has to allow for its
        // absence.
        if (*unit) f["unit"] = unit;
        return f;
    };
    // Built ahead of the array because a choice needs its list of choices added after the common
    // keys are set.
    json sizes = field("map_size", "Map size", "choice", "Map", "medium", false, false, "");
    sizes["choices"] = {{{"value", "small"}, {"label", "Small (2,000 players)"}},
                        {{"value", "medium"}, {"label", "Medium (5,000 players)"}},
                        {{"value", "large"}, {"label", "Large (12,000 players)"}}};
    return json::array({
        field("world_id", "World id", "text", "World", "", true, false,
              "Lower-case letters, digits and dashes; it cannot be changed later."),
        field("name", "Name", "text", "World", "", true, false, "The name players see."),
        field("address", "Address", "text", "World", "", true, false, "Where players connect, as wss://host:port."),
        field("max_players", "Most players", "int", "Players", 5000, false, false, "", "players"),
        field("start_closed", "Closed to new players at first", "bool", "Players", false, false, false, ""),
        field("dormant_days", "Warn inactive players after", "int", "Players", 30, false, true,
              "0: never.", "days"),
        field("max_castles", "Most castles per player", "int", "Players", 0, false, true, "0: no limit."),
        sizes,
        field("seed", "Map seed", "int", "Map", nullptr, false, true, "Empty: a random map."),
        field("premium_min", "Premium level", "int", "Who may join", 0, false, false,
              "Who may join once the stages are over; the stages let premium members in first."),
        field("access_schedule", "Stages", "text", "Who may join", "", false, false, ""),
    });
}

// The field is the key of the setting at fault, the same key newWorldFields uses, so the answer
// can be matched to its input.
Reply newWorldRefused(const char* field, const std::string& message) {
    return Reply::json(400, {{"error", "invalid_setting"}, {"message", message}, {"field", field}});
}

// "level:hours,..." into stages; none when malformed.
std::optional<json> newWorldStages(const std::string& text) {
    json out = json::array();
    // Empty text means no stages and gives an empty array, which is different from the nullopt of
    // malformed text.
    if (text.empty()) return out;
    static const std::regex stage(R"((\d{1,2}):(\d{1,4}))");
    std::size_t at = 0;
    // The bound is <= so that an empty last part is still looked at: "5:12," leaves "" after the
    // comma, which fails the pattern. For "10:24,5:12" the parts start at 0 and 6; the second has
    // no comma, so the end is 10, at becomes 11 and the loop stops.
    while (at <= text.size()) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        std::smatch m;
        const std::string part = text.substr(at, comma - at);
        if (!std::regex_match(part, m, stage)) return std::nullopt;
        const int lv = std::stoi(m[1]), h = std::stoi(m[2]);
        // The pattern lets through 0 to 99 for the level and 0 to 9999 for the hours, so the lower
        // limits and the level's upper one are checked here.
        if (lv < 1 || lv > 10 || h < 1) return std::nullopt;
        out.push_back({{"min_level", lv}, {"hours", h}});
        at = comma + 1;
    }
    return out;
}

std::string newWorldKey() {
    return randomHex(20);
}

// Checks the settings one after another and answers with the first that fails. Each refusal
// returns before the world is added, so a refused request leaves the list of worlds as it was.
Reply newWorldCreate(AdminCall& c) {
    // The create request carries the settings under this one field.
    static constexpr char bodyKey[] = {'s', 'p', 'e', 'c', '\0'};
    // A missing or non-object value becomes an empty object, which the id check below then
    // refuses.
    const json settings = c.body.contains(bodyKey) && c.body[bodyKey].is_object() ? c.body[bodyKey] : json::object();
    // A missing setting and one that is not a string both read as "".
    auto text = [&](const char* key) {
        return settings.contains(key) && settings[key].is_string() ? settings[key].get<std::string>() : std::string();
    };
    // Takes def only when the key is absent. A key that is present must be a whole JSON number
    // from lo to hi, both included, so null, "30" and 30.0 are refused and not replaced by the
    // default.
    auto whole = [&](const char* key, std::int64_t def, std::int64_t lo, std::int64_t hi,
                     std::int64_t& out) -> bool {
        if (!settings.contains(key)) {
            out = def;
            return true;
        }
        return adminWhole(settings, key, out) && out >= lo && out <= hi;
    };
    const std::string id = text("world_id"), name = text("name"), address = text("address");
    // One letter or digit, then 1 to 31 more characters that may also be dashes: "a" is too short
    // and "-a" starts wrongly.
    static const std::regex idRule("[a-z0-9][a-z0-9-]{1,31}");
    if (!std::regex_match(id, idRule))
        return newWorldRefused("world_id", "Use 2 to 32 lower-case letters, digits or dashes.");
    for (const auto& w : c.st.admin.worlds)
        if (w.id == id) return newWorldRefused("world_id", "A world with this id exists already.");
    if (name.empty()) return newWorldRefused("name", "Give the world a name.");
    if (!address.starts_with("wss://") && !address.starts_with("ws://"))
        return newWorldRefused("address", "The address starts with wss:// (or ws:// on a test host).");
    std::int64_t cap = 0, dormant = 0, castles = 0, level = 0;
    if (!whole("max_players", 5000, 1, 100000, cap))
        return newWorldRefused("max_players", "Between 1 and 100,000 players.");
    if (!whole("dormant_days", 30, 0, 365, dormant)) return newWorldRefused("dormant_days", "Between 0 and 365 days.");
    if (!whole("max_castles", 0, 0, 1000, castles)) return newWorldRefused("max_castles", "Between 0 and 1,000.");
    if (!whole("premium_min", 0, 0, 10, level)) return newWorldRefused("premium_min", "A level from 0 to 10.");
    const auto stages = newWorldStages(text("access_schedule"));
    if (!stages)
        return newWorldRefused("access_schedule", "Each stage is a premium level from 1 to 10 and at least one hour.");
    const std::int64_t now = nowMs();
    AdminWorld w{.id = id, .name = name, .online = false};
    // The record of a world that has not run yet: planned is true and both last_seen and
    // registered are 0. The stages count from start_ms, the moment of creation.
    w.rec = {{"planned", true},
             {"last_seen", 0},
             {"registered", 0},
             {"cap", cap},
             {"paused", false},
             {"closed", settings.value("start_closed", false)},
             {"dormant_days", dormant},
             {"max_castles", castles},
             {"address", address},
             {"access", {{"min_level", level}, {"phases", *stages}, {"start_ms", now}}}};
    // Works on the access object, so it has to follow the assignment of w.rec, and it comes before
    // the move so that the stored record has its results.
    worldsAccessNow(w.rec, now);
    c.st.admin.worlds.push_back(std::move(w));
    // Reads the stored world because w has been moved from.
    const json plan = worldsPlan(c.st.admin.worlds.back());
    return Reply::json(200, {{"ok", true},
                             {"world", id},
                             {"key", newWorldKey()},
                             {"launch", {{"message", "The world is registered. Start it on its host with the command."}}},
                             {"plan", plan}});
}
}  // namespace

void adminNewWorldRoutes(AdminRoutes& r) {
    r.on("GET", "/api/admin/world-options", [](AdminCall&) {
        return Reply::json(200, {{"can_create", true}, {"launcher", "manual"}, {"fields", newWorldFields()}});
    });
    r.on("POST", "/api/admin/worlds", newWorldCreate);
}

}  // namespace fake
