/*
 * Finds the marks inside rich text: links, pictures and coordinates. Text is cut into lines, one
 * pattern is run along each line, and every match is handed to a callback as a richMark;
 * collecting pictures chains these steps and keeps the ids that pass a strict check. Lines and
 * marks are views into the caller's text, which must outlive them, while picture ids are copies.
 */
#include "desk/ui/marks/rich_marks.hpp"

#include <re2/re2.h>

#include <algorithm>

#include "platform/utf8.hpp"

namespace desk {

namespace {

const RE2& markRe() {
    static const RE2 re(R"((!?)\[([^\]\n]{0,200})\]\(([^)\n]{1,400})\)|\{\s*(-?\d{1,5})\s*,\s*(-?\d{1,5})\s*\})");
    return re;
}

bool lowerHex(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

// Empty text gives one empty line, and a newline at the end gives an empty last one: "a\r\nb\n"
// becomes "a", "b" and "".
std::vector<std::string_view> richLines(std::string_view text) {
    std::vector<std::string_view> out;
    for (;;) {
        const auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (nl == std::string_view::npos) {
            out.push_back(line);
            return out;
        }
        while (line.ends_with('\r')) line.remove_suffix(1);
        out.push_back(line);
        text.remove_prefix(nl + 1);
    }
}

void forEachRichMark(std::string_view line, const std::function<void(const richMark&)>& each) {
    re2::StringPiece sp(line.data(), line.size());
    re2::StringPiece g[6];
    auto view = [](const re2::StringPiece& p) { return std::string_view(p.data(), p.size()); };
    for (std::size_t pos = 0; pos <= line.size() && markRe().Match(sp, pos, line.size(), RE2::UNANCHORED, g, 6);) {
        richMark m;
        m.whole = view(g[0]);
        // RE2 leaves a group that took no part in the match with null data, which tells the two
        // alternatives apart; an empty group that did take part is not null.
        if (g[4].data() != nullptr) {
            m.coord = true;
            m.x = view(g[4]);
            m.y = view(g[5]);
        } else {
            m.bang = !g[1].empty();
            m.words = view(g[2]);
            m.target = view(g[3]);
        }
        each(m);
        // The search resumes right after the match, so marks never overlap.
        pos = std::size_t(m.whole.data() + m.whole.size() - line.data());
        if (m.whole.empty()) ++pos;
    }
}

std::string richPicture(const richMark& m) {
    if (m.coord || !m.bang) return "";
    const std::string t = platform::utf8::trimSpace(m.target);
    // Accepts "img:" and exactly 8 lowercase hex digits: "img:0a1b2c3d" gives "0a1b2c3d", while
    // "img:0A1B2C3D" gives "".
    if (t.size() != 12 || !t.starts_with("img:") || !lowerHex(std::string_view(t).substr(4))) return "";
    return t.substr(4);
}

std::vector<std::string> richPictures(std::string_view text) {
    std::vector<std::string> out;
    for (std::string_view line : richLines(text))
        forEachRichMark(line, [&out](const richMark& m) {
            std::string id = richPicture(m);
            // A repeated picture is kept once, at its first place.
            if (!id.empty() && std::find(out.begin(), out.end(), id) == out.end()) out.push_back(std::move(id));
        });
    return out;
}

}  // namespace desk
