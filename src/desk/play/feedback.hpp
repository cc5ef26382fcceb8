// The player's feedback overlay: while a world takes reports, a bright button
// in the map's corner opens a modal form whose report goes to the login server.
// Touched on the frame loop only.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "desk/ui/draw.hpp"
#include "desk/ui/textarea.hpp"
#include "platform/error.hpp"

namespace desk {

class feedbackOverlay {
public:
    static constexpr int limit = 3500;  // characters of a report

    // The world takes reports: the button shows.
    bool on() const { return on_; }
    // The login server's word on the button has come, or asking for it failed: on() holds for the visit.
    bool heard() const { return heard_; }
    void enable(bool on) {
        on_ = on;
        heard_ = true;
    }
    bool isOpen() const { return open_; }
    // Opens the form with the report kept from before, no status and the text focused.
    void open();
    void close() { open_ = false; }
    // "bug", "feedback" or "" before the player chose.
    const std::string& kind() const { return kind_; }
    void choose(std::string kind) { kind_ = std::move(kind); }
    textArea& text() { return text_; }
    const textArea& text() const { return text_; }
    // A kind is chosen and the text is more than blanks.
    bool ready() const;
    // The line beside the buttons, and whether it tells of a failure.
    const std::string& status() const { return status_; }
    bool bad() const { return bad_; }
    // A report is on its way: the form waits for its answer.
    bool busy() const { return busy_; }
    void sending();
    // The answer: none, the report arrived (the form closes and forgets it), or why not (the report stays).
    void answered(const std::optional<platform::Error>& err);

    // The button over the map area mr.
    static rect buttonRect(const rect& mr);
    // The open form's kind buttons in a window w x h: 0 "Bug", 1 "Feedback".
    static rect kindRect(double w, double h, int kind);
    // Escape closes the open form unless a report is on its way; true while open (it takes the tick).
    bool update();
    // The button, while closed; clicked, it opens the form.
    void drawButton(Image& dst, const rect& mr);
    // The open form over a window w x h, dimming what lies under it; sentWith names
    // what goes with a report, and onSend runs when Send is clicked.
    void drawForm(Image& dst, double w, double h, bool caret, const std::string& sentWith,
                  const std::function<void()>& onSend);

private:
    bool on_ = false;
    bool heard_ = false;
    bool open_ = false;
    std::string kind_;
    textArea text_;
    std::string status_;
    bool bad_ = false;
    bool busy_ = false;
};

// The line shown when a report could not be sent.
std::string feedbackError(const platform::Error& e);
// The body of a report: the world, its kind, the trimmed text and the device.
nlohmann::json feedbackBody(const std::string& world, const std::string& kind, const std::string& text,
                            const std::string& device);

}  // namespace desk
