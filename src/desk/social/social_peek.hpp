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
    // Read only: a window the play screen holds is read through its port.
    static const socialState& soc(const socialWindow& w) { return w.soc; }
    static const chatTab& chat(const socialWindow& w) { return w.chat().st_; }
    static const mailTab& mail(const socialWindow& w) { return w.mail().st_; }
    static const empireTab& empire(const socialWindow& w) { return w.empire().st_; }
    static const forumTab& forum(const socialWindow& w) { return w.forum().st_; }
    static const rankTab& rank(const socialWindow& w) { return w.rankings().st_; }
    static const reportsTab& reports(const socialWindow& w) { return w.reports().st_; }
    // A window a test made itself (over a stub port) is set up through these.
    static socialState& soc(socialWindow& w) { return w.soc; }
    static chatTab& chat(socialWindow& w) { return w.chat().st_; }
    static mailTab& mail(socialWindow& w) { return w.mail().st_; }
    static empireTab& empire(socialWindow& w) { return w.empire().st_; }
    static forumTab& forum(socialWindow& w) { return w.forum().st_; }
    static rankTab& rank(socialWindow& w) { return w.rankings().st_; }
    static reportsTab& reports(socialWindow& w) { return w.reports().st_; }
};

}  // namespace desk
