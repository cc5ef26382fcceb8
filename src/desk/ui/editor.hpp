// The one editing engine behind every text input: caret, selection, keys,
// clipboard and mouse. The text belongs to the caller and is passed in on
// every call; positions are rune indices, never byte offsets.
#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "desk/ui/draw.hpp"
#include "platform/gfx/input.hpp"

namespace desk {

using Key = platform::gfx::Key;


// Visual-line moves that a multi-line area lends the editor.
struct lineNav {
    std::function<int(int caret)> lineStart;
    std::function<int(int caret)> lineEnd;
    // The caret one visual line up (dir -1) or down (+1); may set wantX.
    std::function<int(int caret, int dir, double& wantX)> vertical;
};

// Options of one keys call: limit in runes (below 1: none), multi-line, masked, line moves.
struct editOpts {
    int max = 0;
    bool multi = false;
    bool masked = false;
    const lineNav* nav = nullptr;
};

// A key test: does the key act in this frame.
using keyTest = bool (*)(Key);

struct editor {
    int caret = 0;
    int anchor = 0;
    std::string seen;
    bool seenOK = false;
    double scrollX = 0;
    int scrollLine = 0;  // a text area's first visible visual line
    double wantX = -1;
    bool dragging = false;
    std::chrono::system_clock::time_point lastClick{};
    int clickN = 0;
    int clickX = 0, clickY = 0;

    // One frame of keyboard input for the focused input.
    void keys(std::string& text, const editOpts& o);
    // Navigation, deletion and the clipboard keys.
    void edit(std::string& text, const editOpts& o, bool ctrl, bool shift, keyTest repeating, keyTest single);
    // Replaces the selection with runes, within max (below 1: no limit).
    void insert(std::string& text, std::u32string_view runes, int max);
    // Clicks, click series and drag selection, while the focused input is drawn.
    void mouse(const std::u32string& shown, const std::function<int(int, int)>& indexAt, const rect& r);

    // Notices a text changed from outside (caret to its end) or clamps to it.
    void sync(const std::string& text);
    void remember(const std::string& text);
    bool hasSel() const { return caret != anchor; }
    std::pair<int, int> sel() const { return caret < anchor ? std::pair{caret, anchor} : std::pair{anchor, caret}; }
    void moveTo(int i, bool shift);
    void deleteRange(std::string& text, int from, int to);
};

bool isWordRune(char32_t r);
// Unicode white space.
bool isSpaceRune(char32_t r);
// s without white space at either end.
std::string trimSpace(std::string_view s);
int wordLeft(std::u32string_view runes, int i);
int wordRight(std::u32string_view runes, int i);
// The run of word runes, blanks or other runes around i: [lo, hi).
std::pair<int, int> wordAt(std::u32string_view runes, int i);
// Clipboard text made fit for an input: line breaks, tabs, controls and format characters.
std::u32string cleanPaste(std::string_view text, bool multi);
// Acts when pressed, then from the 27th held frame on every third.
bool keyRepeat(Key k);
bool keyOnce(Key k);
bool ctrlDown();
bool shiftDown();
// The rune boundary nearest to x pixels into the runes drawn at size.
int indexAtX(std::u32string_view runes, double size, double x);

}  // namespace desk
