/*
 * Swaps the texts of a view's fields as the view moves between items. Each place reads and writes
 * one field, and follow() uses them to store the old item's texts and put back the new one's. The
 * shown item's text lives in the fields alone, the others' in kept_, and done() clears whichever
 * holds it.
 */
#include "desk/ui/drafts.hpp"

#include <algorithm>
#include <utility>

#include "desk/ui/context.hpp"
#include "desk/ui/textarea.hpp"
#include "platform/utf8.hpp"

namespace desk {

itemDrafts::place itemDrafts::field(std::string id) {
    return {[id] {
                auto it = ui().kit.fields.find(id);
                return it == ui().kit.fields.end() ? std::string() : it->second.value;
            },
            [id](const std::string& v) {
                // Only a field that exists, or a text to put in it: the view makes its fields as it draws them.
                auto it = ui().kit.fields.find(id);
                if (it == ui().kit.fields.end() && v.empty()) return;
                ui().kit.setValue(id, v);
                // Looked up again, since setValue may just have made the field. The caret then
                // goes to the end, counted in characters and not bytes.
                auto& f = ui().kit.fields.find(id)->second;
                f.ed.sync(f.value);
                f.ed.anchor = f.ed.caret = int(platform::utf8::count(f.value));
            }};
}

itemDrafts::place itemDrafts::area(std::function<textArea*()> find) {
    return {[find] {
                textArea* a = find();
                return a ? a->text : std::string();
            },
            [find](const std::string& v) {
                textArea* a = find();
                if (!a) return;
                a->text = v;
                a->ed.sync(a->text);
                a->ed.anchor = a->ed.caret = int(platform::utf8::count(a->text));
            }};
}

void itemDrafts::follow(const std::string& item) {
    // Drawing the same item again must not touch the fields, or typing would be disturbed. The
    // first call has no earlier item to store for.
    if (started_ && item == item_) return;
    if (started_) {
        std::vector<std::string> typed;
        for (const auto& p : places_) typed.push_back(p.get());
        if (std::any_of(typed.begin(), typed.end(), [](const std::string& t) { return !t.empty(); }))
            kept_[item_] = std::move(typed);
        else
            kept_.erase(item_);
    }
    started_ = true;
    item_ = item;
    // Typing "x" for A and moving to B keeps {"x"} under A and empties the fields; moving back
    // restores "x" and drops the kept copy.
    auto it = kept_.find(item);
    for (std::size_t i = 0; i < places_.size(); ++i)
        places_[i].set(it != kept_.end() && i < it->second.size() ? it->second[i] : std::string());
    if (it != kept_.end()) kept_.erase(it);
}

void itemDrafts::done(const std::string& item, std::size_t place) {
    if (place >= places_.size()) return;
    // The shown item has no kept copy, so its field is emptied directly.
    if (started_ && item == item_) return places_[place].set({});
    auto it = kept_.find(item);
    if (it == kept_.end() || place >= it->second.size()) return;
    it->second[place].clear();
    if (std::all_of(it->second.begin(), it->second.end(), [](const std::string& t) { return t.empty(); }))
        kept_.erase(it);
}

}  // namespace desk
