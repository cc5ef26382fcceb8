// The Review list tab's frame: the split of its area, its keys, and the
// helpers that word an entry on both sides.
#include "desk/console/review_tab.hpp"

#include <algorithm>

#include "desk/console/admin_scene.hpp"
#include "desk/ui/context.hpp"

namespace desk {

std::string statusLabel(std::string_view status) {
    if (status == "pending") return "needs review";
    if (status == "block") return "should be blocked";
    if (status == "clear") return "fine";
    return "";
}

std::optional<Color> statusColor(std::string_view status) {
    if (status == "pending") return colDim;
    if (status == "block") return colBad;
    if (status == "clear") return colGood;
    return std::nullopt;
}

// The result is at most 15 bytes, 12 kept and three dots, so an id of exactly 14 bytes is left
// whole: cutting it would save nothing.
std::string shortDev(std::string_view v) {
    if (v.size() <= 14) return std::string(v);
    // Back off to the start of a character: never half a UTF-8 sequence.
    std::size_t cut = 12;
    while (cut > 0 && (static_cast<unsigned char>(v[cut]) & 0xC0) == 0x80) --cut;
    // With a three-byte character in bytes 11 to 13, v[12] is a continuation byte, so cut goes
    // back to 11 and the character is dropped whole.
    return std::string(v.substr(0, cut)) + "...";
}

std::string entryLabel(const json& e) {
    if (js(e, "kind") == "address") return "the address " + js(e, "value");
    return "the device " + shortDev(js(e, "value"));
}

// Returns a reference to one of its arguments, so both must outlive the use of the result.
const json& orAny(const json& a, const json& b) {
    const std::string t = js(a);
    return t.empty() || t == "0" ? b : a;
}

std::string accountNames(const json& list) {
    std::string out;
    for (const auto& el : ja(list)) {
        const json& o = jm(el);
        std::string part = js(o, "name");
        // A nameless object with account 0 and id 7 becomes "#7 (deleted)": orAny passes over the
        // "0" and takes the id.
        if (part.empty() && (jn(o, "account") > 0 || jn(o, "id") > 0))
            part = "#" + js(orAny(jat(o, "account"), jat(o, "id"))) + " (deleted)";
        // Objects with neither a name nor a positive number leave no gap in the list; if that is
        // all there is, the result is "-".
        if (part.empty()) continue;
        if (!out.empty()) out += ", ";
        out += part;
    }
    return out.empty() ? "-" : out;
}

void reviewTab::tick(adminScene& s) {
    // A new search starts from its first page, since the old offset could lie past the end of a
    // shorter result.
    if (ui().kit.submitted("r.q")) {
        offset = 0;
        load(s);
    }
}

void reviewTab::draw(adminScene& s, Image& dst, const rect& r) {
    // At a width of 1000 the list gets 500, the line stands at 504 and the detail runs from 508 to
    // 999, one short of the right edge.
    const double L = std::min(700.0, r.w / 2);
    fillRect(dst, r.x + L + 4, r.y + 1, 1, r.h - 2, colLine);
    drawList(s, dst, {r.x + 1, r.y + 1, L, r.h - 2});
    drawDetail(s, dst, {r.x + L + 8, r.y + 1, r.w - L - 9, r.h - 2});
}

}  // namespace desk
