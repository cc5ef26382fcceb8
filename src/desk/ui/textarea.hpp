// The multi-line text input: soft-wrapped at its width, moved by visual lines,
// scrolled so that the caret's line stays in view. layoutText is shared with
// the rich text.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "desk/ui/editor.hpp"
#include "desk/ui/kit_view.hpp"

namespace desk {

// One visual line: runes [start, end) of the text; never holds a newline.
struct vline {
    int start = 0, end = 0;
    bool operator==(const vline&) const = default;
};

// The visual lines of runes drawn at size and wrapped at w: after the last
// space that fits, else where a word stops fitting; at least one rune a line.
std::vector<vline> layoutText(std::u32string_view runes, double size, double w);
// The visual line that holds the caret (a caret on a soft boundary is on the later line).
int lineOf(const std::vector<vline>& lines, int caret);
// Where End puts the caret on line k: before the space a soft wrap ended on.
int softEnd(std::u32string_view runes, const std::vector<vline>& lines, int k);

struct textArea {
    std::string text;
    int max = 0;  // runes; below 1 no limit
    bool focused = false;
    editor ed;
    double lineW = 0;  // wrapping width, set by draw
    struct layoutCache {
        std::string text;
        double w = -1;
        std::u32string runes;
        std::vector<vline> lines;
    } lay;

    static constexpr double size = 14, lineH = 18;

    // One tick of keys while focused.
    void update();
    void draw(clipView dst, const rect& r, bool blink);
    void draw(Image& dst, const rect& r, bool blink) { draw(clipView(dst), r, blink); }
    // The visual lines of the text at width w (remade only when text or width changed).
    const std::vector<vline>& layout(double w);
    // The line moves lent to the editor, at width w.
    lineNav nav(double w);
};

}  // namespace desk
