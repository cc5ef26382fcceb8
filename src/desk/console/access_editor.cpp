/*
 * Keeps the stages as text and mirrors them into the kit's widgets, which hold what the player
 * types between frames. set loads a policy and push copies the list into the widgets. On each
 * frame draw reads the widgets back into the list, so a change made to the list alone would be
 * overwritten. words, policy and schedule turn the same list into a sentence, a JSON object and a
 * compact string, parsing the numbers only then.
 */
#include "desk/console/access_editor.hpp"

#include <charconv>

#include "desk/ui/kit.hpp"
#include "platform/utf8.hpp"
#include "desk/ui/context.hpp"

namespace desk {

namespace {
// A whole decimal number, 0 when the text is not one.
int accessWhole(std::string_view s) {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The number must fill the whole text: "12" gives 12, while "12h", an empty text or a value
    // too large for int gives 0.
    return ec == std::errc() && p == s.data() + s.size() ? v : 0;
}

std::string accessHours(int h) { return h == 1 ? "1 hour" : std::to_string(h) + " hours"; }
}  // namespace

// Trimmed first because accessWhole refuses spaces: " 12 " counts as 12.
int accPhase::hoursInt() const { return accessWhole(platform::utf8::trimSpace(hours)); }
int accessEditor::levelInt() const { return accessWhole(level); }

accessEditor newAccessEditor(std::string prefix) {
    accessEditor e;
    e.prefix = std::move(prefix);
    return e;
}

void accessEditor::set(std::int64_t end, const json& stages) {
    level = std::to_string(end);
    ui().kit.setChoice(prefix + ".end", level);
    phases.clear();
    for (const auto& st : ja(stages)) {
        const json& o = jm(st);
        phases.push_back({std::to_string(ji(o, "min_level")), std::to_string(ji(o, "hours"))});
    }
    // Without this the next draw would read the previous policy's hours back over the ones just
    // loaded.
    push();
}

// Widget names go by position, not by stage. When the first of three stages is removed, the second
// moves to index 0, where ".h0" still holds the removed stage's hours until this rewrites it.
void accessEditor::push() {
    for (std::size_t i = 0; i < phases.size(); ++i) {
        const std::string n = std::to_string(i);
        ui().kit.setChoice(prefix + ".lv" + n, phases[i].level);
        ui().kit.field(prefix + ".h" + n, "hours", 5);
        ui().kit.setValue(prefix + ".h" + n, phases[i].hours);
    }
}

void accessEditor::draw(pane& p) {
    p.text("Stages open the world step by step, counted from the moment the schedule begins. For example: Premium "
           "7+ for 12 hours, then Premium 4+ for 12 hours, then Premium 1+ (every premium member) for 24 hours, "
           "then everyone.",
           13, colDim);
    std::vector<opt> levels;
    for (int l = 1; l <= 10; ++l) levels.push_back({std::to_string(l), "Premium " + std::to_string(l) + "+"});
    int drop = -1;
    for (std::size_t i = 0; i < phases.size(); ++i) {
        const std::string n = std::to_string(i);
        p.label("Stage " + std::to_string(i + 1) + ":", colDim);
        phases[i].level = p.dropdown(prefix + ".lv" + n, "", levels, phases[i].level).first;
        p.label("for", colDim);
        p.input(prefix + ".h" + n, "hours", 90, 5);
        p.label("hours", colDim);
        phases[i].hours = ui().kit.value(prefix + ".h" + n);
        if (p.button("Remove", true)) drop = int(i);
        p.nl();
    }
    // Erased only after the loop, so the indices and widget names in use there stay valid.
    if (drop >= 0) {
        phases.erase(phases.begin() + drop);
        push();
    }
    if (p.button("Add a stage", true)) {
        if (phases.empty()) phases.push_back({"7", "12"});
        else phases.push_back({std::to_string(std::max(1, accessWhole(phases.back().level) - 1)), "12"});
        // The suggested level is one below the last stage's and never under 1: after "7" comes
        // "6", after "1" another "1".
        push();
    }
    p.nl();
    std::vector<opt> ends{{"0", "Everyone"}};
    for (int l = 1; l <= 10; ++l) ends.push_back({std::to_string(l), "Premium level " + std::to_string(l) + " and up"});
    level = p.dropdown(prefix + ".end", endLbl.empty() ? "After the stages (or all the time, with no stages)" : endLbl,
                       ends, level)
                .first;
    p.nl();
    p.text(words(), 13, colDim);
}

// One stage of level 7 for 12 hours and end level 0 reads "premium 7+ for 12 hours, then open to
// all players."
std::string accessEditor::words() const {
    std::string out;
    for (const auto& ph : phases) out += "premium " + ph.level + "+ for " + accessHours(ph.hoursInt()) + ", then ";
    out += levelInt() == 0 ? "open to all players" : "premium " + std::to_string(levelInt()) + "+ only";
    return out + ".";
}

// Hours that do not parse go out as 0.
json accessEditor::policy() const {
    json stages = json::array();
    for (const auto& ph : phases)
        stages.push_back({{"min_level", std::int64_t(accessWhole(ph.level))}, {"hours", std::int64_t(ph.hoursInt())}});
    return {{"min_level", std::int64_t(levelInt())}, {"phases", std::move(stages)}};
}

// Stages 7 for 12 hours and 4 for 24 give "7:12,4:24"; the end level is not part of it, and no
// stages give an empty string.
std::string accessEditor::schedule() const {
    std::string out;
    for (const auto& ph : phases) {
        if (!out.empty()) out += ",";
        out += ph.level + ":" + std::to_string(ph.hoursInt());
    }
    return out;
}

}  // namespace desk
