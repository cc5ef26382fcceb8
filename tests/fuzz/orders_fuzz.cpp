// The typed answers of orders: one raw "result" frame read by ParseResult,
// then by every order record's answer reader and the refusal reader, the way
// the play screen and the social window hand them to their callbacks. The
// first byte picks nothing; the whole input is the frame.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/game/orders/admin.hpp"
#include "core/game/orders/navigation.hpp"
#include "core/game/orders/research.hpp"
#include "core/game/orders/settlers.hpp"
#include "core/game/orders/social.hpp"
#include "core/game/orders/terrain.hpp"
#include "core/game/orders/troops.hpp"
#include "core/game/orders/works.hpp"

namespace {

template <game::orders::Order... O>
void readAll(const game::Result& r) {
    auto one = [&]<class T>(T) {
        auto a = game::orders::AnswerOf<T>(r);
        if (!a) (void)a.error().Sentence();
    };
    (one(O{}), ...);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto r = game::ParseResult(text);
    if (!r) return 0;
    using namespace game::orders;
    readAll<Build, Upgrade, Train, TrainWorker, TrainSettler, Workers, Queue, CastleName, DemolishInfo, Demolish,
            Research, MoveOptions, Move, AttackCheck, Attack, SettlerZones, SendSettler, TerrainInfo, Terrain,
            AdminFinish, AdminGrant, Goto, Marker, MinimapOverview, MinimapDetail, Activity, Report, ChatDelete, Chat,
            Profile, Mute, Unmute, Block, Unblock, Sanction, SanctionLift, Reports, ReportAction, ReportContext,
            Announce, Welcome, WelcomeSet>(*r);
    // Read as a refusal whatever its flag says: detail and raise_to of any shape.
    (void)RefusalOf(*r).Sentence();
    return 0;
}
