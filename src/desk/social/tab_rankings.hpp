// The Rankings tab: its lists, the player's profile (profile.cpp) and an
// empire's (empire_profile.cpp), which the other tabs' name links open.
#pragma once
#include <cstdint>
#include <string>

#include "desk/social/rankings.hpp"
#include "desk/social/social_tab.hpp"

namespace desk {

// A profile asked for: it shows only while it is the newest asked for and the
// window still shows the view it was asked from.
struct rankAsk {
    latestSlot::ticket t;
    socialView from;
};

class socialRankings final : public socialTabOf<socialRankings> {
public:
    explicit socialRankings(const socialHost& h) : socialTabOf(h) {}

    void opened() override { rankOpened(); }
    void draw(Image& dst, const rect& body) override { drawRank(dst, body); }
    std::string shownItem() const override;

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
    void openProfile(std::int64_t id, const std::string& name);
    void refreshProfile(std::int64_t id);
    rankAsk askProfile();
    bool stillAsked(const rankAsk& a) const;

private:
    friend struct socialPeek;
    rankTab st_;
};

}  // namespace desk
