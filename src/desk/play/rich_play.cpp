// The play screen's side of rich text: fetching the picture book's pictures,
// what a link click does, the confirmation before a web site opens.
#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <string_view>
#ifdef __linux__
#include <unistd.h>
#endif

#include "core/game/http.hpp"
#include "desk/play/play_scene.hpp"
#include "desk/play/rich_pictures.hpp"
#include "platform/context.hpp"

namespace desk {

using namespace std::chrono_literals;

// Ticks before a picture whose fetch could not start is asked for again.
constexpr std::uint64_t picRetryTicks = 5 * platform::gfx::tickRate;

// Only an address that passed the web-link test reaches the system's URL
// opener; nothing of it ever becomes a command line.
std::function<bool(const std::string&)> openURL = [](const std::string& address) {
    if (!okWebTarget(address)) return false;
#ifdef __linux__
    // The opener hands the address to xdg-open without waiting, so a missing
    // one would pass unnoticed: look for it first.
    bool found = false;
    const char* path = std::getenv("PATH");
    for (std::string_view rest = path ? path : ""; !found;) {
        const auto colon = rest.find(':');
        const std::string dir(rest.substr(0, colon));
        found = !dir.empty() && ::access((dir + "/xdg-open").c_str(), X_OK) == 0;
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    if (!found) return false;
#endif
    return SDL_OpenURL(address.c_str()) == 0;
};

std::function<platform::Expect<std::string>(const platform::Context&, const std::string&, const std::string&,
                                            const std::string&)>
    picFetch = [](const platform::Context& ctx, const std::string& base, const std::string& token,
                  const std::string& id) -> platform::Expect<std::string> {
    std::string root = base;
    while (!root.empty() && root.back() == '/') root.pop_back();
    QV_TRY(auto got, game::GetBytes(ctx.withTimeout(30s), root + "/api/images/" + id, token, maxPicBytes));
    return std::move(got.data);
};

std::int64_t playScene::picturesVersion() const { return pics.version(); }

const picState& playScene::pic(const std::string& id) {
    const picState* known = pics.find(id);
    if (known && !pics.due(id, g.frame)) return *known;
    picState& entry = pics.start(id);
    std::weak_ptr<playScene> weak = weak_from_this();
    auto start = [&group = g.tasks](std::function<void()> fn) { return group.go(std::move(fn)); };
    const bool queued = pics.fetch(start, [weak, post = post, ctx = visit, base = w.URL, token = session->bearer(), id] {
        if (ctx.done() || weak.expired()) return;
        auto bytes = picFetch(ctx, base, token, id);
        platform::Expect<Image> img = bytes ? loadPicture(std::span(
                                                  reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), ctx)
                                            : platform::Expect<Image>(platform::fail(bytes.error()));
        if (!post) return;
        post([weak, id, img = std::make_shared<platform::Expect<Image>>(std::move(img))]() mutable {
            if (auto self = weak.lock()) self->pics.finish(id, std::move(*img));
        });
    });
    // No task to be had, or the line full: shown as failed, asked again later.
    if (!queued) pics.notStarted(id, g.frame + picRetryTicks);
    return entry;
}

bool playScene::followLink(const richSpan& s) {
    if (s.kind == "app") {
        const auto tab = appTab(s.target);
        if (tab) social->openSocial(*tab);
        return tab.has_value();
    }
    if (s.kind == "coord") {
        centreOn(s.x, s.y);
        return true;
    }
    if (s.kind == "web") askOpenURL(s.target);
    return false;
}

void playScene::askOpenURL(const std::string& address) {
    if (!okWebTarget(address)) return;
    std::vector<std::string> lines{"Open this website in your browser?"};
    for (auto& piece : wrapAnywhere(address, 15, 400)) lines.push_back(std::move(piece));
    ask("Open website", std::move(lines), {{"Open", [weak = weak_from_this(), address] {
                                                        if (openURL(address)) return;
                                                        if (auto s = weak.lock()) s->sayBad(noBrowserText);
                                                    }}, {"Cancel", nullptr}});
}

}  // namespace desk
