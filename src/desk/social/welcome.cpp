// The welcome message: asked for once a visit (again on the next connection
// when the answer was lost), shown in a popup unless the player dismissed this
// very text for good, and written by the world's admins in an editor with a
// preview.
#include "desk/social/welcome.hpp"

#include "core/game/orders/social.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/auth/account.hpp"
#include "desk/game.hpp"
#include "desk/prefs.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/textarea.hpp"
#include "platform/gfx/input.hpp"
#include "desk/ui/context.hpp"

namespace desk {

namespace gfx = platform::gfx;

namespace {

constexpr Color welcomeVeil{0, 0, 0, 153};

bool welcomeBlank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; });
}

}  // namespace

welcomeLayer::welcomeLayer(Game& g, game::World w, welcomePort& port)
    : g(g), w(std::move(w)), port(port), post(g.poster()) {}

bool welcomeLayer::worldAdmin() const { return worldAdminOf(g.me.get(), w.ID); }

void welcomeLayer::askWelcome() {
    if (wel.asked && !wel.askFailed) return;
    game::Conn c = port.connection();
    if (!c) return;
    // A failed answer is asked for again only on a new connection.
    if (wel.asked && c == wel.askedOn) return;
    wel.asked = true;
    wel.askFailed = false;
    wel.askedOn = c;
    sendOrder(game::orders::Welcome{}, [](welcomeLayer& self, game::orders::Answered<game::Welcome> doc) {
        welcomeState& wel = self.wel;
        // An answer that came, readable or not, is not asked again on this connection.
        if (!doc && !doc.error().is(game::orders::RefusalCode::Unreadable)) {
            wel.askFailed = true;
            return;
        }
        wel.askedOn = {};
        if (!doc) return;
        wel.doc = *doc;
        prefs p = loadPrefs(self.g.cfg.StateDir);
        const std::string key = welcomeKey(self.w.ID, self.g.sess.Username);
        auto seen = p.WelcomeSeen.find(key);
        if (!welcomeDue(*doc, seen == p.WelcomeSeen.end() ? std::string_view() : std::string_view(seen->second))) {
            // The world's own hash from an older file: kept as its digest from now on.
            if (seen != p.WelcomeSeen.end() && !doc->Hash.empty() && seen->second == doc->Hash) {
                seen->second = welcomeDigest(doc->Hash);
                self.saveSettings(p);
            }
            return;
        }
        wel.show = true;
        wel.preview = false;
        wel.text = doc->Text;
        wel.scroll = 0;
    });
}

bool welcomeLayer::update(bool pointer) {
    askWelcome();
    auto& in = gfx::input();
    if (wel.show) {
        // Drawing holds the scroll to the text's height.
        auto [mx, my] = ui().cursorPos();
        if (pointer && popupBody(g).has(mx, my)) wel.scroll -= 42 * in.wheelY;
        if (in.justPressed(gfx::Key::Escape) || in.justPressed(gfx::Key::Enter) ||
            in.justPressed(gfx::Key::NumpadEnter))
            wel.show = false;
        return true;
    }
    if (!wel.editing) return false;
    takeDroppedPictures();
    ui().kit.update();
    if (wel.edit) {
        wel.edit->focused = ui().kit.focus.empty();
        wel.edit->update();
    }
    if (in.justPressed(gfx::Key::Escape)) closeEditor();
    return true;
}

void welcomeLayer::draw(Game& gm, Image& dst) {
    if (wel.show) drawPopup(gm, dst);
    else if (wel.editing) drawEditor(gm, dst);
}

rect welcomeLayer::popupRect(const Game& gm) const {
    const double bw = std::min(std::max(0.55 * gm.w, 440.0), gm.w - 24.0);
    const double bh = std::min(std::max(0.55 * gm.h, 280.0), gm.h - 24.0);
    return {std::floor((gm.w - bw) / 2), std::floor((gm.h - bh) / 2), bw, bh};
}

rect welcomeLayer::popupBody(const Game& gm) const {
    const rect b = popupRect(gm);
    return {b.x + 20, b.y + 62, b.w - 40, b.h - 128};
}

rect welcomeLayer::editorRect(const Game& gm) const {
    const double bw = std::min(std::max(0.86 * gm.w, 760.0), gm.w - 24.0);
    const double bh = std::min(std::max(0.80 * gm.h, 440.0), gm.h - 24.0);
    return {std::floor((gm.w - bw) / 2), std::floor((gm.h - bh) / 2), bw, bh};
}

void welcomeLayer::drawPopup(Game& gm, Image& dst) {
    fillRect(dst, 0, 0, gm.w, gm.h, welcomeVeil);
    const rect b = popupRect(gm);
    fillRect(dst, b.x, b.y, b.w, b.h, colPanel);
    strokeRect(dst, b.x, b.y, b.w, b.h, 2, colGold);
    drawText(dst, fit(w.Name.empty() ? std::string("Welcome") : "Welcome to " + w.Name, 24, b.w - 40), b.x + 20,
             b.y + 16, 24, colGold);
    fillRect(dst, b.x + 20, b.y + 52, b.w - 40, 1, colLine);
    const rect body = popupBody(gm);
    drawMessage(dst, body);
    // A link may have closed the popup; its buttons go with it.
    if (!wel.show) return;
    if (wel.richTotal > body.h) {
        fillRect(dst, body.x + body.w - 4, body.y, 4, body.h, colPanel2);
        const double thumb = std::max(24.0, body.h / wel.richTotal * body.h);
        const double top = body.y + (body.h - thumb) * wel.scroll / (wel.richTotal - body.h);
        fillRect(dst, body.x + body.w - 4, top, 4, thumb, colLine);
    }
    const double by = b.y + b.h - 54, right = b.x + b.w - 20;
    if (wel.preview) {
        if (buttonColored(dst, {right - 150, by, 150, 36}, "Close preview", true, colButton, colButtonH))
            wel.show = false;
        return;
    }
    if (buttonColored(dst, {right - 110, by, 110, 36}, "OK", true, colButton, colButtonH)) wel.show = false;
    if (buttonColored(dst, {right - 110 - 12 - 190, by, 190, 36}, "Do not show again", true, colButton, colButtonH))
        dismissForGood();
}

void welcomeLayer::drawMessage(Image& dst, const rect& body) {
    auto lookup = [this](const std::string& id) -> const picState& { return port.pic(id); };
    const bool fresh = wel.rich.empty() || wel.richText != wel.text;
    if (fresh) {
        wel.richText = wel.text;
        wel.rich = parseRich(wel.text);
    }
    const double w = body.w - 12;
    const std::int64_t ver = port.picturesVersion();
    if (fresh || wel.richW != w || wel.richVer != ver) {
        std::tie(wel.richBlocks, wel.richTotal) = richLayout(wel.rich, w, lookup);
        wel.richW = w;
        wel.richVer = ver;
    }
    wel.scroll = std::clamp(wel.scroll, 0.0, std::max(0.0, wel.richTotal - body.h));
    drawRich(clipView(dst), wel.rich, wel.richBlocks, true, body, wel.scroll, lookup, [this](const richSpan& s) {
        if (port.followLink(s)) wel.show = false;
    });
}

void welcomeLayer::dismissForGood() {
    wel.show = false;
    if (!wel.doc || wel.doc->Hash.empty()) return;
    // Loaded afresh and written whole: every other setting stays as the file has it.
    prefs p = loadPrefs(g.cfg.StateDir);
    p.WelcomeSeen[welcomeKey(w.ID, g.sess.Username)] = welcomeDigest(wel.doc->Hash);
    saveSettings(p);
}

void welcomeLayer::saveSettings(const prefs& p) {
    if (!p.save(g.cfg.StateDir)) port.sayBad(prefsNotSaved);
}

void welcomeLayer::button(Image& dst, double x, double y) {
    if (!worldAdmin()) return;
    if (desk::button(dst, {x, y, 274, 32}, "Edit welcome message", true)) openEditor();
}

void welcomeLayer::openEditor() {
    auto area = std::make_shared<textArea>();
    area->text = wel.doc && wel.doc->Set ? wel.doc->Text : std::string();
    area->max = welcomeMaxRunes;
    area->focused = true;
    wel.openedWith = area->text;
    wel.edit = std::move(area);
    wel.editing = true;
    wel.editErr.clear();
    // A save still out keeps Save off: its answer may yet change the text this editor opened with.
    wel.editor.drop();
    wel.picsLoaded = false;
    wel.picMsg.clear();
    wel.picBad = false;
    wel.pathBusy = false;
    // Uploads still out belong to the editor before: their answers are not counted here.
    wel.picQueue.clear();
    wel.picsOut = 0;
    wel.picDone = {};
    // A list read or a delete still out keeps its guards: the world acts on
    // it whichever editor is open, and its answer reads the list again.
    ui().kit.focus.clear();
}

void welcomeLayer::closeEditor() {
    wel.editing = false;
    wel.show = false;
    wel.editor.drop();
    wel.picQueue.clear();
    ui().kit.focus.clear();
}

void welcomeLayer::saveWelcome() {
    if (!wel.edit || wel.saving) return;
    wel.saving = true;
    wel.editErr.clear();
    sendOrder(
        game::orders::WelcomeSet{wel.edit->text},
        [asked = wel.editor.joined()](welcomeLayer& self, game::orders::Answered<game::orders::WelcomeSet::Answer> r) {
            welcomeState& wel = self.wel;
            wel.saving = false;
            if (!r) {
                // The editor it came from is still open: the sentence goes there.
                if (wel.editing && asked.current()) wel.editErr = r.error().Sentence();
                else self.port.say(r.error().Sentence());
                return;
            }
            if (*r) wel.doc = **r;
            if (wel.editing && asked.current()) self.closeEditor();
            // An editor opened while it was out, and not yet changed, opens on what was saved.
            else if (wel.editing && wel.edit && wel.edit->text == wel.openedWith && wel.doc) {
                wel.edit->text = wel.doc->Set ? wel.doc->Text : std::string();
                wel.edit->ed.sync(wel.edit->text);
                wel.openedWith = wel.edit->text;
            }
            self.port.say(wel.doc && wel.doc->Set
                              ? "Welcome message saved. Players see it the next time they come into the world."
                              : "Welcome message removed.");
        });
}

void welcomeLayer::previewWelcome() {
    if (!wel.editing || !wel.edit) return;
    wel.show = true;
    wel.preview = true;
    wel.text = wel.edit->text;
    wel.scroll = 0;
}

void welcomeLayer::drawEditor(Game& gm, Image& dst) {
    fillRect(dst, 0, 0, gm.w, gm.h, welcomeVeil);
    const rect b = editorRect(gm);
    fillRect(dst, b.x, b.y, b.w, b.h, colPanel);
    strokeRect(dst, b.x, b.y, b.w, b.h, 2, colGold);
    const double ix = b.x + 20, iw = b.w - 40;
    drawText(dst, "Welcome message", ix, b.y + 14, 24, colGold);
    double hy = b.y + 50;
    for (const auto& line : wrapCached("Shown to a player when they come into this world, with \"OK\" and \"Do not "
                                       "show again\". Any change brings it back for everyone. Empty: no message. "
                                       "Links: [words](https://...) or [words](app:chat); coordinates: {x,y}; "
                                       "pictures: add them at the right.",
                                       13, iw)) {
        drawText(dst, line, ix, hy, 13, colDim);
        hy += 17;
    }
    const rect box{ix, b.y + 111, editorTextW(iw), b.h - 207};
    drawPicturePanel(dst, {box.x + box.w + 14, box.y, iw - box.w - 14, box.h + 24});
    if (!wel.edit) return;
    drawnButton(socTextArea, box);
    if (clicked(box)) ui().kit.focus.clear();
    wel.edit->focused = ui().kit.focus.empty();
    wel.edit->draw(dst, box, blinkOn());
    strokeRect(dst, box.x, box.y, box.w, box.h, 1, colGold);
    const welcomeCount count = welcomeCounter(wel.edit->text);
    drawText(dst, count.line, ix, box.y + box.h + 6, 12, count.over ? colBad : colDim);
    // Below the counter, clear of it and of the buttons.
    if (!wel.editErr.empty()) drawText(dst, fit(wel.editErr, 13, iw), ix, b.y + b.h - 74, 13, colBad);
    const double by = b.y + b.h - 54, right = b.x + b.w - 20;
    const rect save{right - 110, by, 110, 36}, preview{save.x - 10 - 110, by, 110, 36},
        cancel{preview.x - 10 - 110, by, 110, 36};
    if (buttonColored(dst, save, "Save", !wel.saving, colGoodBg, colButtonH)) saveWelcome();
    if (buttonColored(dst, preview, "Preview", !welcomeBlank(wel.edit->text), colButton, colButtonH))
        previewWelcome();
    if (buttonColored(dst, cancel, "Cancel", true, colButton, colButtonH)) closeEditor();
    ui().kit.endFrame();
}

}  // namespace desk
