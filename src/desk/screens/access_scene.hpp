// The access gate of a closed test: asks for the access password once and
// keeps the pass it is exchanged for.
#pragma once
#include <memory>
#include <string>

#include "desk/ui/field.hpp"
#include "desk/game.hpp"

namespace desk {

class accessScene final : public scene, public std::enable_shared_from_this<accessScene> {
public:
    accessScene(Game& g, sceneMaker next);

    sceneMaker next;       // makes the screen behind the gate
    std::string loginURL;  // the server the gate stands for
    field pass;
    bool checking = true;  // waiting for the server to say whether a pass is needed
    bool busy = false;     // an access request runs
    std::string status;
    bool statusBad = false;

    void update(Game& g) override;
    void draw(Game& g, Image& dst) override;
    // Where draw puts the Continue button in g's window (the tests click it there).
    static rect continueButton(const Game& g);
    // Exchanges the typed password for a pass.
    void submit(Game& g);

    // Starts the check whether the server needs a pass (force: forget the saved one first).
    void start(Game& g, bool force);
};

// The gate in front of next, its check started.
std::shared_ptr<accessScene> newAccessScene(Game& g, sceneMaker next, bool force);
// The gate when no tour runs and a login address is known, else next() at once.
scenePtr withAccessGate(Game& g, sceneMaker next);

}  // namespace desk
