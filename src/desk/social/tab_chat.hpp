// The Chat tab: the channels, their lines as filed from frames and history
// pages, the direct conversations kept over a visit, and the emoji pane.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "desk/social/chat.hpp"
#include "desk/social/social_tab.hpp"

namespace desk {

class socialChat final : public socialTabOf<socialChat> {
public:
    explicit socialChat(const socialHost& h) : socialTabOf(h) {}
    // The channel column's width and the input band's height under the lines.
    static constexpr double columnW = 232, inputH = 70;
    // The lines pane in the tab's body, with no notice band, error line or emoji pane over it.
    static rect linesIn(const rect& body) { return {body.x + columnW, body.y, body.w - columnW, body.h - inputH}; }

    void opened() override { chatOpened(); }
    void draw(Image& dst, const rect& body) override { drawChat(dst, body); }
    int unseen() const override { return st_.unseen; }
    std::string shownItem() const override { return st_.key; }

    // The chat (chat.cpp, chat_draw.cpp, emoji.cpp).
    // The visit's direct conversations (key -> conversation id), listed again
    // when the player comes back to the world.
    using directsKept = std::map<std::string, std::int64_t>;
    void restoreDirects(const directsKept& kept);
    void keepDirects(directsKept& kept) const;
    // A frame from the link, read here (tests, benchmarks) or on the link's
    // task; a read is filed once, its texts moved out of it.
    void onChat(std::string_view kind, std::string_view raw);
    void onChatRead(const std::shared_ptr<chatRead>& read);
    // Files lines from a frame (live: counted, mentions told) or a history
    // page; own: the lines are a document of ours, their texts moved out
    // rather than copied.
    void fileChats(const std::vector<const nlohmann::json*>& lines, bool live, bool own = false);
    void chatOpened();
    void chatShow(const std::string& key);
    void chatShowDM(const std::string& name, std::int64_t id);
    void chatLoad(const std::string& key, std::uint64_t before);
    void chatZones();
    void chatSend();
    void drawChat(Image& dst, const rect& body);
    void loadEmoji();
    void drawEmojiPicker(Image& dst, const rect& r);
    // Asks first, then deletes a line for everyone (marks.cpp).
    void askDeleteChat(const chatMsg& line);

private:
    friend struct socialPeek;
    chatTab st_;
};

}  // namespace desk
