// The pictures of rich text (the welcome message's picture lines), by id:
// made on first use, fetched once, kept for the visit.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "desk/ui/rich.hpp"
#include "platform/error.hpp"

namespace desk {

class richPictures {
public:
    // The entry of picture id, or null before it was first asked for.
    const picState* find(const std::string& id) const;
    // A new entry for id, loading; the caller fetches it.
    picState& start(const std::string& id);
    // The fetch of id ended with the decoded picture, or failed.
    void finish(const std::string& id, platform::Expect<Image> img);
    // The picture left the store: asked for again, it is fetched again.
    void forget(const std::string& id) { pics_.erase(id); }
    // Raised once each time a picture finishes loading or fails, so text with
    // pictures is laid out again.
    std::int64_t version() const { return ver_; }

private:
    std::map<std::string, picState> pics_;
    std::int64_t ver_ = 0;
};

}  // namespace desk
