// The pictures of rich text (the welcome message's picture lines), by id:
// made on first use, fetched once, kept for the visit.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "desk/ui/rich.hpp"
#include "platform/error.hpp"
#include "platform/workers.hpp"

namespace desk {

class richPictures {
public:
    // The entry of picture id, or null before it was first asked for.
    const picState* find(const std::string& id) const;
    // A new entry for id, loading; the caller fetches it.
    picState& start(const std::string& id);
    // The fetch of id could not be started: it shows as failed and is tried
    // again from tick `again` on (due).
    void notStarted(const std::string& id, std::uint64_t again);
    bool due(const std::string& id, std::uint64_t tick) const;
    // The fetch of id ended with the decoded picture, or failed.
    void finish(const std::string& id, platform::Expect<Image> img);
    // The picture left the store: asked for again, it is fetched again.
    void forget(const std::string& id) { pics_.erase(id); }
    // Raised once each time a picture finishes loading or fails, so text with
    // pictures is laid out again.
    std::int64_t version() const { return ver_; }

    // Queues job on the tasks that fetch pictures, started by start on first
    // use; false when the line is full or no task could be started.
    bool fetch(const platform::Workers::Starter& start, std::function<void()> job);

private:
    // The few tasks that fetch pictures, taking them in turn from a line:
    // a text of hundreds of pictures never starts a thread for each.
    static constexpr std::size_t workers = 3, line = 2048;
    std::shared_ptr<platform::Workers> fetches_;
    std::map<std::string, picState> pics_;
    std::map<std::string, std::uint64_t> retry_;
    std::int64_t ver_ = 0;
};

}  // namespace desk
