// The play screen as the social window's port: the window's calls to the
// world's HTTP interface, player names and the screen's own layers.
#include "platform/json.hpp"

#include "desk/play/play_scene.hpp"
#include "desk/social/rest.hpp"

namespace desk {

using json = platform::json;

void playScene::rest(std::string method, std::string path, std::optional<json> body, restDone done) {
    std::weak_ptr<playScene> weak = weak_from_this();
    // Not the visit's context: leaving the world does not cancel a call on its
    // way (a message sent just before still reaches the world); the Game's end does.
    auto started = spawn([weak, post = post, ctx = g.tasks.context(), method = std::move(method), url = restURL(w.URL, path), tok = session->bearer(),
           body = std::move(body), done] {
        auto out = restCall(ctx, method, url, tok, body ? &*body : nullptr);
        if (out.probe)
            if (auto self = weak.lock()) self->session->probeLink();
        if (!post || !done) return;
        post([weak, out = std::move(out), done] {
            // Only the screen that made the call hears of it, and only while it lives.
            auto self = weak.lock();
            if (!self) return;
            done(*out.answer, out.err);
        });
    });
    // Nothing went out: the caller hears so as it would hear a failed call.
    if (!started && post && done)
        post([weak, done = std::move(done), err = started.error()] {
            json none;
            if (weak.lock()) done(none, err);
        });
}

std::string playScene::nameOf(std::int64_t id) { return session->nameOf(id); }


void playScene::socialOpened(bool fresh) {
    navPart.closeMenus();
    if (fresh) keepVisible(g, true);
}

}  // namespace desk
