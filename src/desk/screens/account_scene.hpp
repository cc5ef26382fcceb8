// The account screen ("Account settings"): the signed-in account and the door
// to every change of it: two-factor login, password, e-mail, the super
// admin's player account, and the devices list.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "core/game/worlds.hpp"
#include "desk/game.hpp"

namespace desk {

class accountScene final : public scene, public std::enable_shared_from_this<accountScene> {
public:
    bool loading = false;
    std::string status;
    bool statusBad = false;
    std::optional<game::Persona> persona;
    bool personaIn = false;  // the persona question has an answer

    void reload(Game& g);
    void loadPersona(Game& g, const std::string& loginURL, const std::string& token);
    void update(Game& g) override;
    void draw(Game& g, Image& dst) override;

    // The rules of the page for the game's account (all false without one).
    bool locked(const Game& g) const;
    bool canChangeCredentials(const Game& g) const;
    bool canTurnOffOrOn(const Game& g) const;
    std::string twoFactorLockNote(const Game& g) const;
    // Whether the "Create your player account" button shows.
    bool offersPersona(const Game& g) const;
    // The panel's rectangle and the top of its first button.
    rect panel(const Game& g) const;
    double firstButtonTop(const Game& g) const;
};

// The account screen with its load started.
std::shared_ptr<accountScene> newAccountScene(Game& g);
// Makes a new account screen (its load started) the current scene.
void backToAccount(Game& g);

}  // namespace desk
