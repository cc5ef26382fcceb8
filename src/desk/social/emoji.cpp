// The emoji pane under the chat lines: the world's codes, loaded once, as
// buttons that put a code into the chat input at its caret.
#include "platform/json.hpp"

#include "desk/social/social_window.hpp"
#include "desk/social/tab_widgets.hpp"
#include "desk/social/tab_chat.hpp"
#include "desk/ui/formats.hpp"
#include "desk/ui/context.hpp"

namespace desk {

std::vector<std::string> emojiCodes(const json& answer) {
    std::vector<std::string> out;
    for (const auto& e : ja(answer, "emoji")) {
        std::string code = js(jm(e), "code");
        if (!code.empty()) out.push_back(std::move(code));
    }
    return out;
}

std::string emojiLabel(std::string_view code) {
    std::size_t a = code.find_first_not_of(':');
    if (a == std::string_view::npos) return {};
    std::size_t b = code.find_last_not_of(':');
    return std::string(code.substr(a, b - a + 1));
}

void socialChat::loadEmoji() {
    auto& c = st_;
    if (c.emojiBusy) return;
    c.emojiBusy = true;
    c.emojiErr.clear();
    std::weak_ptr<socialChat> weak = weak_from_this();
    rest("GET", "/api/chat/emoji", std::nullopt, [weak](const json& a, const platform::Error& err) {
        auto self = weak.lock();
        if (!self) return;
        auto& c = self->st_;
        c.emojiBusy = false;
        c.emojiAsked = true;
        if (err) {
            c.emojiErr = restMsg(err);
            return;
        }
        c.emoji = emojiCodes(a);
    });
}

void socialChat::drawEmojiPicker(Image& dst, const rect& r) {
    auto& c = st_;
    fillRect(dst, r.x, r.y, r.w, r.h, Color{20, 16, 10, 255});
    fillRect(dst, r.x, r.y, r.w, 1, colLine);
    pane p = beginPane(dst, "soc.chat.emoji", r);
    struct ender {
        pane& p;
        ~ender() { p.end(); }
    } endOnReturn{p};
    if (c.emoji.empty()) {
        // A load that failed, or found nothing, says so and may be tried again.
        if (c.emojiBusy || !c.emojiAsked) {
            p.text("Loading...", 13, colDim);
            return;
        }
        p.text(c.emojiErr.empty() ? "This world offers no emoji." : "The emoji could not be loaded: " + c.emojiErr, 13,
               c.emojiErr.empty() ? colDim : colBad);
        if (p.button("Try again", true)) loadEmoji();
        return;
    }
    p.text("Click one to add it to your message.", 13, colDim);
    for (const auto& code : c.emoji) {
        // A code with nothing to show (only colons) would be a blank button: left out.
        const std::string label = emojiLabel(code);
        if (!label.empty() && p.button(label, true)) ui().kit.insertAtCaret(chatInput, code);
    }
}

}  // namespace desk
