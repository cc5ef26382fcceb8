// The Forum tab's rules: the requests of its pages, what a post's success
// opens and the compose view's checks.
#include "desk/social/forum.hpp"

#include "desk/social/empire.hpp"
#include "desk/ui/formats.hpp"
#include "platform/utf8.hpp"

namespace desk {

using json = nlohmann::json;
namespace utf8 = platform::utf8;

// Holds the forum tab's decisions as plain functions of their arguments, with no state and no
// sending. The path builders serve the page requests, forumCompose turns the compose view into a
// request or a reason not to send it, and forumFollowUp says which page to open once a post or
// deletion has succeeded. The mode strings link the last two: the mode that forumCompose accepts
// comes back as the action of forumFollowUp.
std::string forumPath(std::uint64_t forum, int page) {
    return "/api/forum?forum=" + std::to_string(forum) + "&page=" + std::to_string(page) +
           "&per_page=" + std::to_string(forumPerPage);
}
std::string forumTopicPath(std::uint64_t topic, int page) {
    return "/api/forum/topic/" + std::to_string(topic) + "?page=" + std::to_string(page) +
           "&per_page=" + std::to_string(forumPerPage);
}
// The path runs from the outermost forum to the one shown: ids 3, 8, 12 give 8. With a single
// entry the parent is the root, 0.
std::uint64_t forumParent(const json& path) {
    if (!path.is_array() || path.size() < 2) return 0;
    const json& e = path.at(path.size() - 2);
    return idOf(jat(e, "id"));
}

forumNext forumFollowUp(std::string_view action, const json& data, std::uint64_t forum, std::uint64_t topic,
                        int tpage) {
    // A new topic opens on its first page; a reply asks for the last page,
    // which the world answers with the page that holds it.
    if (action == "topic") return {true, idOf(jat(data, "id")), 1, false};
    // Only replies and edits clear the text, as they return to a topic whose compose area would
    // otherwise keep what was just posted.
    if (action == "reply") return {true, topic, forumLastPage, true};
    if (action == "edit") return {true, topic, tpage, true};
    if (action == "delete post") return {true, topic, tpage, false};
    // Left for a new forum, which shows the list it was added to, and for a deleted forum or
    // topic, where forum is the one to go back to.
    return {false, forum, 1, false};
}

postMarks forumPostMarks(std::int64_t author, std::optional<std::int64_t> me) {
    // For author 5 read by player 5 this gives a name link and no report mark; an author of 0 or
    // below gets neither.
    return {author > 0, author > 0 && me && *me != author};
}

std::optional<forumReq> forumCompose(std::string_view mode, std::string_view title, std::string_view about,
                                     std::string_view text, std::uint64_t forum, std::uint64_t topic,
                                     std::uint64_t post) {
    // Trimmed before the checks, so a text of spaces counts as empty, and the trimmed form is what
    // gets sent.
    std::string t = utf8::trimSpace(title), a = utf8::trimSpace(about), body = utf8::trimSpace(text);
    forumReq r;
    if (mode == "edit") {
        if (body.empty()) r.problem = "A post cannot be empty.";
        else r = {"edit", {{"id", post}, {"body", body}}, "Post edited.", ""};
    } else if (mode == "forum") {
        if (t.empty()) r.problem = "A forum needs a title.";
        else r = {"forum", {{"parent", forum}, {"title", t}, {"desc", a}}, "Forum made.", ""};
    } else if (mode == "reply") {
        if (body.empty()) r.problem = "Write something first.";
        else r = {"reply", {{"topic", topic}, {"body", body}}, "Reply posted.", ""};
    } else if (mode == "topic") {
        if (t.empty() || body.empty()) r.problem = "A topic needs a title and a first post.";
        else r = {"topic", {{"forum", forum}, {"title", t}, {"desc", a}, {"body", body}}, "Topic started.", ""};
    } else {
        // Differs from a problem: the caller stays silent here, but shows a problem to the player.
        return std::nullopt;
    }
    return r;
}

}  // namespace desk
