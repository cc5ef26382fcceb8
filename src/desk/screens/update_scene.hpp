// The update screen: looks for a newer release, installs an optional one
// without asking, asks before a mandatory one, and restarts as the new
// release; the hooks of the update channel and the version corner.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/update/channel.hpp"
#include "desk/game.hpp"

namespace desk {

// The update channel's operations (replaceable for tests).
extern std::function<std::vector<update::Key>()> updateKeys;
extern std::function<platform::Expect<update::Manifest>(const platform::Context&, std::string_view base,
                                                        const std::vector<update::Key>&)>
    updateLatest;
extern std::function<platform::Expect<std::string>()> updateNewPath;
extern std::function<platform::Status(const std::string& newPath)> updateApply;
// The release download (replaceable for tests).
extern std::function<platform::Status(const platform::Context&, std::string_view base, const update::Manifest&,
                                      const std::string& dst, const update::Progress&)>
    updateDownload;

// Failed installs of a mandatory release before the screen gives up.
inline constexpr int updateRetries = 3;

class updateScene final : public scene, public std::enable_shared_from_this<updateScene> {
public:
    enum phaseKind { looking = 0, downloading = 1, installing = 2, failedPhase = 3, asking = 4, gaveUp = 5 };

    sceneMaker next;
    update::Manifest m;
    int phase = looking;
    int fails = 0;
    bool confirmed = false;
    std::atomic<std::int64_t> done{0};
    std::atomic<std::int64_t> total{0};
    std::string msg;
    bool mandatory = false;

    void check(Game& g);
    void download(Game& g);
    void failed(Game& g, const platform::Error& err);
    void update(Game& g) override;
    void draw(Game& g, Image& dst) override;
};

// The update screen in front of next when update checks are on, else next().
scenePtr startUpdateScene(Game& g, sceneMaker next, bool confirmed);
// The update screen the player agreed to (from the out-of-date notice or the home screen's link).
scenePtr withUpdateConfirmed(Game& g, sceneMaker next);

// Where the version line stands, and the line itself.
std::pair<double, double> versionCorner(const Game& g);
void drawVersionCorner(const Game& g, Image& dst);

}  // namespace desk
