// The console's part of the scripted tour against login servers that are not
// the local game's as it stands: other world ids, another New world form, a
// list without a world waiting to be launched, a world the server will not
// make. The tour pictures what the server lists, and a picture that cannot
// show what it is named for ends the tour with its failure status.
#include <filesystem>

#include "common/console_rig.hpp"
#include "desk/console/new_world_tab.hpp"
#include "desk/tour/tour.hpp"
#include "fake/admin_rename.hpp"

using namespace consoletest;

namespace {

// Changes what the login server answers, before the client reads it.
using answerEdit = std::function<platform::Expect<json>(const std::string& method, const std::string& path,
                                                        const std::optional<json>& body,
                                                        const std::function<platform::Expect<json>(
                                                            const std::optional<json>& body)>& real)>;

class ConsoleTour : public Console {
protected:
    // Runs the console's tour from a new console; its exit status, -1 when it did not end.
    int runTour(const answerEdit& edit = {}) {
        if (edit)
            adminSend = [real = adminSend, edit](const platform::Context& ctx, const std::string& url,
                                                 const std::string& token, const std::string& method,
                                                 const std::string& path, const std::optional<json>& body) {
                return edit(method, path, body, [&](const std::optional<json>& b) {
                    return real(ctx, url, token, method, path, b);
                });
            };
        hooks.replace(tourOut, [this](const std::string& line) { lines.push_back(line); });
        std::filesystem::create_directories(shots);
        g->cfg.ShotDir = shots.string();
        auto run = newAutoRun(shots.string(), {});
        run->patience = 1 << 20;  // answers that are slow on a busy machine are not what is tested
        g->tour = std::move(run);
        open();
        until([&] { return g->quit; }, std::chrono::seconds(120));
        return g->quit ? g->quitCode : -1;
    }
    bool pictured(const std::string& name) const { return std::filesystem::exists(shots / name); }
    std::string said() const {
        std::string all;
        for (const auto& l : lines) all += l;
        return all;
    }

    std::filesystem::path shots = dir.path() / "shots";
    std::vector<std::string> lines;
};

TEST_F(ConsoleTour, PicturesTheWorldsTheServerListsAndFillsTheFormItDescribes) {
    fake::renameAdminWorld(*local.logins, "local", "north-3");
    fake::renameAdminWorld(*local.logins, "ember/2", "ash/7");
    // This server names the address "endpoint", wants it as an https address
    // (its help says so, and it refuses any other) and wants a region too.
    const int status = runTour([](const std::string& method, const std::string& path, const std::optional<json>& body,
                                  const auto& real) -> platform::Expect<json> {
        if (path == "/api/admin/world-options") {
            auto res = real(body);
            if (!res) return res;
            for (auto& f : (*res)["fields"])
                if (f["key"] == "address") {
                    f["key"] = "endpoint";
                    f["label"] = "Endpoint";
                    f["help"] = "The https address of the world server.";
                }
            (*res)["fields"].push_back({{"key", "region"}, {"label", "Region"}, {"kind", "text"},
                                        {"group", "World"}, {"default", ""}, {"required", true}});
            return res;
        }
        if (method == "POST" && path == "/api/admin/worlds") {
            json settings = body->at(desk::newWorldSettingsKey);
            EXPECT_EQ(settings.value("region", ""), settings.value("world_id", "")) << "a required setting is filled";
            const std::string endpoint = settings.value("endpoint", "");
            if (!endpoint.starts_with("https://"))
                return std::unexpected(platform::Error::of<auth::APIError>(
                    400, "invalid_setting", "The endpoint is an https address.", "endpoint"));
            settings["address"] = "wss://" + endpoint.substr(8);
            return real(json{{desk::newWorldSettingsKey, settings}});
        }
        return real(body);
    });
    EXPECT_EQ(status, 0) << said();
    for (const auto& row : consoleTourShots()) EXPECT_TRUE(pictured(row.name)) << row.name;
    EXPECT_EQ(asked("/api/admin/worlds/local"), 0u) << "no world id of the local game is assumed";
    EXPECT_GT(asked("/api/admin/worlds/north-3/inactive"), 0u);
    EXPECT_EQ(asked("/api/admin/worlds/ash%2F7/plan"), 1u);
    const bool made = local.logins->with([](fake::LoginState& st) {
        for (const auto& w : st.admin.worlds)
            if (w.id == "iron-coast") return w.rec.value("address", "") == "wss://iron-coast.quorvane.test:7301";
        return false;
    });
    EXPECT_TRUE(made);
}

// A server the tour cannot picture in full: the last picture it takes, the one it cannot.
struct unpicturable {
    const char* what;
    answerEdit edit;
    int status;
    const char* lastPicture;
    const char* missing;
};

void PrintTo(const unpicturable& u, std::ostream* os) { *os << u.what; }

class ConsoleTourFails : public ConsoleTour, public ::testing::WithParamInterface<unpicturable> {};

TEST_P(ConsoleTourFails, APictureThatCannotShowWhatItNamesEndsTheTour) {
    const unpicturable& r = GetParam();
    EXPECT_EQ(runTour(r.edit), r.status) << said();
    EXPECT_TRUE(pictured(r.lastPicture));
    EXPECT_FALSE(pictured(r.missing));
    EXPECT_NE(said().find("cannot picture " + std::string(r.missing)), std::string::npos) << said();
}

INSTANTIATE_TEST_SUITE_P(
    Servers, ConsoleTourFails,
    ::testing::Values(
        unpicturable{"no world waiting to be launched",
                     [](const std::string& method, const std::string& path, const std::optional<json>& body,
                        const auto& real) -> platform::Expect<json> {
                         auto res = real(body);
                         if (res && method == "GET" && path == "/api/admin/worlds") {
                             json kept = json::array();
                             for (const auto& w : (*res)["worlds"])
                                 if (!w.value("planned", false)) kept.push_back(w);
                             (*res)["worlds"] = kept;
                         }
                         return res;
                     },
                     42, "c02i_world_logs.png", "c02j_world_planned.png"},
        unpicturable{"a world the server will not make",
                     [](const std::string& method, const std::string& path, const std::optional<json>& body,
                        const auto& real) -> platform::Expect<json> {
                         if (method == "POST" && path == "/api/admin/worlds")
                             return std::unexpected(platform::Error::of<auth::APIError>(
                                 400, "invalid_setting", "That address is taken.", "address"));
                         return real(body);
                     },
                     44, "c03c_new_world_access.png", "c03d_new_world_created.png"}),
    [](const ::testing::TestParamInfo<unpicturable>& i) { return i.index == 0 ? "NoPlannedWorld" : "CreateRefused"; });

}  // namespace
