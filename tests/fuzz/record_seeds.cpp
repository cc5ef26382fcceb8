// Records the fuzz targets' seed corpus from the local test servers: the
// answers of a sign-in and of the road into the world, the rule book, the
// frames of a play connection, and a sealed sign-in and a settings file as
// the client writes them. Each file is in its target's input format (see the
// targets' opening comments and fuzz_util.hpp).
//
//   cmake --build --preset default --target fuzz_seeds
//   build/tests/fuzz/fuzz_seeds tests/fuzz/corpus
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "core/auth/account.hpp"
#include "core/auth/credentials.hpp"
#include "core/auth/secrets.hpp"
#include "core/game/catalog.hpp"
#include "core/game/conn.hpp"
#include "core/game/ticket.hpp"
#include "core/game/worlds.hpp"
#include "core/update/channel.hpp"
#include "desk/prefs.hpp"
#include "fake/roles.hpp"
#include "fake/update_routes.hpp"
#include "platform/http.hpp"
#include "platform/seal.hpp"

namespace {

namespace fs = std::filesystem;
using platform::json;

// Set once from the command line, before the first write; each seed path is built under it.
fs::path root;

// Creates the target's folder when it is absent and replaces a seed of the same name, so a second
// run refreshes the corpus. Binary mode keeps the selector, separator and frame bytes exactly as
// given.
void write(const std::string& target, const std::string& name, const std::string& bytes) {
    fs::create_directories(root / target);
    std::ofstream(root / target / name, std::ios::binary) << bytes;
}

// The byte of fuzz_util.hpp's answerOf that gives this status.
char statusByte(int status) {
    // The order must match the table in answerOf, because the index, not the status, is what goes
    // into the seed.
    static constexpr int statuses[] = {200, 200, 200, 201, 202, 204, 400, 401, 403, 404, 409, 426, 429, 500, 503, 302};
    // The first match wins, so 200 gives 0 and 404 gives 9. An index below 16 leaves the upper
    // four bits clear, and answerOf then adds no headers.
    for (int i = 0; i < 16; ++i)
        if (statuses[i] == status) return char(i);
    // A status outside the table is recorded as index 0, which answerOf reads back as 200.
    return 0;
}

// Keeps every answer that passes through.
class recorder final : public platform::http::Transport {
public:
    // Headers are not kept, since an answer part has room only for a status and a body.
    struct seen {
        std::string url;
        int status;
        std::string body;
    };
    // Does the actual request; the recorder only listens in between.
    std::shared_ptr<platform::http::Transport> real = platform::http::curlTransport();

    // The request runs before the lock is taken, so a slow answer does not hold up other requests.
    // A failed round trip has no status or body to log, and the caller gets the result unchanged
    // either way.
    platform::Expect<platform::http::Response> roundTrip(const platform::http::Request& req) override {
        auto r = real->roundTrip(req);
        if (r) {
            std::lock_guard l(mu);
            log.push_back({req.url, r->status, r->body});
        }
        return r;
    }
    // Hands over the raw entries and leaves the log empty, for a caller that needs the bodies
    // without status bytes.
    std::vector<seen> takeSeen() {
        std::lock_guard l(mu);
        return std::exchange(log, {});
    }
    // The answers since the last call, each as an answer part.
    std::string take() {
        std::lock_guard l(mu);
        std::string out;
        for (const auto& s : log) {
            // Each part holds at least its status byte, so out is empty only before the first one.
            // A 401 with body {} followed by a 200 with body ok becomes 07 {} 1E 00 ok.
            if (!out.empty()) out += '\x1e';
            out += statusByte(s.status) + s.body;
        }
        // Emptying the log is what limits a seed to the calls made since the previous take.
        log.clear();
        return out;
    }

private:
    std::mutex mu;
    std::vector<seen> log;
};

// Gives the same 32 bytes on each load and drops what it is asked to save, so sealing here does
// not touch the user's own key store.
class fixedKey final : public platform::KeyStore {
public:
    platform::Expect<std::string> load(const platform::Context&) override { return std::string(32, '\x5a'); }
    platform::Status save(const platform::Context&, const std::string&) override { return {}; }
};

// A file that cannot be opened reads as an empty string, not as an error.
std::string readAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Returns the exit code, so main can report and leave in one statement.
int fail(const std::string& what) {
    std::fprintf(stderr, "fuzz_seeds: %s\n", what.c_str());
    return 1;
}

}  // namespace

// All steps share the recorder's log, so each take must come straight after the calls its seed is
// named for. Wrong arguments end with 2, a failed step with 1; seeds written before that stay.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds CORPUS-FOLDER\n");
        return 2;
    }
    root = argv[1];
    fake::Server login, world;
    // This local does not hide the namespace of the same name: before :: the language looks up
    // only namespaces and types, so game::Worlds below still resolves.
    auto game = fake::serveLocalGame(login, world);
    // The world starts before it is listed, because the listing needs its url.
    if (auto st = world.start(0); !st) return fail(st.error().text());
    fake::listLocalWorld(game, world.url());
    if (auto st = login.start(0); !st) return fail(st.error().text());

    auto rec = std::make_shared<recorder>();
    // The game calls below take no client object, so they are recorded through this process-wide
    // transport; the auth calls use c.HTTP, which is the same recorder.
    platform::http::setTransport(rec);
    const auto ctx = platform::Context::background();

    // The login server: selectors as in login_fuzz.cpp.
    auth::Client c;
    c.BaseURL = login.url();
    c.HTTP = rec;
    (void)auth::AccessRequired(c, ctx);
    write("login", "access-config", "\x01" + rec->take());
    (void)auth::Prelogin(c, ctx, fake::demoUser);
    write("login", "prelogin", "\x07" + rec->take());
    auto s = auth::LoginWith(c, ctx, fake::demoUser, "wrong password 1", "", false);
    // Drops the failed sign-in's answers, which would otherwise lead the next seed.
    rec->take();
    (void)s;
    {
        auth::Session refused;
        (void)c.Do(ctx, "POST", "/api/login", json{{"login", fake::demoUser}, {"credential", "AAAA"}}, "", refused);
        write("login", "login-refused", "\x08" + rec->take());
    }
    s = auth::LoginWith(c, ctx, fake::demoUser, fake::demoPassword, "", false);
    if (!s) return fail(s.error().text());
    {
        std::string answers = rec->take();
        // Cuts the first answer off, up to and including its separator. With a single answer find
        // returns npos, npos + 1 wraps to 0, and the whole text is kept.
        write("login", "login", "\x08" + answers.substr(answers.find('\x1e') + 1));  // the sign-in's own answer
    }
    const std::string token = s->Token;
    (void)auth::Me(c, ctx, token);
    // Selector 0 needs a counted string: the literal "\0" would be read as an empty C string and
    // add no byte.
    write("login", "me", std::string(1, '\0') + rec->take());
    (void)auth::ResendVerification(c, ctx, token);
    write("login", "resend-verification", "\x05" + rec->take());
    (void)auth::Me(c, ctx, "no such token");
    write("login", "me-unauthorized", std::string(1, '\0') + rec->take());

    // The road into the world: selectors as in world_answers_fuzz.cpp.
    auto worlds = game::Worlds(ctx, login.url(), token);
    write("world_answers", "worlds", std::string(1, '\0') + rec->take());
    // front() below needs at least one world.
    if (!worlds || worlds->empty()) return fail("no world listed");
    const game::World w = worlds->front();
    (void)game::WhoAmI(ctx, w, token);
    write("world_answers", "whoami", "\x01" + rec->take());
    (void)game::JoinZones(ctx, w, token);
    write("world_answers", "join-zones", "\x03" + rec->take());
    (void)game::Join(ctx, w, token, 1, 1);
    write("world_answers", "join", "\x02" + rec->take());
    (void)game::Join(ctx, w, token, 1, 1);
    // The same call and selector as before, but now recorded for a player who has already joined.
    write("world_answers", "join-again", "\x02" + rec->take());
    (void)game::WhoAmI(ctx, w, token);
    write("world_answers", "whoami-joined", "\x01" + rec->take());
    (void)game::PlayerHandle(ctx, w, token, 7);
    write("world_answers", "player-handle", "\x04" + rec->take());
    (void)game::GetPersona(ctx, login.url(), token);
    write("world_answers", "persona", "\x05" + rec->take());
    (void)game::WaitTicket(ctx, w.URL, token, nullptr);
    write("world_answers", "ticket", "\x08" + rec->take());

    // The rule book, and the map the play connection sends.
    if (auto cat = game::LoadCatalog(ctx, w); !cat) return fail(cat.error().text());
    // Held back until the snapshot has arrived, as the catalog seed joins the two.
    const std::string book = rec->take();

    auto conn = game::Connect(ctx, w, token, nullptr);
    if (!conn) return fail(conn.error().text());
    // Drops any HTTP answers from connecting; the update step further down counts on finding only
    // its own two.
    rec->take();
    std::vector<game::Frame> frames;
    // Each frame gets its own five seconds. The first failure stops the reading, and frames
    // already read stay in the list.
    auto read = [&](int n) {
        for (int i = 0; i < n; ++i) {
            auto f = conn->Read(ctx.withTimeout(std::chrono::seconds(5)));
            if (!f) return false;
            frames.push_back(std::move(*f));
        }
        return true;
    };
    if (!read(3)) return fail("no opening frames");
    (void)conn->RequestView(ctx, 1, 5, 5, 14, 14);
    (void)conn->Command(ctx, 2, "queue", {{"entity", 100}});
    (void)conn->Command(ctx, 3, "", {});
    // Both counts are exact expectations: one frame too few runs into the timeout and ends the
    // program, while further frames are left unread.
    if (!read(4)) return fail("no answers to the view and the orders");
    conn->Close();

    std::string sequence, snapshot;
    std::map<std::string, int> named;
    for (const auto& f : frames) {
        // The count is raised before the name is built, so the first result frame is "result", the
        // second "result-2" and the third "result-3".
        std::string name = f.type + (named[f.type]++ ? "-" + std::to_string(named[f.type]) : "");
        write("frames", name, f.raw);
        if (!sequence.empty()) sequence += '\x1e';
        sequence += f.raw;
        // A later snapshot replaces an earlier one.
        if (f.type == "snapshot") snapshot = f.raw;
    }
    write("frames", "opening-and-answers", sequence);
    write("catalog", "book", book + '\x1e' + snapshot);

    // Change frames of entities the world sent (the fake world sends none itself).
    json ents = json::parse(snapshot)["entities"];
    // The first entity is moved and the second removed, so two are needed.
    if (ents.size() >= 2) {
        json moved = ents[0];
        // An entity without x counts as 0 and so moves to 1.
        moved["x"] = moved.value("x", 0) + 1;
        write("frames", "change", json{{"type", "change"}, {"kind", "update"}, {"entity", moved}}.dump());
        // The JSON library turns a list of string-keyed pairs into an object and other lists into
        // an array, so changes becomes an array of two objects.
        json batch = {{"type", "change_batch"},
                      {"changes", {{{"kind", "add"}, {"entity", moved}}, {{"kind", "remove"}, {"entity", ents[1]}}}}};
        write("frames", "change-batch", batch.dump());
        // In sequence, the first entity is removed, then the batch adds it again one step along x
        // and removes the second.
        write("frames", "snapshot-then-changes",
              snapshot + '\x1e' + json{{"type", "change"}, {"kind", "remove"}, {"entity", ents[0]}}.dump() + '\x1e' +
                  batch.dump());
    }

    // Sealed files and settings, written as the client writes them.
    platform::setKeyStore(std::make_shared<fixedKey>());
    // The process id keeps two recorders running at once out of each other's files.
    const fs::path state = fs::temp_directory_path() / ("qv-seeds-" + std::to_string(::getpid()));
    fs::create_directories(state);
    auth::Saved saved{login.url(), token, fake::demoUser, 0};
    if (auto st = saved.Save(state.string()); !st) return fail(st.error().text());
    if (auto st = auth::SaveAccess(state.string(), login.url(), "pass-1"); !st) return fail(st.error().text());
    write("sealed", "signin", std::string(1, '\0') + readAll(state / "signin.json"));
    write("sealed", "access", std::string(1, '\0') + readAll(state / "access.json"));
    // The same four values as the saved sign-in, but left unsealed.
    json plain = {{"login_url", login.url()}, {"token", token}, {"username", fake::demoUser}, {"expires_at", 0}};
    write("sealed", "signin-plain", std::string(1, '\0') + plain.dump());
    write("sealed", "signin-record", "\x01" + plain.dump());
    desk::prefs p;
    p.View = "isometric";
    p.PanelLeft = true;
    // The names and values include markup characters, so the seed covers how they are escaped in
    // the file.
    p.WelcomeSeen = {{"local", "9f2c"}, {"other <world>", "a&b"}};
    p.NotifyOff = true;
    p.save(state.string());
    // No selector byte here: prefs_fuzz takes the whole input as the file.
    write("prefs", "settings", readAll(desk::prefsPath(state.string())));
    fs::remove_all(state);

    // The update channel's signed manifest (fetched from the login server).
    {
        fake::UpdateChannel ch;
        ch.publish(login, {.version = 15, .minVersion = 12, .name = "Spring", .notes = "Faster maps.", .file = "program"});
        auto m = update::Latest(ctx, login.url(), update::DecodeKeys({ch.publicKey()}));
        if (!m) return fail(m.error().text());
        std::vector<recorder::seen> got = rec->takeSeen();
        // The bodies are used by position, manifest first and signature second, so any other count
        // would mislabel them.
        if (got.size() != 2) return fail("no manifest and signature");
        write("update", "manifest", std::string(1, '\0') + got[0].body);
        write("update", "manifest-and-signature", "\x01" + got[0].body + '\x1e' + got[1].body);
        // The second copy of the key carries a space before it and a newline after it.
        write("update", "keys", "\x02" + ch.publicKey() + '\x1e' + " " + ch.publicKey() + "\n");
    }

    // The editor has no server: a few sessions of typing, keys and pastes.
    write("editor", "field", std::string("\x04\x00", 2) + "hello w\xc3\xb6rld" + '\x1e' +
                                 std::string("\x00\x05 abc\x01\x00\x01\x01\x40\x02\x04pa\xf0\x9f\x98\x80\x03\x20\x05\x03\x20\x05", 23));
    // The explicit length keeps the zero byte inside: built from the pointer alone, the string
    // would end after 6 of its 24 bytes.
    write("editor", "multi", std::string("\x01\x10", 2) + "one\ntwo\nthree" + '\x1e' +
                                 std::string("\x01\x04\x01\x07\x01\x05\x00\x03xyz\x01\x06\x40\x01\x08\x40\x01\x0a\x40\x02\x02\r\n", 24));
    write("editor", "masked", std::string("\x06\x08", 2) + "secret" + '\x1e' +
                                  std::string("\x01\x08\x40\x01\x09\x40\x01\x06\x03\x00\x03\xe2\x80\x8b", 14));
    std::printf("seeds written to %s\n", root.c_str());
    return 0;
}
