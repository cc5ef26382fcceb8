// Drawing primitives every screen is made of: text, shapes, the click of the
// frame and the plain buttons that are drawn and hit-tested in one call.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desk/ui/palette.hpp"
#include "platform/gfx/image.hpp"

namespace desk {

using Image = platform::gfx::Image;

// A screen rectangle; the left and top edges are inside, the right and bottom are not.
struct rect {
    double x = 0, y = 0, w = 0, h = 0;
    bool has(int px, int py) const { return x <= px && px < x + w && y <= py && py < y + h; }
};

// The click offered to the widgets of the current frame.
struct click {
    int x = 0, y = 0;
    bool ok = false;
};
// The frame's click, wheel and pointer live in the UI context (ui/context.hpp).

// Once a tick: takes the click when the left button went down, and adds the
// tick's wheel movement to pendingWheel.
void captureClick();
// After a drawn frame: the click and the wheel are spent, and the buttons
// drawn become the last frame's.
void endFrame();
// Files something a click may land on, drawn at r of the window this frame, under its label.
void drawnButton(std::string_view label, const rect& r);

// Where the frame's click landed, as the widgets being drawn see it: nothing
// while the click is withheld from them. The one way widgets read the click.
std::optional<std::pair<int, int>> clickAt();
// Whether the frame's click, as clickAt sees it, landed in r.
bool clicked(const rect& r);
// Where the frame's click landed whoever it is offered to: for the routers
// that decide who gets it.
std::optional<std::pair<int, int>> frameClick();
// The wheel's notches of the frame when the pointer is in r and the wheel is
// offered to the widgets being drawn; 0 otherwise. The one way widgets read
// the wheel while they are drawn.
double wheelIn(const rect& r);

// What of the frame's input a layer may offer to the widgets it draws.
enum class offered { click, wheel };
// Offers one kind of the frame's input to the widgets drawn while it lives, or
// withholds it. Offers nest and only ever narrow: an inner offer cannot give
// back what an outer one withholds.
template <offered What>
class inputOffer {
public:
    explicit inputOffer(bool offer) : was_(on_) { on_ = was_ && offer; }
    inputOffer(const inputOffer&) = delete;
    inputOffer& operator=(const inputOffer&) = delete;
    ~inputOffer() { on_ = was_; }
    // Whether the widgets being drawn now are offered it.
    static bool on() { return on_; }

private:
    static inline bool on_ = true;
    bool was_;
};
using clickOffer = inputOffer<offered::click>;
using wheelOffer = inputOffer<offered::wheel>;

void drawText(Image& dst, std::string_view s, double x, double y, double size, Color c);
double textWidth(std::string_view s, double size);
// What textWidth measures with (replaceable: tests count the text measured).
extern std::function<double(std::string_view, double)> textMeasure;
// Where a line may break: at white space, any Unicode space rune (a control
// byte such as 0x01 is part of its word). Wrapping and the tables' words
// follow this one rule.
bool breakRune(char32_t r);
// Whether t holds a rune where a line may break.
bool hasBreak(std::string_view t);
std::vector<std::string> wrap(std::string_view s, double size, double maxW);
// s wrapped at maxW and drawn line under line, pitch apart, at most `most`
// lines; the lines already wrapped, drawn the same way.
void drawWrapped(Image& dst, std::string_view s, double x, double y, double maxW, double size, double pitch, Color c,
                 std::size_t most = SIZE_MAX);
void drawWrapped(Image& dst, std::span<const std::string> lines, double x, double y, double size, double pitch,
                 Color c);
// s cut to width w with "..." after it; at most maxLabelRunes of s count.
inline constexpr std::size_t maxLabelRunes = 2048;
std::string fit(std::string_view s, double size, double w);
// s itself when it has at most n runes, else its first n - 1 followed by "...".
std::string truncate(std::string_view s, std::size_t n);

void fillRect(Image& dst, double x, double y, double w, double h, Color c);
void strokeRect(Image& dst, double x, double y, double w, double h, double t, Color c);
// A drawable image from a decoded picture.
Image spriteImage(Image decoded);

// A button in window coordinates; it is filed among the frame's drawn buttons (ui/drawn_buttons.hpp).
bool buttonColored(Image& dst, const rect& r, std::string_view label, bool enabled, Color normal, Color hover);
bool button(Image& dst, const rect& r, std::string_view label, bool enabled);
bool greenButton(Image& dst, const rect& r, std::string_view label, bool enabled);
// s centred across [x, x + w) with its top at y.
void centredText(Image& dst, std::string_view s, double x, double w, double y, double size, Color c);

}  // namespace desk
