// The feedback overlay and its wiring: the login server's switch for the
// button and the report itself.
// Its code: feedback.cpp.
#pragma once
#include <string>
#include <utility>

#include "desk/play/feedback.hpp"
#include "desk/play/order_line.hpp"
#include "platform/context.hpp"

namespace desk {

class Game;
class noticeBoard;

class feedbackWiring {
public:
    // g gives the login server, the sign-in and the window; the calls run as tasks under visit.
    feedbackWiring(orderLine line, Game& g, std::string worldID, platform::Context visit, noticeBoard& notices)
        : line_(std::move(line)), g_(g), worldID_(std::move(worldID)), visit_(std::move(visit)), notices_(notices) {}

    // Asks the login server whether this world takes reports.
    void loadFeedbackConfig();
    // The button over the map area mr, or the open form.
    void drawFeedback(Image& dst, const rect& mr);
    void sendFeedback();
    // The device line sent with a report.
    std::string deviceText() const;
    // The form's keys; true while it is open.
    bool update() { return feedback_.update(); }
    const feedbackOverlay& overlay() const { return feedback_; }

private:
    orderLine line_;
    Game& g_;
    const std::string worldID_;
    platform::Context visit_;
    noticeBoard& notices_;
    feedbackOverlay feedback_;
};

}  // namespace desk
