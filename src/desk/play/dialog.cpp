/*
 * Lays out and runs the play screen's modal box. ask or askText fills the slot, and the dialog
 * stays there until Escape or a button closes it. update takes the keys but only notes Enter in
 * enter_; draw turns that note into a press of the first button, because buttons are painted and
 * tested for clicks in the same call. The validate function both words the complaint under the
 * input and holds back the first button.
 */
#include "desk/play/dialog.hpp"

#include <cstdio>

#include "desk/play/move_orders.hpp"
#include "desk/game.hpp"
#include "platform/utf8.hpp"
#include "platform/gfx/input.hpp"

namespace desk {

namespace gfx = platform::gfx;

// Has to agree with the offsets in draw: three lines and an input give 70 + 60 + 56 + 84 = 270, so
// the input covers 144 to 180 and the main buttons start at 222. Lines not yet revealed count too,
// which keeps the box from growing.
double dialog::height() const {
    return 70 + 20.0 * lines.size() + 56 + (input ? 84 : 0) + (quick.empty() ? 0 : 46);
}

void playDialog::ask(std::string title, std::vector<std::string> lines, std::vector<dialogButton> buttons) {
    dialog d;
    d.title = std::move(title);
    d.lines = std::move(lines);
    d.buttons = std::move(buttons);
    open(std::move(d));
}

std::string inputCount(const field& f) {
    std::string n = std::to_string(platform::utf8::count(f.value));
    return f.max > 0 ? n + " / " + std::to_string(f.max) : n;
}

void playDialog::askText(std::string title, std::vector<std::string> lines, field input,
                         std::function<std::string(const std::string&)> check, std::string problem,
                         std::vector<dialogButton> buttons) {
    ask(std::move(title), std::move(lines), std::move(buttons));
    input.focused = true;
    dialog& d = *shown();
    d.input = std::move(input);
    d.validate = std::move(check);
    d.err = std::move(problem);
}

bool playDialog::update() {
    dialog* d = shown();
    if (!d) return false;
    auto& in = gfx::input();
    if (in.justPressed(gfx::Key::Escape)) {
        close();
        return true;
    }
    if (d->input && d->input->focused) {
        d->input->update();
        if (in.justPressed(gfx::Key::Enter) || in.justPressed(gfx::Key::NumpadEnter)) enter_ = true;
    }
    return true;
}

void playDialog::draw(const Game& game, Image& dst) {
    if (!isOpen()) return;
    dialog& d = *shown();
    double w = d.width(), h = d.height();
    const rect box = drawModalBox(dst, game.w, game.h, w, h, Color{0, 0, 0, 153}, 2);
    const double x = box.x, y = box.y;
    drawText(dst, d.title, x + 20, y + 16, 20, colGold);
    std::size_t shown = d.lines.size();
    if (d.reveal) {
        const auto ticks = std::int64_t(game.frame > d.openedAt ? game.frame - d.openedAt : 0);
        // The first line shows at once, then one more per combatLineTicks. Were that 30, tick 70
        // would show three lines and ask for a redraw in 20 ticks.
        const std::int64_t steps = ticks / combatLineTicks;
        shown = std::min<std::size_t>(shown, 1 + std::size_t(steps));
        if (shown < d.lines.size()) platform::gfx::redrawInTicks(combatLineTicks * (steps + 1) - ticks);
    }
    for (std::size_t i = 0; i < shown; ++i) {
        bool warn = d.warnFrom > 0 && int(i) + 1 >= d.warnFrom;
        drawText(dst, d.lines[i], x + 20, y + 54 + 20.0 * i, 15, warn ? colOrange : colText);
    }
    if (d.input) {
        double by = y + 54 + 20.0 * d.lines.size() + 30;
        d.input->draw(dst, {x + 20, by, w - 40, 36}, caretBlink(game));
        if (!d.hideCount) {
            const std::string count = inputCount(*d.input);
            drawText(dst, count, x + w - 20 - textWidth(count, 12), by + 42, 12, colDim);
        }
        std::string problem = d.validate ? d.validate(d.input->value) : "";
        if (problem.empty()) problem = d.err;
        if (!problem.empty()) drawText(dst, problem, x + 20, by + 42, 12, colBad);
    }
    if (!d.quick.empty()) {
        double n = double(d.quick.size()), bw = (w - 40 - 8 * (n - 1)) / n;
        for (std::size_t i = 0; i < d.quick.size(); ++i) {
            if (button(dst, {x + 20 + i * (bw + 8), y + h - 94, bw, 32}, d.quick[i].label, true)) {
                // Copied out, because the action may replace the dialog that holds it; for the
                // same reason d is not touched after the call.
                auto fn = d.quick[i].fn;
                if (!d.quickStay) return closeThen(std::move(fn));
                if (fn) fn();
                return;
            }
        }
    }
    bool enter = enter_;
    // Cleared before the check below, so an Enter whose value is refused is not tried again on the
    // next draw.
    enter_ = false;
    double mcount = double(d.buttons.size()), bw = (w - 40 - 10 * (mcount - 1)) / mcount;
    for (std::size_t j = 0; j < d.buttons.size(); ++j) {
        bool pressed = button(dst, {x + 20 + j * (bw + 10), y + h - 48, bw, 34}, d.buttons[j].label, true);
        if (j == 0 && enter && d.input) pressed = true;
        if (!pressed) continue;
        if (j == 0 && d.input && d.validate) {
            std::string problem = d.validate(d.input->value);
            if (!problem.empty()) {
                d.err = problem;
                return;
            }
        }
        return closeThen(d.buttons[j].fn);
    }
}

}  // namespace desk
