// The player's feedback overlay: its form and rules, and the play screen's
// two calls to the login server (whether the world takes reports, the report).
#include <chrono>
#include <cstdio>
#include "platform/json.hpp"
#include <utf8proc.h>

#include "core/game/http.hpp"
#include "desk/play/feedback.hpp"
#include "desk/friendly.hpp"
#include "desk/game.hpp"
#include "desk/play/notify.hpp"
#include "desk/play/part_feedback.hpp"
#include "desk/version.hpp"
#include "platform/encode.hpp"
#include "platform/gfx/input.hpp"
#include "platform/utf8.hpp"

#include "core/auth/device.hpp"

namespace desk {

namespace gfx = platform::gfx;
namespace utf8 = platform::utf8;
using namespace std::chrono_literals;

namespace {

// Strips only these six ASCII blanks. ready() and feedbackBody both use it, so a text that counts
// as written cannot go out empty.
std::string trimmed(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return std::string(s);
}

// Callers append a path that begins with a slash: "host//" becomes "host", which gives
// "host/api/feedback". An empty address stays empty.
std::string loginBase(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

}  // namespace

// Prefers the server's own message, with its first letter raised: "world is closed" becomes "World
// is closed". The letter is read as a whole code point and i then stands behind it, so a first
// letter of several bytes is not split. An empty message falls through to the general sentences,
// which leaves next something to read.
std::string feedbackError(const platform::Error& e) {
    if (const auto* ge = e.as<game::Error>(); ge && !ge->Message.empty()) {
        const std::string& m = ge->Message;
        std::size_t i = 0;
        const char32_t first = utf8::next(m, i);
        std::string out;
        utf8::append(out, char32_t(utf8proc_toupper(utf8proc_int32_t(first))));
        return out + m.substr(i);
    }
    if (e.is(platform::ErrNoThread)) return "The report could not be sent: " + std::string(notStartedMsg);
    return "The report could not be sent: " + e.text();
}

platform::json feedbackBody(const std::string& world, const std::string& kind, const std::string& text,
                            const std::string& device) {
    return {{"world", world}, {"kind", kind}, {"text", trimmed(text)}, {"device", device}};
}

// Used both for the report and for the line in the form, so the player reads the same device text
// that is sent. snprintf cuts it at 199 bytes.
std::string feedbackWiring::deviceText() const {
    char buf[200];
    std::snprintf(buf, sizeof buf, "Quorvane %s, %s %s, window %dx%d", ThisVersionName().c_str(), auth::SystemWord(),
                  auth::ArchWord(), int(g_.w), int(g_.h));
    return buf;
}

// Leaves 10 pixels to the right and 8 below: a map area of 800 x 600 at the origin puts the button
// at 682, 562.
rect feedbackOverlay::buttonRect(const rect& mr) { return {mr.x + mr.w - 118, mr.y + mr.h - 38, 108, 30}; }

void feedbackOverlay::open() {
    open_ = true;
    status_.clear();
    bad_ = false;
    text_.focused = true;
    text_.max = limit;
}

bool feedbackOverlay::ready() const { return !kind_.empty() && !trimmed(text_.text).empty(); }

void feedbackOverlay::sending() {
    busy_ = true;
    status_ = "Sending...";
    bad_ = false;
}

// A failure keeps the kind and the text, so the player can press Send again; success clears both,
// and the next report starts empty.
void feedbackOverlay::answered(const std::optional<platform::Error>& err) {
    busy_ = false;
    if (err) {
        status_ = feedbackError(*err);
        bad_ = true;
        return;
    }
    open_ = false;
    kind_.clear();
    text_.text.clear();
    status_.clear();
}

// Asks in a background task whether the button may show. The task gets copies and a weak handle
// instead of this, so it reads no play screen state, and an answer that comes after the wiring has
// gone is dropped.
void feedbackWiring::loadFeedbackConfig() {
    const std::string url = loginBase(g_.sess.LoginURL) + "/api/feedback/config?world=" +
                            platform::percentEncode(worldID_, platform::UrlPart::QueryValue);
    auto st = g_.tasks.go([weak = line_.weak(*this), post = g_.poster(), ctx = visit_, url] {
        // Shared, because the posted function reads it after the task's own locals are gone. It
        // starts as JSON null, which the tests below turn into "no button".
        auto answer = std::make_shared<platform::json>();
        auto read = [answer](std::string_view text) -> platform::Status {
            QV_TRY(auto doc, platform::parseJSON(text));
            *answer = std::move(doc);
            return {};
        };
        const bool ok = bool(game::Do(ctx.withTimeout(15s), "GET", url, "", nullptr, read));
        if (!post) return;
        post([weak, ok, answer] {
            auto f = weak.lock();
            if (!f) return;
            // Anything but a plain true leaves the button away.
            auto& a = *answer;
            // Each test guards the next: contains comes before the lookup, and is_boolean before
            // get, which throws on another type. So {"enabled": 1} gives false. A failed request
            // calls enable as well, since that is what makes heard() true.
            f->feedback_.enable(ok && a.is_object() && a.contains("enabled") && a["enabled"].is_boolean() &&
                                a["enabled"].get<bool>());
        });
    });
    // The button stays away, as for a failed load; the player hears why.
    if (!st) notices_.sayBad("The feedback button could not be set up: " + std::string(notStartedMsg));
}

void feedbackWiring::sendFeedback() {
    if (feedback_.busy()) return;
    // Set before the task starts, so a second call returns at the busy test above until an answer
    // has come.
    feedback_.sending();
    platform::json body = feedbackBody(worldID_, feedback_.kind(), feedback_.text().text, deviceText());
    const std::string url = loginBase(g_.sess.LoginURL) + "/api/feedback";
    auto st = g_.tasks.go([weak = line_.weak(*this), post = g_.poster(), ctx = visit_, url, tok = g_.sess.Token,
                 body = std::move(body)] {
        auto st = game::Do(ctx.withTimeout(20s), "POST", url, tok, &body);
        if (!post) return;
        std::optional<platform::Error> err;
        if (!st) err = st.error();
        post([weak, err] {
            auto f = weak.lock();
            if (!f) return;
            f->feedback_.answered(err);
            if (!err) f->notices_.say("Thank you! Your report was sent.");
        });
    });
    // With no task there will be no posted answer. Without this call busy_ would stay set, and
    // Escape, Cancel and Send would all remain blocked.
    if (!st) feedback_.answered(st.error());
}

bool feedbackOverlay::update() {
    if (!open_) return false;
    auto& in = gfx::input();
    // Ignored while a report is on its way, so the form stays open to show a failure.
    if (in.justPressed(gfx::Key::Escape) && !busy_) {
        open_ = false;
        return true;
    }
    text_.update();
    return true;
}

void feedbackOverlay::drawButton(Image& dst, const rect& mr) {
    if (!on_ || open_) return;
    const rect b = buttonRect(mr);
    strokeRect(dst, b.x - 2, b.y - 2, b.w + 4, b.h + 4, 2, Color{255, 255, 255, 255});
    if (buttonColored(dst, b, "Feedback", true, Color{217, 95, 14, 255}, Color{255, 130, 38, 255})) open();
}

namespace {

// The text width is the form's width less a margin of 24 on either side: 660 - 48 = 612.
constexpr double formW = 660, formH = 520, formText = 612;
constexpr const char* formFirst =
    "Thank you for helping to test Quorvane. First choose what you are sending: a BUG if something is broken or "
    "does not work as it should, or FEEDBACK for an idea, an opinion or something you would like changed.";
constexpr const char* formThen =
    "Then describe it in your own words: what you were doing, what you expected, and what happened instead. The "
    "more exactly, the easier it is to find and fix.";

// The top of the kind buttons: under the two paragraphs.
double kindTop(double py) {
    // Repeats the steps drawForm adds to y, so change both together. With three lines in each
    // paragraph both reach py + 62 + 57 + 4 + 57 + 10 = py + 190.
    return py + 62 + 19.0 * double(wrap(formFirst, 14, formText).size()) + 4 +
           19.0 * double(wrap(formThen, 14, formText).size()) + 10;
}

}  // namespace

rect feedbackOverlay::kindRect(double gw, double gh, int kind) {
    // The same origin as in drawForm, floored to whole pixels: a window 1001 wide gives 170, not
    // 170.5.
    const double px = std::floor((gw - formW) / 2), py = std::floor((gh - formH) / 2);
    return {px + 24 + (kind == 0 ? 0 : 160), kindTop(py), 150, 36};
}

void feedbackOverlay::drawForm(Image& dst, double gw, double gh, bool caret, const std::string& sentWith,
                               const std::function<void()>& onSend) {
    fillRect(dst, 0, 0, gw, gh, Color{0, 0, 0, 184});
    const double px = std::floor((gw - formW) / 2), py = std::floor((gh - formH) / 2), x = px + 24, cw = formText;
    fillRect(dst, px, py, formW, formH, colPanel);
    strokeRect(dst, px, py, formW, formH, 2, colGold);
    drawText(dst, "Alpha test feedback", x, py + 18, 26, colGold);
    double y = py + 62;
    for (const auto& l : wrap(formFirst, 14, cw)) {
        drawText(dst, l, x, y, 14, colText);
        y += 19;
    }
    y += 4;
    for (const auto& l : wrap(formThen, 14, cw)) {
        drawText(dst, l, x, y, 14, colDim);
        y += 19;
    }
    y += 10;
    const struct {
        const char* label;
        const char* kind;
    } kinds[] = {{"Bug", "bug"}, {"Feedback", "feedback"}};
    for (int i = 0; i < 2; ++i) {
        const auto& k = kinds[i];
        const rect b = kindRect(gw, gh, i);
        // The click is taken before the outline is drawn, so a new choice is framed in the same
        // draw.
        if (button(dst, b, k.label, !busy_)) kind_ = k.kind;
        if (kind_ == k.kind) strokeRect(dst, b.x, b.y, b.w, b.h, 3, colGold);
    }
    // Past the kind buttons, 36 high, and a gap of 14. The rows below move with the wrapped text
    // while Send stays at py + 464, so the paragraphs have room for about eight lines together
    // before the device line reaches it.
    y += 50;
    const rect area{x, y, cw, 150};
    if (clicked(area)) text_.focused = true;
    text_.draw(dst, area, caret);
    char count[32];
    std::snprintf(count, sizeof count, "%d / %d", int(utf8::count(text_.text)), limit);
    // Placed by the width of a fixed sample, so the count's left edge stays still as its digits
    // grow.
    drawText(dst, count, x + cw - textWidth("0000 / 0000", 12), y + 154, 12, colDim);
    drawText(dst, fit(sentWith, 12, cw), x, y + 172, 12, colDim);
    const bool canSend = ready();
    // onSend may set busy_ and the status at once, so Cancel and the status line below already
    // follow the new state in this draw.
    if (button(dst, {x, py + 464, 150, 38}, "Send", canSend && !busy_)) onSend();
    if (button(dst, {px + 190, py + 464, 120, 38}, "Cancel", !busy_)) open_ = false;
    if (!status_.empty())
        drawText(dst, fit(status_, 14, 320), px + 330, py + 474, 14, bad_ ? colBad : colGood);
    else if (!canSend)
        drawText(dst, "Choose Bug or Feedback, then write something.", px + 330, py + 474, 13, colDim);
}

void feedbackWiring::drawFeedback(Image& dst, const rect& mr) {
    if (!feedback_.on()) return;
    if (!feedback_.isOpen()) return feedback_.drawButton(dst, mr);
    const std::string sentWith =
        "Sent with it automatically: your name (" + g_.sess.Username + ") and your device (" + deviceText() + ").";
    feedback_.drawForm(dst, g_.w, g_.h, caretBlink(g_), sentWith, [this] { sendFeedback(); });
}

}  // namespace desk
