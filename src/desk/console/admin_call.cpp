// The request gateway: every console request goes out on a task of its own
// and comes back on the frame loop, where a 401 ends the session.
#include "desk/console/admin_call.hpp"

#include "core/auth/account.hpp"
#include "core/auth/client.hpp"
#include "core/auth/secrets.hpp"
#include "desk/chain.hpp"
#include "desk/console/admin_scene.hpp"
#include "desk/ui/answer.hpp"
#include "desk/friendly.hpp"
#include "desk/version.hpp"
#include "platform/context.hpp"

namespace desk {

adminSender adminSend = [](const platform::Context& ctx, const std::string& loginURL, const std::string& token,
                           const std::string& method, const std::string& path, const std::optional<json>& body) {
    auth::Client c{.BaseURL = loginURL, .Version = clientVersion};
    return auth::AdminCall(c, ctx, token, method, path, body);
};

std::string adminError(const platform::Error& err) {
    if (const auto* b = err.as<badAnswer>()) return "The server's answer could not be read: " + b->why().text();
    if (const auto* api = err.as<auth::APIError>()) {
        if (!api->Message.empty()) return api->Message;
        if (!api->Code.empty()) return api->Code;
    }
    return friendly(err);
}

bool asAPI(const platform::Error& err, auth::APIError& out) {
    const auto* api = err.as<auth::APIError>();
    if (!api) return false;
    out = *api;
    return true;
}

int adminStatus(const platform::Error& err) {
    const auto* api = err.as<auth::APIError>();
    return api ? api->Status : 0;
}

void adminScene::call(std::string method, std::string path, std::optional<json> body, adminDone done,
                      adminPrep prep) {
    ++pending;
    const std::string url = g.sess.LoginURL, token = g.sess.Token;
    auto post = g.poster();
    auto send = adminSend;
    std::weak_ptr<adminScene> weak = weak_from_this();
    auto st = platform::go([=, method = std::move(method), path = std::move(path), body = std::move(body),
                            prep = std::move(prep)] {
        auto ctx = platform::Context::background().withTimeout(adminCallLimit);
        adminResult res = send(ctx, url, token, method, path, body);
        if (prep) prep(res);
        post([weak, res = std::move(res), done] {
            // A console that is gone hears nothing more.
            auto s = weak.lock();
            if (!s) return;
            --s->pending;
            Game& g = s->g;
            if (!res && adminStatus(res.error()) == 401 && g.scene.get() == s.get()) {
                // The session is over. A saved sign-in is always the current session's (every
                // other sign-in clears it), so it would only be refused again at the next start.
                auth::ClearSaved(g.cfg.StateDir);
                g.sess = session{g.sess.LoginURL, "", ""};
                g.me.reset();
                g.show(openSignIn(g, "Your session ended. Please sign in again."));
                return;
            }
            if (done) done(res);
        });
    });
    // Nothing went out: the caller hears it as a failed call, on the frame loop as ever.
    if (!st)
        post([weak, done, err = st.error()] {
            auto s = weak.lock();
            if (!s) return;
            --s->pending;
            if (done) done(adminResult(platform::fail(err)));
        });
}

void adminScene::act(latestSlot& slot, std::string method, std::string path, std::optional<json> body,
                     std::function<void(const json&)> ok) {
    setStatus("", false);
    callLatest(slot, std::move(method), std::move(path), std::move(body),
               [ok = std::move(ok)](adminScene& s, const adminResult& res) {
                   if (!res) return s.setStatus(adminError(res.error()), true);
                   if (ok) ok(*res);
               });
}

void adminScene::tell(const latestSlot::ticket& here, const std::string& item, std::string text, bool bad,
                      std::string& msg, bool& msgBad) {
    if (here.current()) {
        msg = std::move(text);
        msgBad = bad;
        return;
    }
    // The tab shows another item by now: the outcome goes where any tab shows it, named.
    setStatus(item.empty() ? std::move(text) : item + ": " + text, bad);
}

void adminScene::setStatus(std::string text, bool bad) {
    status = std::move(text);
    statusBad = bad;
}

}  // namespace desk
