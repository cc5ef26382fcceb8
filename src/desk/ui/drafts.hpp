// What is typed into a view's fields belongs to the item it was typed for (an
// account's note, a report's note, a world's rule): when the view moves to
// another item, the texts are kept under the item they were typed for and the
// new item's own come back, empty when it has none. A view calls follow() with
// the item it shows wherever that may have changed (each frame it draws is
// enough); the fields keep their ids.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace desk {

struct textArea;

class itemDrafts {
public:
    // One place a draft is typed: its text read and written.
    struct place {
        std::function<std::string()> get;
        std::function<void(const std::string&)> set;
    };
    // The kit's field of this id.
    static place field(std::string id);
    // A text area, found anew each time (it may be made on first use).
    static place area(std::function<textArea*()> find);

    itemDrafts() = default;
    explicit itemDrafts(std::vector<place> places) : places_(std::move(places)) {}

    // The view shows item: when that is another than before, the fields' texts
    // go under the item they were typed for and item's own come back.
    void follow(const std::string& item);
    // The draft of one place typed for item is done with (its request took it):
    // emptied in the field while item is shown, else where it is kept.
    void done(const std::string& item, std::size_t place);
    const std::string& item() const { return item_; }
    // How many items keep a draft (tests).
    std::size_t kept() const { return kept_.size(); }

private:
    std::vector<place> places_;
    std::string item_;
    bool started_ = false;
    std::map<std::string, std::vector<std::string>> kept_;  // items with text in at least one place
};

}  // namespace desk
