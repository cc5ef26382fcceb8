// The play screen's one modal dialog: a title, lines, an optional checked
// input, quick buttons and main buttons; an action runs after the dialog closed.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desk/ui/field.hpp"
#include "desk/ui/modal.hpp"
#include "platform/context.hpp"

namespace desk {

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
    platform::Clock::time_point openedAt{};
    int warnFrom = 0;  // 1-based first line in the warning colour; 0 for none

    // The box's size for this content.
    double width() const { return reveal ? 560 : 440; }
    double height() const;
};

// The count under a dialog's input: its runes against the input's own limit ("7 / 20"), or alone without one.
std::string inputCount(const field& f);

}  // namespace desk
