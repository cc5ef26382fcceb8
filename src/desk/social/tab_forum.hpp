// The Forum tab: the empire's forums, their topics and posts, and the compose
// view that starts, answers, edits and deletes them.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "desk/social/social_tab.hpp"

namespace desk {

class socialForum final : public socialTabOf<socialForum> {
public:
    explicit socialForum(const socialHost& h) : socialTabOf(h) {}

    void opened() override { forumOpened(); }
    void draw(Image& dst, const rect& body) override { drawForum(dst, body); }
    // A new topic's title, its about line and its text, in Tab's order.
    void tick() override;
    // Only a member of an empire has forums.
    bool shown() const override { return !myEmpire().empty(); }
    std::string shownItem() const override;
    // The forum or topic the page shown is of ("forum 3", "topic 1000").
    std::string forumAt() const;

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

private:
    friend struct socialPeek;
    forumTab st_;
};

}  // namespace desk
