// A tab of the social window as the window sees it, and what every tab
// reaches of the window: the screen's port, the window's status line and
// keyboard area, and orders whose answers are dropped once the window is gone.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/game/orders/order.hpp"
#include "core/game/worlds.hpp"
#include "desk/social/social_port.hpp"
#include "desk/social/social_state.hpp"
#include "desk/ui/draw.hpp"
#include "desk/ui/latest.hpp"

namespace desk {

class Game;
struct textArea;
class socialWindow;
class pane;

class socialTab {
public:
    virtual ~socialTab() = default;
    // The tab was chosen, or chosen again: it shows its view and asks for what is missing.
    virtual void opened() = 0;
    // The tab's body inside the window.
    virtual void draw(Image& dst, const rect& body) = 0;
    // Every tick while the window is open and the tab is the one shown, before the kit's own.
    virtual void tick() {}
    // Whether the tab bar offers the tab, and the count its label carries.
    virtual bool shown() const { return true; }
    virtual int unseen() const { return 0; }
    // What the tab shows (a channel, a message, a list, a profile), as a key
    // that changes whenever the player moves to another of its views.
    virtual std::string shownItem() const { return {}; }
};

// The window's parts a tab is made with.
struct socialHost {
    socialWindow& win;
    Game& g;
    game::World& w;
    socialPort& port;
    socialState& soc;
};

class socialTabBase : public socialTab {
public:
    // Public so that an order's default refusal, shown by the order's callback, reaches the screen.
    void sayBad(std::string text) { port.sayBad(std::move(text)); }

protected:
    explicit socialTabBase(const socialHost& h) : win(h.win), g(h.g), w(h.w), port(h.port), soc(h.soc) {}

    socialWindow& win;
    Game& g;
    game::World& w;
    socialPort& port;
    socialState& soc;  // the window's place, tab, status line and keyboard area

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
    std::string nameOf(std::int64_t id) { return port.nameOf(id); }
    std::string myHandle() const;
    std::string myEmpire() const;
    bool isModerator() const;
    bool isWorldAdmin() const;
    // The window's life: null once nothing holds the window.
    std::shared_ptr<void> life() const;
    // Tab and Shift+Tab in a compose view: through its fields in order, then
    // its text area, and round (the kit's own Tab knows no text area).
    void tabThrough(const std::vector<std::string_view>& fields, textArea& area);
};

// Tab: the tab's own class, which answers and callbacks are handed.
template <class Tab>
class socialTabOf : public socialTabBase {
public:
    // The tab, living as long as the window does.
    std::weak_ptr<Tab> weak_from_this() const {
        auto l = life();
        if (!l) return {};
        return std::shared_ptr<Tab>(l, static_cast<Tab*>(const_cast<socialTabOf*>(this)));
    }

protected:
    using socialTabBase::socialTabBase;

    // Calls the world for the newest request of slot: f(tab, answer, error)
    // (or f(tab, record) through decoded<T>) runs only while the window lives
    // and no later request of the slot was started or dropped.
    template <class F>
    void restLatest(latestSlot& slot, std::string method, std::string path, std::optional<nlohmann::json> body, F f) {
        restFor(slot.start(), std::move(method), std::move(path), std::move(body), std::move(f));
    }
    // Calls the world for what ticket t is for: f(tab, answer, error) runs
    // only while the window lives and t is current (latestSlot::whenever()
    // for an outcome told whenever it comes), after the dialogs opened since.
    template <class F>
    void restFor(latestSlot::ticket t, std::string method, std::string path, std::optional<nlohmann::json> body, F f) {
        rest(std::move(method), std::move(path), std::move(body),
             latestSlot::guard(std::move(t), weak_from_this(), std::move(f)));
    }
    // A ticket about the item this tab shows now, as keyOf(tab) names it.
    template <class KeyOf>
    latestSlot::ticket about(KeyOf keyOf) const {
        return latestSlot::about(weak_from_this(), std::move(keyOf));
    }

    // Sends a typed order; onAnswer runs on the frame loop while the window lives.
    template <game::orders::Order O, class Fn>
    void sendOrder(O order, Fn onAnswer, game::orders::OnRefusal how = {}) {
        port.command(std::string(O::Op), order.Wire(),
                     game::orders::Guarded<O>(weak_from_this(), std::move(onAnswer), std::move(how)));
    }
    // Sends a typed order whose answer lands as a request of ticket t would:
    // onAnswer(tab, Answered) runs only while t is current, after the dialogs
    // opened since; refusals are told by onAnswer alone.
    template <game::orders::Order O, class Fn>
    void sendOrderFor(latestSlot::ticket t, O order, Fn onAnswer) {
        auto landed = latestSlot::guard(std::move(t), weak_from_this(), std::move(onAnswer));
        sendOrder(
            std::move(order),
            [landed](Tab&, game::orders::Answered<typename O::Answer> a) mutable { landed(a); },
            game::orders::Quietly());
    }
};

}  // namespace desk
