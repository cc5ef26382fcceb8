/*
 * Carries a dialog from question to answer: ask fills the slot in the UI context, update takes the
 * keys, drawModal paints the box and tests its buttons, and either way of answering ends in
 * finish. The text box is not part of the dialog's state: it lives in the kit's field map under
 * modalInputID. finish empties the slot before the callback runs, so a callback may ask the next
 * question.
 */
#include "desk/ui/modal.hpp"

#include <algorithm>

#include "desk/ui/context.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/pointer_away.hpp"

namespace desk {

namespace {

// Creates the text box with its rune limit on first use; later dialogs get the same entry, which
// is why ask clears its value.
desk::field& modalField() {
    auto it = ui().kit.fields.find(modalInputID);
    if (it != ui().kit.fields.end()) return it->second;
    desk::field f;
    f.max = modalInputMax;
    return ui().kit.fields.emplace(std::string(modalInputID), std::move(f)).first->second;
}

}  // namespace

void ask(std::string_view text, std::string_view okLabel, std::string_view kind, bool withInput, std::string_view hint,
         std::function<void(bool, const std::string&)> done) {
    modalState m;
    m.text = text;
    m.ok = okLabel;
    m.kind = kind;
    m.input = withInput;
    m.hint = hint;
    m.done = std::move(done);
    ui().kit.modal = std::move(m);
    if (withInput) {
        modalField().value.clear();
        ui().kit.focus = modalInputID;
    } else {
        ui().kit.focus.clear();
    }
}

void confirm(std::string_view text, std::string_view okLabel, std::string_view kind, std::function<void()> yes) {
    ask(text, okLabel, kind, false, "", [yes = std::move(yes)](bool ok, const std::string&) {
        if (ok && yes) yes();
    });
}

void modalState::update() {
    if (input) {
        auto& f = modalField();
        f.label = hint;
        f.focused = true;
        ui().kit.focus = modalInputID;
        f.update();
    }
    // finish destroys this object, so no member may be touched after it. Escape wins when both
    // keys come in one tick.
    if (keyOnce(Key::Escape)) finish(false);
    else if (keyOnce(Key::Enter) || keyOnce(Key::NumpadEnter)) finish(true);
}

void modalState::finish(bool ok) {
    // This object is the kit's dialog and dies below: keep what is needed first.
    auto it = ui().kit.fields.find(modalInputID);
    // The text is handed over on Cancel too, so done has to look at ok first.
    std::string text = it == ui().kit.fields.end() ? std::string() : trimSpace(it->second.value);
    auto answer = std::move(done);
    // Cleared before the answer runs: a dialog opened by the answer sets its own focus, which must
    // stay.
    ui().kit.focus.clear();
    ui().kit.modal.closeThen([&] {
        if (answer) answer(ok, text);
    });
}

rect drawModalBox(Image& dst, double winW, double winH, double w, double h, Color veil, double frame) {
    fillRect(dst, 0, 0, winW, winH, veil);
    const rect box{(winW - w) / 2, (winH - h) / 2, w, h};
    fillRect(dst, box.x, box.y, w, h, colPanel);
    strokeRect(dst, box.x, box.y, w, h, frame, colGold);
    return box;
}

bool modalButton(Image& dst, const rect& r, std::string_view label, std::string_view kind) {
    auto [mx, my] = ui().cursorPos();
    fillRect(dst, r.x, r.y, r.w, r.h, r.has(mx, my) ? colButtonH : kindFace(kind));
    strokeRect(dst, r.x, r.y, r.w, r.h, 1, colLine);
    drawText(dst, label, r.x + (r.w - textWidth(label, 15)) / 2, r.y + 9, 15, colText);
    return clicked(r);
}

void drawModal(Image& dst, int w, int h) {
    if (!ui().kit.modal) return;
    auto& m = *ui().kit.modal;
    const auto& lines = wrapCached(m.text, 15, 512);
    double n = double(lines.size());
    // Two lines of text give 40 + 40 + 70 = 150, or 206 with a text box, which then spans 88 to
    // 120 below the top while the buttons start at 150.
    double bh = 40 + 20 * n + 70 + (m.input ? 56 : 0);
    const rect box = drawModalBox(dst, w, h, 560, bh, Color{0, 0, 0, 0xaa}, 1);
    const double bx = box.x, by = box.y;
    for (std::size_t i = 0; i < lines.size(); ++i)
        drawText(dst, lines[i], bx + 24, by + 24 + 20 * double(i), 15, colText);
    if (m.input) {
        auto& f = modalField();
        f.label = m.hint;
        f.focused = ui().kit.focus == modalInputID;
        f.draw(dst, {bx + 24, by + 24 + 20 * n + 24, 512, 32}, blinkOn());
    }
    double top = by + bh - 56;
    // A long confirming label widens its button leftwards.
    const double okW = std::max(150.0, textWidth(m.ok, 15) + 30);
    // Both buttons are placed from the right edge at 536: with okW 150 Cancel takes 268 to 378 and
    // the confirming button 386 to 536.
    bool cancel = modalButton(dst, {bx + 536 - okW - 118, top, 110, 36}, "Cancel", "");
    bool ok = modalButton(dst, {bx + 536 - okW, top, okW, 36}, m.ok, m.kind);
    // The click that opened the dialog is still in this frame: it must not press a button.
    if (!m.armed) {
        m.armed = true;
        return;
    }
    if (cancel) m.finish(false);
    else if (ok) m.finish(true);
}

void answerDialog(bool ok) {
    if (auto* m = ui().kit.modal.shown()) m->finish(ok);
}

bool kitTick() {
    const bool open = ui().kit.modal.isOpen();
    ui().kit.update();
    return open || ui().kit.modal.isOpen();
}

void drawUnderDialog(Image& dst, int w, int h, const std::function<void()>& screen) {
    {
        // The guards use the state from before the screen is drawn, while cover asks anew each
        // time. They end with this block, so drawModal gets the pointer and click back.
        const bool open = ui().kit.modal.isOpen();
        const pointerAway away(open);
        const clickOffer click(!open);
        const wheelOffer wheel(!open);
        const modalCover cover([] { return ui().kit.modal.isOpen(); });
        screen();
    }
    drawModal(dst, w, h);
}

}  // namespace desk
