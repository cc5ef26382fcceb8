// A social window in the tests without a world: the screen under it records
// the world's calls and the orders the window makes, to be answered later in
// any order, and the toasts it shows.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/temp_dir.hpp"
#include "core/game/entity.hpp"
#include "desk/game.hpp"
#include "desk/social/social_port.hpp"
#include "desk/social/social_window.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/context.hpp"
#include "common/fresh_ui.hpp"

namespace socialtest {

class stubPort : public desk::socialPort {
public:
    struct call {
        std::string method, path;
        std::optional<nlohmann::json> body;
        // The callback, handed its own copy of what the test answers.
        struct answerer {
            desk::restDone fn;
            void operator()(nlohmann::json a, const platform::Error& err) const { fn(a, err); }
        } done;
    };
    std::vector<call> calls;
    std::vector<std::pair<std::string, game::Fields>> orders;
    std::vector<std::function<void(const game::Result&)>> orderDone;
    std::vector<std::string> toasts;  // the failures shown
    std::vector<std::string> told;    // what notifyPlayer was asked to tell
    int refreshed = 0;
    game::PlayerPtr me;

    void command(std::string op, game::Fields fields, std::function<void(const game::Result&)> done) override {
        orders.emplace_back(std::move(op), std::move(fields));
        orderDone.push_back(std::move(done));
    }
    void rest(std::string method, std::string path, std::optional<nlohmann::json> body, desk::restDone done) override {
        calls.push_back({std::move(method), std::move(path), std::move(body), {std::move(done)}});
    }
    game::PlayerPtr player() const override { return me; }
    void refreshMe() override { ++refreshed; }
    std::string nameOf(std::int64_t id) override { return "player " + std::to_string(id); }
    void centreOn(int, int) override {}
    void say(std::string) override {}
    void sayBad(std::string t) override { toasts.push_back(std::move(t)); }
    void notifyPlayer(std::string t) override { told.push_back(std::move(t)); }
    void beginNoticeBatch() override {}
    void endNoticeBatch() override {}
    bool notificationsOff() const override { return false; }
    void setNotifyOff(bool) override {}
    void ask(std::string, std::vector<std::string>, std::vector<desk::dialogButton>) override {}
    desk::rect mapArea() const override { return {0, 48, 970, 672}; }
    void socialOpened(bool) override {}
};

// A window of the world "w1" over a stubPort, with the kit fresh for each test.
class StubWindow : public ::testing::Test {
protected:
    void SetUp() override {
        desk::Config c;
        c.StateDir = dir.string();
        g = std::make_unique<desk::Game>(c);
        win = std::make_shared<desk::socialWindow>(*g, game::World{.ID = "w1", .Name = "Avalon", .URL = "http://x"},
                                                   port);
    }

    qvtest::FreshUI freshUI;
    qvtest::TempDir dir{"qv-social"};
    std::unique_ptr<desk::Game> g;
    stubPort port;
    std::shared_ptr<desk::socialWindow> win;
};

}  // namespace socialtest
