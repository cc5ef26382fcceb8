// What the social window needs of the screen it sits on: orders, the world's
// HTTP interface, the player, names, the map and the screen's own messages.
// The window knows the play screen only through this.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/game/entity.hpp"
#include "core/game/result.hpp"
#include "desk/social/rest.hpp"
#include "desk/ui/draw.hpp"
#include "desk/ui/modal.hpp"

namespace desk {

class socialPort {
public:
    virtual ~socialPort() = default;

    // Sends an order; done runs on the frame loop while the screen lives.
    virtual void command(std::string op, game::Fields fields, std::function<void(const game::Result&)> done) = 0;
    // Calls the world's HTTP interface; done runs on the frame loop while the screen lives.
    virtual void rest(std::string method, std::string path, std::optional<nlohmann::json> body, restDone done) = 0;
    // The player's record (null before the first) and a fresh one asked for.
    virtual game::PlayerPtr player() const = 0;
    virtual void refreshMe() = 0;
    // A player's name by id ("player 7" until it is known).
    virtual std::string nameOf(std::int64_t id) = 0;
    // Centres the map on a cell.
    virtual void centreOn(int x, int y) = 0;
    // The screen's toast line.
    virtual void say(std::string text) = 0;
    virtual void sayBad(std::string text) = 0;
    // A notice for the player (toast, chime, flash) unless notifications are off, and that switch.
    virtual void notifyPlayer(std::string text) = 0;
    // Between these, one chime and one flash stand for every notice of a chat batch.
    virtual void beginNoticeBatch() = 0;
    virtual void endNoticeBatch() = 0;
    virtual bool notificationsOff() const = 0;
    virtual void setNotifyOff(bool off) = 0;
    // The screen's confirmation dialog.
    virtual void ask(std::string title, std::vector<std::string> lines, std::vector<dialogButton> buttons) = 0;
    // The map's area in the window, which the social window keeps to.
    virtual rect mapArea() const = 0;
    // The window was opened (fresh: it was closed before): the screen closes
    // its menus and keeps its other windows in sight.
    virtual void socialOpened(bool fresh) = 0;
};

}  // namespace desk
