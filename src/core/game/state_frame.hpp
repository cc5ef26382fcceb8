// The state frames of the play connection (snapshot, region, vision, change,
// change batch) read into what the map model applies. Two readers give the
// same frame: the fast one reads the text in place, the tree one through the
// JSON records; the fast one hands anything unusual to the tree one, so every
// leniency and every refusal is the tree reader's.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/game/entity.hpp"
#include "platform/error.hpp"

namespace game {

struct StateFrame {
    enum class Kind { Snapshot, Region, Vision, Change, Batch };
    Kind kind = Kind::Snapshot;
    std::int64_t ServerTime = 0;    // snapshot
    std::vector<std::int64_t> Rect;  // region, vision
    // Snapshot and region: every entity listed, the last of an id winning.
    // Change and batch: the last step of each id, null for a removal.
    std::unordered_map<std::int64_t, std::shared_ptr<const Entity>> Ents;
    std::vector<std::vector<std::int64_t>> Visible;  // vision: the rectangles of four numbers
    bool Any = false;                                // batch: it listed a change
};

// The frame of type typ; none for a type that is no state frame.
platform::Expect<std::optional<StateFrame>> ReadStateFrame(std::string_view typ, std::string_view raw);
// The fast reader alone; none when it hands the frame to the tree reader.
std::optional<StateFrame> ReadStateFrameFast(std::string_view typ, std::string_view raw);
// The same through the JSON records alone.
platform::Expect<std::optional<StateFrame>> ReadStateFrameTree(std::string_view typ, std::string_view raw);

}  // namespace game
