// The one-line text input: label, box, text, caret and selection, edited by
// its editor while it has the focus.
#pragma once
#include <string>

#include "desk/ui/draw.hpp"
#include "desk/ui/editor.hpp"
#include "desk/ui/kit_view.hpp"

namespace desk {

struct field {
    std::string label;
    std::string value;
    bool masked = false;   // a password: shown as one "*" per rune, never copied
    bool focused = false;  // set by the focus owner before update and draw
    int max = 0;           // limit in runes, 0 for none
    editor ed;

    // One tick of keys while focused.
    void update();
    // Draws label, box, text, selection and caret (blink: the caret's visible phase), and takes clicks.
    void draw(clipView dst, const rect& r, bool blink);
    void draw(Image& dst, const rect& r, bool blink) { draw(clipView(dst), r, blink); }
};

}  // namespace desk
