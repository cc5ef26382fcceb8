// The home screen after sign-in, and the rules on who may enter the worlds.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/update/channel.hpp"
#include "desk/game.hpp"

namespace desk {

// May the account enter the worlds: present, e-mail verified (or allowed unverified), not owing two-factor login.
bool worldsGate(const auth::Account* a, bool allowUnverified);
// Must the account still turn two-factor login on.
bool owesTwoFactor(const auth::Account* a);
// Does this run look for updates at all.
bool updatesOn(const Game& g);

class homeScene final : public scene, public std::enable_shared_from_this<homeScene> {
public:
    bool loading = false;  // the account is being loaded
    bool busy = false;     // the verification e-mail is being asked for
    std::string status;
    bool statusBad = false;
    std::optional<update::Manifest> newer;  // the newer release this screen found
    std::chrono::steady_clock::time_point checkedAt{};
    bool checking = false;

    // Loads the account again ("Check again").
    void reload(Game& g);
    // Asks for a new verification e-mail.
    void resend(Game& g);
    // Starts one update check.
    void checkForUpdate(Game& g);
    // The "Update available" link, when a newer release was found.
    void drawUpdateLink(Game& g, Image& dst);
    void update(Game& g) override;
    void draw(Game& g, Image& dst) override;
    void setStatus(std::string msg, bool bad);

    // Play is enabled.
    bool worldsOpen(const Game& g) const;
    // The screen asks the player to verify the e-mail address.
    bool unverified(const Game& g) const;
    // The notes of this frame, wrapped, each followed by an empty line.
    std::vector<std::string> noteLines(const Game& g) const;

    // Where this frame's parts stand. A window too short for the usual spacing
    // gets a tighter one; what still does not fit (a long status, then notes)
    // is cut with "...", so the panel and Sign out stay inside the window.
    struct rects {
        rect panel;
        double title = 0, signedIn = 0;  // tops of the product name and the "Signed in as" line
        double notesY = 0;
        std::vector<std::string> notes;  // the note lines shown
        std::vector<rect> rows;          // the buttons: Play, Account settings, [Admin], [the two e-mail buttons], Sign out
        double statusY = 0;
        std::vector<std::string> status;  // the status lines shown
    };
    rects layout(const Game& g) const;

private:
    void drawPanel(Game& g, Image& dst);
};

// Where the "Update available" link stands.
rect updateLinkRect(const Game& g);

// The home screen, its account load started.
std::shared_ptr<homeScene> newHomeScene(Game& g);

}  // namespace desk
