// The one way into the social window's private records, for the tests and the
// scripted tour that set them up and look at them.
#pragma once
#include "desk/social/social_window.hpp"
#include "desk/social/tab_chat.hpp"
#include "desk/social/tab_empire.hpp"
#include "desk/social/tab_forum.hpp"
#include "desk/social/tab_mail.hpp"
#include "desk/social/tab_rankings.hpp"
#include "desk/social/tab_reports.hpp"

namespace desk {

struct socialPeek {
    static socialState& soc(socialWindow& w) { return w.soc; }
    static chatTab& chat(socialWindow& w) { return w.chat().st_; }
    static mailTab& mail(socialWindow& w) { return w.mail().st_; }
    static empireTab& empire(socialWindow& w) { return w.empire().st_; }
    static forumTab& forum(socialWindow& w) { return w.forum().st_; }
    static rankTab& rank(socialWindow& w) { return w.rankings().st_; }
    static reportsTab& reports(socialWindow& w) { return w.reports().st_; }
};

}  // namespace desk
