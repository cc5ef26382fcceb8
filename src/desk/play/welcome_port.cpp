// The play screen as the welcome layer's port: the connection the first
// "welcome" waits for, the visit's tasks and the picture cache.
#include "desk/play/play_scene.hpp"

namespace desk {

game::Conn playScene::connection() const { return session->connection(); }

std::string playScene::bearer() const { return session->bearer(); }

platform::Status playScene::background(std::function<void(const platform::Context&)> work) {
    return spawn([ctx = visit, work = std::move(work)] { work(ctx); });
}

void playScene::forgetPicture(const std::string& id) {
    pics.forget(id);
}

}  // namespace desk
