// The rule book: GET /api/catalog and GET /api/rules read by LoadCatalog,
// then every question the screens ask of it. The input is the two answers
// separated by 0x1E (a status byte, then the body), then optionally a third
// part: a snapshot frame for the map that NodesAround looks at.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/game/catalog.hpp"
#include "core/game/entity.hpp"
#include "core/game/model.hpp"
#include "fuzz_util.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto in = fuzz::parts(data, size, 3);
    auto t = std::make_shared<fuzz::Transport>();
    for (std::size_t i = 0; i < in.size() && i < 2; ++i) t->answers.push_back(fuzz::answerOf(in[i]));
    platform::http::setTransport(t);
    auto c = game::LoadCatalog(platform::Context::background(), "https://world.example");
    platform::http::setTransport(nullptr);
    if (!c) {
        (void)c.error().text();
        return 0;
    }
    const game::Catalog& cat = **c;

    game::Map m;
    if (in.size() > 2) (void)m.Apply("snapshot", in[2]);
    game::Player p;
    p.FreeBuilds = "house";
    for (int race = 0; race <= 2; ++race) (void)cat.Buildable(race);
    std::vector<std::string> roles = {"castle", "house", "barracks", "gold_mine", "windmill", "sawmill", "iron_mine"};
    for (const auto& [role, ids] : cat.Book.Training.TrainableAt) roles.push_back(role);
    for (const auto& [id, o] : cat.Objects) {
        (void)cat.UnitTier(id);
        (void)game::Role(&cat, id);
        (void)o.Price();
        if (roles.size() < 32) roles.push_back(o.Role);
    }
    for (const auto& role : roles) {
        (void)cat.TrainableAt(role, 1);
        (void)cat.Trains(role);
        (void)cat.TrainSeconds(role);
        (void)cat.QueueLimit(role);
        (void)cat.FreeBuild(role, &p);
        for (int level = 0; level <= 3; ++level) (void)cat.UpgradeOf(role, level);
        (void)cat.HasWaterBonus(role);
        for (int workers : {0, 1, 7, 1 << 30})
            for (int nodes : {0, 3, 8}) (void)cat.SiteIncome(role, workers, nodes, true);
        (void)cat.NodesAround(m, role, 10, 10);
    }
    for (int tier = -1; tier <= 6; ++tier) (void)cat.TierTech(tier);
    for (int kind = 0; kind <= 5; ++kind) (void)cat.WorkerCost(kind);
    for (int have : {0, 3, 10, 100, 1 << 30}) (void)cat.WorkerSeconds(have);
    for (int level = -1; level <= 4; ++level) (void)cat.WorkSlots(level);
    for (const auto& tech : cat.Techs) (void)cat.TechByID(tech.ID);
    (void)cat.CollectionMinutes();
    return 0;
}
