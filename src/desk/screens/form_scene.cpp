/*
 * Shows one account form and carries out its work in the background. A caller fills the public
 * members and makes the form current; in each frame update takes focus, Tab, Enter and Escape,
 * while draw paints the panel and handles clicks on its buttons. Both take their rectangles from
 * layout, so the box that is clicked is the box that is drawn. A submit handler can pass its work
 * to run, whose busy flag holds back submit and cancel until the outcome comes back on the frame
 * loop.
 */
#include "desk/screens/form_scene.hpp"

#include <algorithm>
#include <chrono>

#include "desk/friendly.hpp"
#include "desk/ui/editor.hpp"
#include "platform/context.hpp"
#include "platform/gfx/input.hpp"
#include "desk/ui/context.hpp"

namespace desk {

namespace gfx = platform::gfx;

// Works down from the panel's top, each optional part pushing the next one down, so h and the
// running y must count the same parts. One intro line and two fields give 92 + 21 + 124 + 120 =
// 357 pixels; the status then starts 313 below the top, which leaves 44, room for two lines of 18.
// In a window too short for the form the panel starts at 16 and runs over the bottom.
formScene::geometry formScene::layout(const Game& g) const {
    geometry r;
    r.introLines = wrap(intro, 15, 500);
    const double n = double(r.introLines.size()), F = double(fields.size()), L = double(lines.size());
    double h = 92 + 21 * n + 62 * F + 120;
    if (qr) h += qr->height() + 24;
    if (!secret.empty()) h += 54;
    // The lines stand in two columns with rows of 24 pixels: nine lines fill five rows, exactly 12
    // * 10 = 120, and ten fill the same five rows with 12 pixels to spare.
    if (!lines.empty()) h += 12 * (L + 1);
    const double x = (g.w - 560) / 2.0, top = std::max(16.0, (g.h - h) / 2);
    r.panel = {x, top, 560, h};
    double y = top + 92 + 21 * n;
    r.picY = y;
    if (qr) y += qr->height() + 24;
    r.secretY = y;
    if (!secret.empty()) y += 54;
    r.linesY = y;
    if (!lines.empty()) y += 12 * (L + 1);
    const double first = y + 22;
    for (std::size_t i = 0; i < fields.size(); ++i) r.boxes.push_back({x + 30, first + 62.0 * i, 500, 38});
    const double by = first + 62 * F;
    if (!submit.empty()) {
        r.submitBox = {x + 30, by, 250, 42};
        r.cancelBox = {x + 380, by, 150, 42};
    } else {
        r.cancelBox = {x + 30, by, 500, 42};
    }
    r.statusTop = by + 54;
    return r;
}

void formScene::update(Game& g) {
    auto& in = gfx::input();
    if (ui().leftJustPressed()) {
        auto [mx, my] = ui().cursorPos();
        const auto boxes = layout(g).boxes;
        for (std::size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].has(mx, my)) {
                for (auto& f : fields) f.focused = false;
                fields[i].focused = true;
            }
    }
    for (auto& f : fields)
        if (f.focused) f.update();
    if (in.justPressed(gfx::Key::Tab) && !fields.empty()) {
        const int n = int(fields.size());
        int at = -1;
        for (int i = 0; i < n; ++i)
            if (fields[i].focused) at = i;
        // Adding n - 1 steps back without going negative: from the first of three fields, (0 + 3 -
        // 1) % 3 = 2, the last one.
        int next = at < 0 ? 0 : in.shift() ? (at + n - 1) % n : (at + 1) % n;
        if (at < 0 && in.shift()) next = n - 1;
        for (auto& f : fields) f.focused = false;
        fields[next].focused = true;
    }
    // The handlers come last because they may show another screen.
    if ((in.justPressed(gfx::Key::Enter) || in.justPressed(gfx::Key::NumpadEnter)) && !submit.empty() && !busy &&
        onSubmit)
        onSubmit(g, *this);
    else if (in.justPressed(gfx::Key::Escape) && !busy && onCancel)
        onCancel(g);
}

void formScene::draw(Game& g, Image& dst) {
    const auto r = layout(g);
    const double x = r.panel.x;
    fillRect(dst, x, r.panel.y, r.panel.w, r.panel.h, colPanel);
    strokeRect(dst, x, r.panel.y, r.panel.w, r.panel.h, 1, colLine);
    centredText(dst, title, x, 560, r.panel.y + 24, 26, colGold);
    double ly = r.panel.y + 76;
    for (const auto& l : r.introLines) {
        drawText(dst, l, x + 30, ly, 15, colText);
        ly += 21;
    }
    if (qr) {
        platform::gfx::DrawOptions op;
        // Whole pixels keep the edges of the modules sharp.
        op.geo.translate(std::floor(x + (560 - qr->width()) / 2.0), std::floor(r.picY));
        dst.draw(*qr, op);
    }
    if (!secret.empty()) {
        drawText(dst, "Or type this key into the app:", x + 30, r.secretY + 2, 13, colDim);
        drawText(dst, secret, x + 30, r.secretY + 22, 20, colGold);
    }
    for (std::size_t i = 0; i < lines.size(); ++i)
        drawText(dst, lines[i], i % 2 == 0 ? x + 60 : x + 290, r.linesY + 24.0 * double(i / 2), 18, colGold);
    const bool blink = caretBlink(g);
    for (std::size_t i = 0; i < fields.size(); ++i) fields[i].draw(dst, r.boxes[i], blink);

    // A click that switches the screen ends the frame's drawing at once.
    const auto self = shared_from_this();
    if (!submit.empty() &&
        buttonColored(dst, r.submitBox, busy ? "Please wait..." : submit, !busy, colButton, colButtonH)) {
        // The handler may call run or done, so the rest of the frame reads busy, submit and status
        // as they are afterwards, with the rectangles worked out before.
        if (onSubmit) onSubmit(g, *this);
        if (g.scene != self) return;
    }
    if (!cancel.empty() && buttonColored(dst, r.cancelBox, cancel, !busy, colButton, colButtonH)) {
        if (onCancel) onCancel(g);
        if (g.scene != self) return;
    }
    // A form ended by done has an empty submit label, and that is what gives its status the good
    // colour.
    const Color c = bad ? colBad : (busy || !submit.empty()) ? colDim : colGood;
    double sy = r.statusTop;
    for (const auto& l : wrap(status, 14, 500)) {
        drawText(dst, l, x + 30, sy, 14, c);
        sy += 18;
    }
}

// work runs off the frame loop, so it must not touch the form; after runs on the loop and gets an
// empty error on success. busy is cleared before after is called, so after may start another run.
// A call made while work is still going is dropped.
void formScene::run(Game& g, std::string working, std::function<platform::Status(const platform::Context&)> work,
                    std::function<void(Game&, formScene&, const platform::Error&)> after) {
    if (busy) return;
    busy = true;
    setStatus(std::move(working), false);
    auto post = g.poster();
    // A step of the road: its outcome (the next page, a status) lands only while
    // this form is still the screen shown; a form left is never shown again.
    std::weak_ptr<formScene> self = shared_from_this();
    Game* gp = &g;
    auto st = platform::go([post, self, gp, work = std::move(work), after] {
        auto st = work(platform::Context::background().withTimeout(std::chrono::seconds(180)));
        platform::Error err = st ? platform::Error{} : st.error();
        post([self, gp, err, after] {
            auto s = stillCurrent(self, *gp);
            if (!s) return;
            s->busy = false;
            after(*gp, *s, err);
        });
    });
    if (!st) {
        busy = false;
        // Nothing was started, so after hears of it here, before run returns. The closure above
        // holds a copy of after, not the moved original, for this call.
        after(g, *this, st.error());
    }
}

void formScene::runThenDone(Game& g, std::string working,
                            std::function<platform::Status(const platform::Context&)> work, std::string doneText) {
    run(g, std::move(working), std::move(work),
        [doneText = std::move(doneText)](Game&, formScene& form, const platform::Error& err) {
            if (err) return form.setStatus(accountError(err), true);
            form.done(doneText);
        });
}

std::string formScene::value(std::size_t i) const { return i < fields.size() ? trimSpace(fields[i].value) : ""; }

void formScene::setStatus(std::string text, bool isBad) {
    status = std::move(text);
    bad = isBad;
}

// With submit empty, layout gives the cancel button the full width of 500; a later value(i) finds
// no field and returns "".
void formScene::done(std::string text) {
    fields.clear();
    submit.clear();
    lines.clear();
    setStatus(std::move(text), false);
}

// A grid of 21 modules at 4 pixels each gives a side of 4 * 29 = 116, with the first module at 16.
// Cells beyond n are ignored, and a row that is too short stays white at its end.
Image qrImage(const auth::QRGrid& grid, int s) {
    const int n = int(grid.size());
    Image img(s * (n + 8), s * (n + 8));
    img.fill(Color{255, 255, 255, 255});
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < int(grid[y].size()) && x < n; ++x)
            if (grid[y][x]) img.fillRect(s * (x + 4), s * (y + 4), s, s, Color{0, 0, 0, 255});
    return img;
}

field codeBox(std::string label) {
    field f;
    f.label = std::move(label);
    f.max = 12;
    return f;
}

field passwordBox(std::string label) {
    field f;
    f.label = std::move(label);
    f.masked = true;
    f.max = 128;
    return f;
}

}  // namespace desk
