// The Reports tab: the staff's queue of reports, the actions on them and the
// history around a reported item. Shown to the world's moderators only.
#pragma once
#include <cstdint>
#include <string>

#include "desk/social/moderation.hpp"
#include "desk/social/social_tab.hpp"

namespace desk {

class socialReports final : public socialTabOf<socialReports> {
public:
    explicit socialReports(const socialHost& h) : socialTabOf(h) {}

    void opened() override { reportsOpened(); }
    void draw(Image& dst, const rect& body) override { drawReports(dst, body); }
    bool shown() const override { return isModerator(); }
    std::string shownItem() const override { return st_.hist ? "history " + std::to_string(st_.hist->id) : st_.status; }

    void reportsOpened();
    void reportsLoad();
    void drawReports(Image& dst, const rect& body);
    void askReportAction(const nlohmann::json& report, const std::string& action);
    void reportHistoryOpen(const nlohmann::json& report);
    void reportHistoryLoad(std::uint64_t before);
    void drawReportHistory(pane& p);

private:
    friend struct socialPeek;
    reportsTab st_;
};

}  // namespace desk
