// The Forum tab's rules, kept apart from drawing so that they can be tested
// without a screen: the requests of its pages and the checks of its compose view.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json.hpp"

namespace desk {

// The forum's page size and the page a reply asks for (the last page; the world clamps it).
inline constexpr int forumPerPage = 20;
inline constexpr int forumLastPage = 1 << 20;
std::string forumPath(std::uint64_t forum, int page);
std::string forumTopicPath(std::uint64_t topic, int page);
// The forum whose page lists the shown one: the next-to-last of path, or the root.
std::uint64_t forumParent(const nlohmann::json& path);

// What a forum post's success opens: a topic page or a forum page, and
// whether the compose text is emptied first.
struct forumNext {
    bool topic = false;
    std::uint64_t id = 0;
    int page = 1;
    bool clearText = false;
    bool operator==(const forumNext&) const = default;
};
// action: a compose mode ("edit", "forum", "reply", "topic") or a deletion
// ("delete forum", "delete topic", "delete post"); data: the answer's "data";
// forum: the forum shown, or for a deleted forum or topic the forum to go back to.
forumNext forumFollowUp(std::string_view action, const nlohmann::json& data, std::uint64_t forum,
                        std::uint64_t topic, int tpage);

// The compose view's request for a mode: POST "/api/forum/" + path, or why nothing is sent.
struct forumReq {
    std::string path;
    nlohmann::json body;
    std::string ok;
    std::string problem;  // not empty: nothing is sent
};
// forum: the forum shown; topic: the topic shown; post: the post being edited.
std::optional<forumReq> forumCompose(std::string_view mode, std::string_view title, std::string_view about,
                                     std::string_view text, std::uint64_t forum, std::uint64_t topic,
                                     std::uint64_t post);

// Which marks a post carries: the author's name link for a known author, the
// report mark only on other players' posts while the own record is known.
struct postMarks {
    bool name = false, report = false;
};
postMarks forumPostMarks(std::int64_t author, std::optional<std::int64_t> me);

}  // namespace desk
