// The play screen's one modal dialog: a title, lines, an optional checked
// input, quick buttons and main buttons; an action runs after the dialog closed.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desk/ui/field.hpp"
#include "desk/ui/modal.hpp"
#include "platform/context.hpp"

namespace desk {

class Game;

struct dialog {
    std::string title;
    std::vector<std::string> lines;
    std::vector<dialogButton> buttons;
    std::optional<field> input;
    std::function<std::string(const std::string&)> validate;  // "" when the value is fine
    std::string err;
    bool hideCount = false;
    std::vector<dialogButton> quick;
    bool quickStay = false;
    bool reveal = false;
    std::uint64_t openedAt = 0;  // the Game's frame a revealed dialog opened at
    int warnFrom = 0;  // 1-based first line in the warning colour; 0 for none

    // The box's size for this content.
    double width() const { return reveal ? 560 : 440; }
    double height() const;
};

// The play screen's dialog slot: at most one dialog open, the one asked last.
class playDialog : private modalSlot<dialog> {
public:
    void ask(std::string title, std::vector<std::string> lines, std::vector<dialogButton> buttons);
    // A dialog with a focused input; check gives "" when the value may go, and
    // problem is shown under the input until the player changes it.
    void askText(std::string title, std::vector<std::string> lines, field input,
                 std::function<std::string(const std::string&)> check, std::string problem,
                 std::vector<dialogButton> buttons);
    using modalSlot::isOpen;
    // The open dialog, or null; its content may be changed until it closes.
    using modalSlot::shown;
    using modalSlot::close;
    // Enter in the input: the next draw presses the first button.
    void pressEnter() { enter_ = true; }
    // The dialog's keys; true while one is open (it takes the tick).
    bool update();
    // Its box over a dimmed window; a pressed button closes it, then runs its action.
    void draw(const Game& g, Image& dst);

private:
    bool enter_ = false;
};

// Asks for an order's confirmation: the lines wrapped to the box, each
// warning one indented block behind its mark, in the warning colour.
void askOrder(playDialog& dlg, std::string title, const std::vector<std::string>& lines,
              const std::vector<std::string>& warnings, std::vector<dialogButton> buttons);

// The count under a dialog's input: its runes against the input's own limit ("7 / 20"), or alone without one.
std::string inputCount(const field& f);

}  // namespace desk
