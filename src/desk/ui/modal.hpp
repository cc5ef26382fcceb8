// The kit's one modal dialog: a question, optionally one line of text, and
// Cancel and a confirming button. It lies over the whole window and takes all
// of the kit's input while it is open.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "desk/ui/draw.hpp"

namespace desk {

// A button of a dialog with its action, run after the dialog closed.
struct dialogButton {
    std::string label;
    std::function<void()> fn;  // none: the button only closes the dialog
};

struct modalState {
    std::string text;  // the question
    std::string ok;    // the confirming button's label
    std::string kind;  // "good", "danger" or "" (plain)
    bool input = false;
    std::string hint;  // the text box's label
    std::function<void(bool ok, const std::string& text)> done;
    bool armed = false;  // drawn once: its buttons count from now on

    // One tick of input, in place of the kit's own.
    void update();
    // Closes the dialog, then answers done (which may open the next one).
    void finish(bool ok);
};

// The text box's field id and its limit in runes.
inline constexpr std::string_view modalInputID = "modal.input";
inline constexpr int modalInputMax = 200;

// Opens a dialog (replacing an open one without answering it).
void ask(std::string_view text, std::string_view okLabel, std::string_view kind, bool withInput, std::string_view hint,
         std::function<void(bool, const std::string&)> done);
// A dialog without a text box; yes runs when it is confirmed.
void confirm(std::string_view text, std::string_view okLabel, std::string_view kind, std::function<void()> yes);
// Draws the open dialog over a window of w by h and tests its buttons; last in a frame.
void drawModal(Image& dst, int w, int h);
// A dialog button: face by kind, hover, label; true when this frame's click is on it.
bool modalButton(Image& dst, const rect& r, std::string_view label, std::string_view kind);

}  // namespace desk
