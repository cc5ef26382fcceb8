// The state frames read in place with simdjson's on-demand parser, straight
// into entities. Every value of the frame is visited, so a frame the tree
// reader would refuse is never taken here. Whatever is unusual (a key in other
// letter case or twice, an escape of a surrogate, deep nesting, a value of the
// wrong type, text that is not UTF-8 or not JSON) sends the frame to the tree
// reader, which gives its own answer and its own wording.
#include <simdjson.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/game/state_frame.hpp"
#include "platform/jsonrec.hpp"

namespace game {

namespace {

// Text the on-demand parser would read differently from the tree reader:
// escapes of surrogates, which the tree reader mends when they stand alone.
bool fastFrameHasSurrogateEscape(std::string_view raw) {
    for (std::size_t i = 0; (i = raw.find('\\', i)) != std::string_view::npos; i += 2)
        if (i + 2 < raw.size() && raw[i + 1] == 'u' && (raw[i + 2] == 'd' || raw[i + 2] == 'D')) return true;
    return false;
}

// Above this a frame's parser buffers are let go after it: one large snapshot
// must not keep four times its size for the rest of the visit.
constexpr std::size_t fastFrameKeptCapacity = std::size_t(1) << 20;

}  // namespace

namespace fastFrames {
namespace od = simdjson::ondemand;
#include "core/game/state_frame_fast.inc"
}  // namespace fastFrames

namespace {

std::optional<StateFrame> readFast(StateFrame::Kind kind, std::string_view raw) {
    if (fastFrameHasSurrogateEscape(raw)) return std::nullopt;
    return fastFrames::readFast(kind, raw);
}

}  // namespace

std::optional<StateFrame> ReadStateFrameFast(std::string_view typ, std::string_view raw) {
    using K = StateFrame::Kind;
    if (typ == "snapshot") return readFast(K::Snapshot, raw);
    if (typ == "region") return readFast(K::Region, raw);
    if (typ == "vision") return readFast(K::Vision, raw);
    if (typ == "change") return readFast(K::Change, raw);
    if (typ == "change_batch") return readFast(K::Batch, raw);
    return std::nullopt;
}

platform::Expect<std::optional<StateFrame>> ReadStateFrame(std::string_view typ, std::string_view raw) {
    if (auto f = ReadStateFrameFast(typ, raw)) return std::optional<StateFrame>{std::move(*f)};
    return ReadStateFrameTree(typ, raw);
}

}  // namespace game
