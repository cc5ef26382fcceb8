// The resume screen: a remembered device signs in with its saved token.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/auth/secrets.hpp"
#include "desk/game.hpp"

namespace desk {

class resumeScene final : public scene, public std::enable_shared_from_this<resumeScene> {
public:
    resumeScene() = default;
    explicit resumeScene(auth::Saved s) : saved(std::move(s)), opened(true) {}

    auth::Saved saved;
    bool opened = false;  // saved holds the opened sign-in
    bool done = false;    // the server's answer was handled

    // Where this frame's parts stand: "Signing you in as ..." wraps (a login
    // may be a long e-mail address) and is cut after two lines, and the panel grows with it.
    struct rects {
        rect panel;
        std::vector<std::string> lines;  // the "Signing you in as" lines
        double linesY = 0, noteY = 0;    // tops of the first of them and of the dim line under them
    };
    rects layout(const Game& g) const;

    void update(Game&) override {}
    void draw(Game& g, Image& dst) override;
    // Opens the saved sign-in when it is not open yet (the key store may be
    // slow, so never on the frame loop), then asks the server to accept its
    // token for this computer. Without a usable sign-in the sign-in screen follows.
    void start(Game& g);
};

// The resume screen for a saved sign-in, its check started.
std::shared_ptr<resumeScene> newResumeScene(Game& g, auth::Saved saved);
// The resume screen for the sign-in saved in the state folder, still sealed.
std::shared_ptr<resumeScene> newResumeScene(Game& g);

}  // namespace desk
