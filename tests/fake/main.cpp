// qvfake: the fake login and world servers as a stand-alone program, for
// trying the client by hand against local servers: the login server lists one
// world, served by the world server, and knows the demo account, a moderator
// of the world and a super admin (both with two-factor login on; their
// authenticator keys are printed). The e-mails the login server sends (the
// link that verifies a new account's address) are printed as they go.
//
//   qvfake [--login PORT] [--world PORT] [--clock YYYY-MM-DDTHH:MM:SSZ] [--seed N] [--admin-world ID=NEW]...
//          [--state FILE | --no-state]
//
// The accounts that can sign in (with their authenticator keys) and the
// players they joined with are kept across starts in a state file
// (local_state.hpp), by default in the user's data folder; --state names
// another, --no-state keeps nothing (a scripted run wants a fresh world).
// Ports 0 or absent: ephemeral ones. --clock stands the servers' clock at
// that moment (the neighbours, who speak by it, stay quiet; authenticator
// codes still follow the real time) and --seed fixes their random keys, codes
// and ids, so that a scripted run sees the same dates and names every time.
// --admin-world lists the console's world ID (local, frostmere, ember/2) as
// NEW, to try the console against a login server with other world ids.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "fake/admin_rename.hpp"
#include "fake/admin_routes.hpp"
#include "fake/local_state.hpp"
#include "fake/login_mail.hpp"
#include "fake/roles.hpp"
#include "fake/util.hpp"

namespace {
volatile std::sig_atomic_t quit = 0;
void onSignal(int) { quit = 1; }

bool portArg(const char* s, std::uint16_t& out) {
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (!*s || *end || v < 0 || v > 65535) return false;
    out = static_cast<std::uint16_t>(v);
    return true;
}

// A UTC moment as Unix milliseconds (not 0).
bool clockArg(const char* s, std::int64_t& out) {
    std::tm tm{};
    char z = 0;
    int n = 0;
    if (std::sscanf(s, "%4d-%2d-%2dT%2d:%2d:%2d%c%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min,
                    &tm.tm_sec, &z, &n) != 7 ||
        z != 'Z' || s[n] != 0 || tm.tm_year < 1971 || tm.tm_mon < 1 || tm.tm_mon > 12)
        return false;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    const std::time_t t = timegm(&tm);
    if (t <= 0) return false;
    out = std::int64_t(t) * 1000;
    return true;
}

// "ID=NEW", both not empty.
bool renameArg(const char* s, std::vector<std::pair<std::string, std::string>>& out) {
    const std::string v = s;
    const auto eq = v.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == v.size()) return false;
    out.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    return true;
}

bool seedArg(const char* s, std::uint64_t& out) {
    char* end = nullptr;
    out = std::strtoull(s, &end, 10);
    return *s && !*end;
}
}  // namespace

int main(int argc, char** argv) {
    std::uint16_t loginPort = 0, worldPort = 0;
    std::int64_t standAt = 0;
    std::optional<std::uint64_t> seed;
    std::vector<std::pair<std::string, std::string>> renamed;
    std::filesystem::path statePath = fake::defaultStatePath();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-state") == 0) {
            statePath.clear();
            continue;
        }
        bool ok = i + 1 < argc;
        if (ok && std::strcmp(argv[i], "--state") == 0) ok = *(statePath = argv[++i]).c_str() != 0;
        else if (ok && std::strcmp(argv[i], "--login") == 0) ok = portArg(argv[++i], loginPort);
        else if (ok && std::strcmp(argv[i], "--world") == 0) ok = portArg(argv[++i], worldPort);
        else if (ok && std::strcmp(argv[i], "--clock") == 0) ok = clockArg(argv[++i], standAt);
        else if (ok && std::strcmp(argv[i], "--seed") == 0) ok = seedArg(argv[++i], seed.emplace());
        else if (ok && std::strcmp(argv[i], "--admin-world") == 0) ok = renameArg(argv[++i], renamed);
        else ok = false;
        if (!ok) {
            std::fprintf(stderr,
                         "usage: qvfake [--login PORT] [--world PORT] [--clock YYYY-MM-DDTHH:MM:SSZ] [--seed N] "
                         "[--admin-world ID=NEW]... [--state FILE | --no-state]\n");
            return 2;
        }
    }
    // What the last start kept, read before anything starts: a folder standing
    // there, or a file that cannot be set aside, stops the servers with
    // nothing moved; a file that cannot be read is set aside, not lost.
    std::optional<nlohmann::json> kept;
    if (!statePath.empty()) {
        auto took = fake::takeLocalState(statePath);
        if (!took) {
            std::fprintf(stderr,
                         "qvfake: %s; nothing is moved and the servers do not start (--state FILE names another "
                         "file, --no-state keeps nothing)\n",
                         took.error().text().c_str());
            return 1;
        }
        if (!took->note.empty()) std::printf("qvfake: %s\n", took->note.c_str());
        kept = std::move(took->kept);
    }
    // Before the data sets are made: they are dated by this clock and keyed by these numbers.
    fake::standingClockMs = standAt;
    if (seed) fake::seedRandom(seed);
    fake::Server login, world;
    auto game = fake::serveLocalGame(login, world);
    // The e-mails the login server would send (a new account's verification link) are printed here.
    fake::setMailer(game.logins, [](const std::string&, const std::string& text) {
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
    });
    for (const auto& [from, to] : renamed) fake::renameAdminWorld(*game.logins, from, to);
    // The world first: the login server's list gives its address. The addresses
    // are printed once both listen, so a busy port shows no server as started.
    for (auto [srv, port, name] : {std::tuple{&world, worldPort, "world"}, std::tuple{&login, loginPort, "login"}}) {
        if (auto st = srv->start(port); !st) {
            std::fprintf(stderr, "qvfake: the %s server: %s\n", name, st.error().text().c_str());
            return 1;
        }
        if (srv == &world) fake::listLocalWorld(game, world.url());
    }
    std::printf("world server: %s\nlogin server: %s\n", world.url().c_str(), login.url().c_str());
    if (!statePath.empty()) {
        // Read and checked already: it goes back whole.
        if (auto st = kept ? fake::restoreLocalState(game, *kept) : platform::Status(); !st) {
            std::fprintf(stderr, "qvfake: the state file %s cannot be restored (%s)\n", statePath.c_str(),
                         st.error().text().c_str());
            return 1;
        }
        kept.reset();  // restored: its copy goes
        std::printf("state: the accounts, their authenticator keys and their players are kept in %s\n",
                    statePath.c_str());
    }
    std::printf("staff account: %s, password \"%s\", authenticator key %s\n", fake::staffUser.c_str(),
                fake::staffPassword.c_str(), game.staffKey.c_str());
    std::printf("super admin account: %s, password \"%s\", authenticator key %s\n", fake::superUser.c_str(),
                fake::superPassword.c_str(), game.superKey.c_str());
    std::printf("demo account: %s, password \"%s\"\n", fake::demoUser.c_str(), fake::demoPassword.c_str());
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // What changed is kept within a second, and once more on the way out. The
    // state is looked at only when a store was handed out since the last look:
    // idle servers do no work however many accounts they keep.
    std::string written, told;
    std::uint64_t looked = 0;
    auto keep = [&](bool always) {
        if (statePath.empty()) return;
        const std::uint64_t handed = game.logins->handedOut() + game.worlds->handedOut();
        if (handed == looked && !always) return;
        looked = handed;
        const nlohmann::json state = fake::localState(game);
        std::string now = state.dump();
        if (now == written) return;
        if (auto st = fake::writeLocalState(statePath, state); !st) {
            // Said once for each new reason; the file keeps the last state written.
            if (st.error().text() != told)
                std::printf("qvfake: cannot keep the state in %s: %s\n", statePath.c_str(), st.error().text().c_str());
            std::fflush(stdout);
            told = st.error().text();
            return;
        }
        written = std::move(now);
        told.clear();
    };
    keep(true);
    // Now and then a neighbour says something in the chat.
    for (int tick = 1, said = 0; !quit; ++tick) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (tick % 450 == 0 && standAt == 0) fake::neighbourSays(game, world, said++);
        if (tick % 10 == 0) keep(false);
    }
    keep(true);
    return 0;
}
