// The Messages tab: the mailbox's lists, reading, writing, group sends and
// the block list.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "desk/social/social_tab.hpp"

namespace desk {

class socialMail final : public socialTabOf<socialMail> {
public:
    explicit socialMail(const socialHost& h) : socialTabOf(h) {}

    void opened() override { mailOpened(); }
    void draw(Image& dst, const rect& body) override { drawMail(dst, body); }
    void tick() override { mailTabKey(); }
    int unseen() const override {
        auto p = player();
        return p ? p->Unread : 0;
    }
    std::string shownItem() const override;

    void mailOpened();
    // Another box or page, with the filters shown and the search text typed.
    void mailLoad(const std::string& box, int page);
    void mailLoad(mailList list);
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
    void mailAfterDelete(const mailList& from);
    // Tab and Shift+Tab between the compose view's fields and its text.
    void mailTabKey();
    void drawMail(Image& dst, const rect& body);
    void drawMailCompose(pane& p);
    void drawMailList(pane& p);
    void drawMailView(Image& dst, pane& p);

private:
    friend struct socialPeek;
    mailTab st_;
};

}  // namespace desk
