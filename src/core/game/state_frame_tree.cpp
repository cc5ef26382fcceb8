// The state frames through the JSON records: the reader the fast one falls
// back to, and the measure it is compared with.
#include "core/game/state_frame.hpp"

namespace game {

namespace {

struct SnapshotFrame {
    std::int64_t ServerTime = 0;
    std::vector<Entity> Entities;
};
struct RegionFrame {
    std::vector<std::int64_t> Rect;
    std::vector<Entity> Entities;
};
struct VisionFrame {
    std::vector<std::int64_t> Rect;
    std::vector<std::vector<std::int64_t>> Visible;
};
struct Change {
    std::string Kind;
    game::Entity Entity;
};
struct BatchFrame {
    std::vector<Change> Changes;
};

}  // namespace
}  // namespace game

QV_JSON_FIELDS(game::SnapshotFrame, field("server_time", &game::SnapshotFrame::ServerTime),
               field("entities", &game::SnapshotFrame::Entities))
QV_JSON_FIELDS(game::RegionFrame, field("rect", &game::RegionFrame::Rect), field("entities", &game::RegionFrame::Entities))
QV_JSON_FIELDS(game::VisionFrame, field("rect", &game::VisionFrame::Rect), field("visible", &game::VisionFrame::Visible))
QV_JSON_FIELDS(game::Change, field("kind", &game::Change::Kind), field("entity", &game::Change::Entity))
QV_JSON_FIELDS(game::BatchFrame, field("changes", &game::BatchFrame::Changes))

namespace game {

namespace {

// The frame without its list of entities, which went to take one by one.
template <class Take>
platform::Expect<platform::json> treeEntities(std::string_view raw, std::string_view key, Take take) {
    return platform::parseJSONEach(raw, key, [&](platform::json& j) -> platform::Status {
        Entity e;
        if (!j.is_null())
            if (auto r = platform::readJSON(j, e); !r)
                return platform::fail(platform::Error::wrap("field \"" + std::string(key) + "\"", r.error()));
        take(std::move(e));
        return {};
    });
}

}  // namespace

platform::Expect<std::optional<StateFrame>> ReadStateFrameTree(std::string_view typ, std::string_view raw) {
    StateFrame out;
    // Entities are decoded as they are read, so the frame's text is never
    // held as a whole tree beside the entities it makes.
    auto keep = [&](Entity&& e) {
        auto id = e.ID;
        out.Ents.insert_or_assign(id, std::make_shared<const Entity>(std::move(e)));
    };
    if (typ == "snapshot") {
        out.kind = StateFrame::Kind::Snapshot;
        QV_TRY(auto rest, treeEntities(raw, "entities", keep));
        QV_TRY(auto f, platform::decode<SnapshotFrame>(rest));
        out.ServerTime = f.ServerTime;
        return out;
    }
    if (typ == "region") {
        out.kind = StateFrame::Kind::Region;
        QV_TRY(auto rest, treeEntities(raw, "entities", keep));
        QV_TRY(auto f, platform::decode<RegionFrame>(rest));
        out.Rect = std::move(f.Rect);
        return out;
    }
    if (typ == "vision") {
        // The rectangles are decoded as they are read, never held as a tree;
        // entries that are no rectangle would add nothing and are not kept.
        out.kind = StateFrame::Kind::Vision;
        std::vector<std::vector<std::int64_t>> visible;
        QV_TRY(auto rest, platform::parseJSONEach(raw, "visible", [&](platform::json& j) -> platform::Status {
            if (j.is_null()) return {};
            std::vector<std::int64_t> v;
            if (auto r = platform::readJSON(j, v); !r)
                return platform::fail(platform::Error::wrap("field \"visible\"", r.error()));
            if (v.size() == 4) visible.push_back(std::move(v));
            return {};
        }));
        QV_TRY(auto f, platform::decode<VisionFrame>(rest));
        out.Rect = std::move(f.Rect);
        out.Visible = f.Visible.empty() ? std::move(visible) : std::move(f.Visible);
        return out;
    }
    if (typ == "change") {
        out.kind = StateFrame::Kind::Change;
        QV_TRY(auto f, platform::decodeText<Change>(raw));
        auto id = f.Entity.ID;
        if (f.Kind == "remove") out.Ents.insert_or_assign(id, nullptr);
        else out.Ents.insert_or_assign(id, std::make_shared<const Entity>(std::move(f.Entity)));
        return out;
    }
    if (typ == "change_batch") {
        // Only the last change of each entity counts, so one entry per id is kept.
        out.kind = StateFrame::Kind::Batch;
        QV_TRY(auto rest, platform::parseJSONEach(raw, "changes", [&](platform::json& j) -> platform::Status {
            Change c;
            if (!j.is_null())
                if (auto r = platform::readJSON(j, c); !r)
                    return platform::fail(platform::Error::wrap("field \"changes\"", r.error()));
            out.Any = true;
            auto id = c.Entity.ID;
            if (c.Kind == "remove") out.Ents.insert_or_assign(id, nullptr);
            else out.Ents.insert_or_assign(id, std::make_shared<const Entity>(std::move(c.Entity)));
            return {};
        }));
        QV_TRY_STATUS(platform::decode<BatchFrame>(rest));
        return out;
    }
    return std::optional<StateFrame>{};
}

}  // namespace game
