// The sign-in and registration screen.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/auth/account.hpp"
#include "desk/ui/field.hpp"
#include "desk/game.hpp"

namespace desk {

class loginScene final : public scene, public std::enable_shared_from_this<loginScene> {
public:
    explicit loginScene(Game& g);

    field server, user, email, pass, code;
    bool showServer = false;
    bool registering = false;  // registration mode, else sign-in
    bool needCode = false;     // the server asked for the authenticator code
    bool remember = false;
    bool busy = false;
    std::string status;
    bool statusBad = false;

    // This frame's rectangles: the panel, one box per entry of fields(), the controls below.
    // A window too short for the usual spacing gets a tighter one, and a status
    // too long for what is left is cut, so the panel stays clear of the footer.
    struct rects {
        rect panel;
        std::vector<rect> boxes;
        rect remember, main, mode, resend;
        double b = 0;        // the top of the controls under the boxes
        double top = 0;      // the product name's top
        double sub = 0;      // the "Sign in" line's top
        double statusY = 0;  // the first status line's top
        std::vector<std::string> status;  // the status lines shown
    };
    static constexpr double footerRoom = 34;  // kept free above the window's bottom edge

    // The boxes shown, in screen (and Tab) order; also sets the user box's label for the mode.
    std::vector<field*> fields();
    rects layout(const Game& g);
    void update(Game& g) override;
    void draw(Game& g, Image& dst) override;
    // Checks the boxes and starts the sign-in or the registration.
    void submit(Game& g);
    // Asks the server to send the confirmation e-mail again.
    void resendConfirmation(Game& g);
    void setStatus(std::string msg, bool bad);

private:
    void focusOnly(field* f);
    // Sign-in to registration and back: the two-factor state, the status and the focus start over.
    void switchMode();
    void finishSignIn(Game& g, const platform::Expect<auth::Session>& res, const std::string& srv,
                      const std::string& login, bool keep);
};

// A fresh sign-in screen for the game's login address.
std::shared_ptr<loginScene> newLoginScene(Game& g);

}  // namespace desk
