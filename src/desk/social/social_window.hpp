// The social window: a floating window over the map with its tabs (chat,
// messages, forum, rankings, empire, reports). It owns its state and reaches
// the screen under it only through its port.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/game/orders/order.hpp"
#include "core/game/worlds.hpp"
#include "desk/social/social_port.hpp"
#include "desk/social/social_state.hpp"
#include "desk/ui/draw.hpp"

namespace desk {

class Game;
class pane;
struct textArea;
struct moderationState;
struct empReq;

class socialWindow final : public std::enable_shared_from_this<socialWindow> {
public:
    // port is the screen that holds the window; the window dies with it.
    socialWindow(Game& g, game::World w, socialPort& port) : g(g), w(std::move(w)), port(port) {}

    socialState soc;

    bool isOpen() const { return soc.open; }
    bool isMaximized() const { return soc.maximized; }
    void close() { soc.open = false; }
    // Moves the window by (dx, dy) from where the user put it.
    void shift(double dx, double dy) {
        soc.ox += dx;
        soc.oy += dy;
    }

    // The window (social_window.cpp).
    bool updateSocial();
    void drawSocial(Game& g, Image& dst);
    void openSocial(int tab);
    void setSocialTab(int tab);
    void goToCoord(int x, int y);
    rect socialRect(const Game& g) const;
    rect socialDef(const Game& g) const;
    rect socialBounds(const Game& g) const;
    bool socTabShown(int tab) const;
    std::array<std::string, socTabs> socTabLabels() const;
    void socialMove(const Game& g, std::span<const rect> buttons, const rect& r);
    void socialGripDraw(Image& dst, const Game& g, const rect& r);
    // The top bar's button that opens and closes the window, drawn in b.
    void drawSocialButton(Image& dst, const rect& b);
    int socialUnread() const;
    std::string nameOf(std::int64_t id) { return port.nameOf(id); }
    void areaBox(pane& p, textArea& a, double h);
    bool isModerator() const;
    // The chat (chat.cpp, chat_draw.cpp, emoji.cpp).
    // The visit's direct conversations (key -> conversation id), listed again
    // when the player comes back to the world.
    using directsKept = std::map<std::string, std::int64_t>;
    void restoreDirects(const directsKept& kept);
    void keepDirects(directsKept& kept) const;
    void onChat(std::string_view kind, std::string_view raw);
    // Files lines from a frame (live: counted, mentions told) or a history page.
    void fileChats(const std::vector<const nlohmann::json*>& lines, bool live);
    void chatOpened();
    void chatShow(const std::string& key);
    void chatShowDM(const std::string& name, std::int64_t id);
    void chatLoad(const std::string& key, std::uint64_t before);
    void chatZones();
    void chatSend();
    void drawChat(Image& dst, const rect& body);
    void loadEmoji();
    void drawEmojiPicker(Image& dst, const rect& r);
    std::string myHandle() const;
    std::string myEmpire() const;
    // Report and trash marks (marks.cpp).
    bool markAt(Image& dst, const rect& mark, const rect& area, const rect& clip, bool trash);
    bool reportMark(Image& dst, const rect& area, const rect& clip);
    bool trashMarkAt(Image& dst, const rect& mark, const rect& area, const rect& clip);
    void reportSay(std::string text, bool bad);
    void askReport(const std::string& what, game::Fields fields);
    void askDeleteChat(const chatMsg& line);
    bool reportMarkAt(Image& dst, const rect& mark, const rect& area, const rect& clip);
    void sendReport(game::Fields fields);
    // Reports, the staff's queue and player profiles (reports.cpp, profile.cpp):
    // their state, made on first use.
    moderationState& mod();
    void reportsOpened();
    void reportsLoad();
    void drawReports(Image& dst, const rect& body);
    void askReportAction(const nlohmann::json& report, const std::string& action);
    void reportHistoryOpen(const nlohmann::json& report);
    void reportHistoryLoad(std::uint64_t before);
    void drawReportHistory(pane& p);
    void openProfile(std::int64_t id, const std::string& name);
    // The Empire tab (empire.cpp, empire_draw.cpp).
    void empireOpened();
    void empireReload();
    // after, when given, hears whether the post went through before the status line and the reload.
    void empPost(std::string path, nlohmann::json body, std::string okText, std::function<void(bool ok)> after = nullptr);
    void drawEmpire(Image& dst, const rect& body);
    void drawNoEmpire(pane& p, const nlohmann::json& answer);
    void drawMyEmpire(pane& p, const nlohmann::json& e);
    void drawEmpireEdit(pane& p, const nlohmann::json& e, const std::string& powers, bool leader);
    void drawRoster(pane& p, const nlohmann::json& e, const std::string& powers, bool leader);
    void drawInvites(pane& p, const nlohmann::json& e, const std::string& powers);
    void drawWars(pane& p, const nlohmann::json& e, const std::string& powers);
    void drawPacts(pane& p, const nlohmann::json& e, const std::string& powers);
    void drawMarks(pane& p, const nlohmann::json& e, const std::string& powers);
    // The buttons that send what a field holds; the field is emptied once the
    // world took it, and its button waits while the request is out.
    void empSendInvite();
    bool empFieldFree(const std::string& field) const;
    void empSendField(const std::string& field, const empReq& r);
    void empDeclareWar();
    void empPactInviteFrom(std::uint64_t pact);
    void empProposePact();
    // The Forum tab (forum.cpp).
    void forumOpened();
    void forumShow(std::uint64_t forum, int page);
    void forumTopic(std::uint64_t topic, int page);
    void forumSubmit();
    // Asks first; on success runs the follow-up of action (see forumFollowUp),
    // back being the forum a deleted forum or topic returns to.
    void forumDelete(std::uint64_t id, const std::string& what, std::string action, std::uint64_t back);
    std::function<void(const nlohmann::json&)> forumThen(std::string action, std::uint64_t back);
    void forumPost(std::string path, nlohmann::json body, std::string okText,
                   std::function<void(const nlohmann::json&)> then);
    void drawForum(Image& dst, const rect& body);
    void drawForumTopic(Image& dst, pane& p);
    void drawForumCompose(pane& p);
    void refreshProfile(std::int64_t id);
    // The Rankings tab (rankings.cpp, rankings_draw.cpp): its lists, the
    // player's profile (profile.cpp) and an empire's (empire_profile.cpp).
    void rankOpened();
    void rankShow(const std::string& view);
    void rankEmpire(const std::string& tag);
    void rankPlayer(std::int64_t id);
    void rankMark(std::int64_t id, const std::string& name, const std::string& mark);
    void rankErr(const platform::Error& err);
    void drawRank(Image& dst, const rect& body);
    void drawRankPlayers(pane& p);
    void drawRankEmpires(pane& p);
    void drawRankDirectory(pane& p);
    void drawEmpireProfile(Image& dst, pane& p);
    void drawProfile(Image& dst, pane& p);
    // Whether the viewer may mark players for their empire, as far as is known.
    bool mayMark();
    void profileChat();
    void drawProfileSocial(pane& p, nlohmann::json& prof);
    void drawSanctions(pane& p, const nlohmann::json& prof, std::int64_t id, const std::string& name);
    void drawProfileCastles(pane& p, const nlohmann::json& prof);
    // The Messages tab (messages.cpp, messages_draw.cpp).
    void mailOpened();
    void mailLoad(const std::string& box, int page);
    void mailReload();
    void mailRead(std::uint64_t id);
    void mailWrite(const std::string& to, const std::string& title, std::uint64_t replyTo);
    void mailWriteMode(const std::string& mode);
    void mailSend();
    void mailSendGroup();
    void mailDeleteMany(const std::vector<std::uint64_t>& ids);
    void mailMarkUnread(std::uint64_t id);
    void mailDelete(std::uint64_t id, const std::string& title);
    void mailBlock(std::int64_t id, const std::string& name);
    void mailUnblock(std::int64_t id, const std::string& name);
    void mailBlocked();
    void mailCancel();
    // Tab and Shift+Tab between the compose view's fields and its text.
    void mailTabKey();
    void drawMail(Image& dst, const rect& body);
    void drawMailCompose(pane& p);
    void drawMailList(pane& p);
    void drawMailView(Image& dst, pane& p);
    // The signed-in account administers this world (two-factor sign-in on).
    bool isWorldAdmin() const;

    // Public so that an order's default refusal, shown by the order's callback, reaches the screen.
    void sayBad(std::string text) { port.sayBad(std::move(text)); }

private:
    Game& g;
    game::World w;
    socialPort& port;

    // The screen under the window, by the names its tabs call it.
    // Sends a typed order; onAnswer runs on the frame loop while the window lives.
    template <game::orders::Order O, class Fn>
    void sendOrder(O order, Fn onAnswer, game::orders::OnRefusal how = {}) {
        port.command(std::string(O::Op), order.Wire(),
                     game::orders::Guarded<O>(weak_from_this(), std::move(onAnswer), std::move(how)));
    }
    void rest(std::string method, std::string path, std::optional<nlohmann::json> body, restDone done) {
        port.rest(std::move(method), std::move(path), std::move(body), std::move(done));
    }
    game::PlayerPtr player() const { return port.player(); }
    void refreshMe() { port.refreshMe(); }
    void centreOn(int x, int y) { port.centreOn(x, y); }
    void say(std::string text) { port.say(std::move(text)); }
    void notifyPlayer(std::string text) { port.notifyPlayer(std::move(text)); }
    void setNotifyOff(bool off) { port.setNotifyOff(off); }
    void ask(std::string title, std::vector<std::string> lines, std::vector<dialogButton> buttons) {
        port.ask(std::move(title), std::move(lines), std::move(buttons));
    }
    rect mapRect(const Game&) const { return port.mapArea(); }
};

}  // namespace desk
