#include "fake/local_state.hpp"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "fake/admin_routes.hpp"
#include "fake/util.hpp"
#include "platform/files.hpp"
#include "platform/jsonrec.hpp"

namespace fake {

using nlohmann::json;

namespace {

// The one shape this file has ever had.
constexpr int stateVersion = 1;
constexpr std::size_t stateMaxBytes = 16 << 20;

std::string stateText(const json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}
std::int64_t stateWhole(const json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}
bool stateFlag(const json& j, const char* key, bool otherwise) {
    auto it = j.find(key);
    return it != j.end() && it->is_boolean() ? it->get<bool>() : otherwise;
}

json accountState(const LoginAccount& a) {
    return {{"id", a.id},
            {"username", a.username},
            {"email", a.email},
            {"pending_email", a.pendingEmail},
            {"verified", a.verified},
            {"confirmed", a.confirmed},
            {"scheme", a.scheme},
            {"salt", a.salt},
            {"params", a.params},
            {"credential", a.credential},
            {"two_factor", a.twoFactor},
            {"totp_secret", a.totpSecret},
            {"recovery_codes", a.recoveryCodes},
            {"created", a.created},
            {"last_active", a.lastActive}};
}

// Sets what a kept account brings back on a, a freshly made one or one of the
// servers' own (whose roles and place in the data set stay as they are made).
void accountBack(LoginAccount& a, const json& k) {
    a.email = stateText(k, "email");
    a.pendingEmail = stateText(k, "pending_email");
    a.verified = stateFlag(k, "verified", a.verified);
    a.confirmed = stateFlag(k, "confirmed", a.confirmed);
    if (const std::string scheme = stateText(k, "scheme"); !scheme.empty()) a.scheme = scheme;
    a.salt = stateText(k, "salt");
    if (k.contains("params") && k["params"].is_object()) a.params = k["params"];
    a.credential = stateText(k, "credential");
    a.twoFactor = stateFlag(k, "two_factor", false);
    a.totpSecret = stateText(k, "totp_secret");
    a.recoveryCodes.clear();
    if (k.contains("recovery_codes") && k["recovery_codes"].is_array())
        for (const auto& c : k["recovery_codes"])
            if (c.is_string()) a.recoveryCodes.push_back(c.get<std::string>());
    if (const std::int64_t created = stateWhole(k, "created"); created > 0) a.created = created;
    a.lastActive = std::max(a.lastActive, stateWhole(k, "last_active"));
}

}  // namespace

std::filesystem::path defaultStatePath() {
    const char* data = std::getenv("XDG_DATA_HOME");
    std::filesystem::path base;
    if (data && *data == '/') base = data;
    else if (const char* home = std::getenv("HOME"); home && *home == '/') base = std::filesystem::path(home) / ".local/share";
    else return {};
    return base / "quorvane" / "local-servers.json";
}

json localState(LocalGame& game) {
    json accounts = json::array(), players = json::array();
    game.logins->with([&](LoginState& st) {
        // The accounts that can sign in; those only the console knows are made afresh each start.
        for (const auto& [id, a] : st.accounts)
            if (!a.credential.empty()) accounts.push_back(accountState(a));
        return 0;
    });
    game.worlds->with([&](WorldsState& st) {
        for (const auto& w : st.worlds)
            if (w.id == localWorldID)
                for (const auto& [account, p] : w.players)
                    players.push_back({{"account", account}, {"player", p.id}, {"handle", p.handle},
                                       {"race", p.race}, {"zone", p.zone}});
        return 0;
    });
    return {{"version", stateVersion}, {"accounts", accounts}, {"players", players}};
}

void restoreLocalState(LocalGame& game, const json& kept) {
    if (!kept.is_object() || stateWhole(kept, "version") != stateVersion) return;
    // The kept account ids, as this start numbers them.
    std::map<std::uint64_t, std::uint64_t> ids;
    game.logins->with([&](LoginState& st) {
        for (const auto& k : kept.value("accounts", json::array())) {
            const std::string name = stateText(k, "username");
            if (!k.is_object() || name.empty() || stateText(k, "credential").empty()) continue;
            LoginAccount* a = nullptr;
            for (auto& [id, known] : st.accounts)
                if (lower(known.username) == lower(name)) a = &known;
            if (!a) {
                std::uint64_t id = std::uint64_t(stateWhole(k, "id"));
                if (id == 0 || st.accounts.contains(id)) id = st.nextID;
                st.nextID = std::max(st.nextID, id + 1);
                a = &st.accounts[id];
                a->id = id;
                a->username = name;
            }
            accountBack(*a, k);
            ids[std::uint64_t(stateWhole(k, "id"))] = a->id;
            if (a->username == staffUser) game.staffKey = a->totpSecret;
            if (a->username == superUser) game.superKey = a->totpSecret;
        }
        return 0;
    });
    // Their players in the local world: joined already, their starts founded when they come.
    std::vector<WorldPlayer> back;
    game.worlds->with([&](WorldsState& st) {
        for (auto& w : st.worlds) {
            if (w.id != localWorldID) continue;
            std::set<std::int64_t> taken;
            for (const auto& [account, p] : w.players) taken.insert(p.id);
            for (const auto& k : kept.value("players", json::array())) {
                auto account = ids.find(std::uint64_t(stateWhole(k, "account")));
                if (account == ids.end() || w.players.contains(account->second)) continue;
                WorldPlayer p{stateWhole(k, "player"), account->second, stateText(k, "handle"),
                              int(stateWhole(k, "race")), stateWhole(k, "zone")};
                if (p.id <= 0 || taken.contains(p.id)) p.id = st.nextPlayer;
                st.nextPlayer = std::max(st.nextPlayer, p.id + 1);
                taken.insert(p.id);
                w.players[p.account] = p;
                for (auto& z : w.zones)
                    if (z.number == p.zone) ++z.players;
                back.push_back(p);
            }
        }
        return 0;
    });
    for (const auto& p : back) {
        game.play->addPlayer(seatOf(p));
        game.logins->with([&](LoginState& st) {
            std::int64_t last = 0;
            if (auto a = st.accounts.find(p.account); a != st.accounts.end()) last = a->second.lastActive;
            recordLocalPlayer(st, p, 0, last);
            return 0;
        });
    }
}

platform::Expect<std::optional<json>> readLocalState(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return std::optional<json>();
    QV_TRY(auto text, platform::readOwnFile(path.string(), stateMaxBytes));
    QV_TRY(json kept, platform::parseJSON(text));
    if (!kept.is_object() || stateWhole(kept, "version") != stateVersion)
        return platform::fail("it is not a state of these servers");
    return std::optional<json>(std::move(kept));
}

platform::Status writeLocalState(const std::filesystem::path& path, const json& state) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return platform::fail("cannot make the folder " + path.parent_path().string() + ": " + ec.message());
    // It holds authenticator keys: the folder and the file are the user's alone.
    QV_TRY_STATUS(platform::ownFolder(path.parent_path().string()));
    return platform::writeFileAtomic(path.string(), state.dump(1));
}

}  // namespace fake
