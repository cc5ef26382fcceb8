/*
 * Tracks each picture's loading state by id. A load begins with start and is settled by finish or
 * notStarted, both of which raise ver_.
 */
#include "desk/play/rich_pictures.hpp"

#include <utility>

namespace desk {

const picState* richPictures::find(const std::string& id) const {
    auto it = pics_.find(id);
    return it == pics_.end() ? nullptr : &it->second;
}

picState& richPictures::start(const std::string& id) {
    // std::map keeps its nodes in place, so playScene::pic can still return this reference after
    // notStarted has changed the entry.
    picState& entry = pics_[id];
    entry.loading = true;
    entry.failed = false;
    // A leftover retry tick would keep due true, and pic would start another fetch on each call
    // while this one runs.
    retry_.erase(id);
    return entry;
}

void richPictures::notStarted(const std::string& id, std::uint64_t again) {
    auto& e = pics_[id];
    e.loading = false;
    e.failed = true;
    retry_[id] = again;
    ++ver_;
}

bool richPictures::due(const std::string& id, std::uint64_t tick) const {
    auto it = retry_.find(id);
    return it != retry_.end() && tick >= it->second;
}

void richPictures::finish(const std::string& id, platform::Expect<Image> img) {
    auto& e = pics_[id];
    e.loading = false;
    if (img) {
        e.img = spriteImage(std::move(*img));
        e.w = e.img->width();
        e.h = e.img->height();
    } else {
        e.failed = true;
    }
    ++ver_;
}

bool richPictures::fetch(const platform::Workers::Starter& start, std::function<void()> job) {
    if (!fetches_) fetches_ = std::make_shared<platform::Workers>(start, workers, line);
    return fetches_->add(std::move(job));
}

}  // namespace desk
