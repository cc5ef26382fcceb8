// Castle names: the side panel's Name section, the name dialog with its order,
// and the label the map draws above a named building.
// Its code: castle_names.cpp.
#pragma once
#include <functional>
#include <string>
#include <utility>

#include "core/game/entity.hpp"
#include "desk/play/order_line.hpp"
#include "desk/ui/draw.hpp"

namespace desk {

class camera;
class playSession;
class playDialog;
class noticeBoard;
struct panel;

class castleNaming {
public:
    // Where a player's report goes: what is reported (in words) and the order's fields.
    using reportFn = std::function<void(std::string what, game::Fields fields)>;
    // mapArea gives the map's place in the window (the label's report mark is hit-tested there);
    // report takes the report of another player's castle name.
    castleNaming(orderLine line, const playSession& session, camera& cam, playDialog& dlg, noticeBoard& notices,
                 reportFn report, std::function<rect()> mapArea)
        : line_(std::move(line)), session_(session), cam_(cam), dlg_(dlg), notices_(notices), report_(std::move(report)),
          mapArea_(std::move(mapArea)) {}

    // The Name section of an own castle.
    void nameActions(panel& p, const game::Entity& e);
    // The name dialog over text, err under its input.
    void renameCastle(const game::Entity& e, std::string text, std::string err);
    // Sends the name ("" takes it away).
    void sendCastleName(const game::Entity& e, std::string text);
    // The label above e on the map drawn into dst (the map area), centred on cx, its top at top.
    void drawCastleLabel(Image& dst, const game::Entity& e, double cx, double top);

private:
    orderLine line_;
    const playSession& session_;
    camera& cam_;
    playDialog& dlg_;
    noticeBoard& notices_;
    reportFn report_;
    std::function<rect()> mapArea_;
};

}  // namespace desk
