// What the tabs ask of the window they sit in.
#include "desk/social/social_tab.hpp"

#include "desk/social/social_window.hpp"
#include "desk/ui/context.hpp"
#include "desk/ui/editor.hpp"
#include "desk/ui/textarea.hpp"

namespace desk {

// Hands a tab's questions about the player and the account on to the window, and moves the
// keyboard through a compose view, where a field holds it by name in the kit's focus and the text
// by soc.area.
std::string socialTabBase::myHandle() const { return win.myHandle(); }
std::string socialTabBase::myEmpire() const { return win.myEmpire(); }
bool socialTabBase::isModerator() const { return win.isModerator(); }
bool socialTabBase::isWorldAdmin() const { return win.isWorldAdmin(); }
std::shared_ptr<void> socialTabBase::life() const { return win.weak_from_this().lock(); }

void socialTabBase::tabThrough(const std::vector<std::string_view>& fields, textArea& area) {
    if (!keyOnce(platform::gfx::Key::Tab)) return;
    std::vector<std::string_view> stops = fields;
    stops.push_back("");  // the text
    std::size_t at = stops.size();
    if (soc.area == &area) at = stops.size() - 1;
    else
        for (std::size_t i = 0; i + 1 < stops.size(); ++i)
            if (!ui().kit.focus.empty() && ui().kit.focus == stops[i]) at = i;
    // The keyboard is at none of these stops, so skipTab stays unset.
    if (at == stops.size()) return;
    // Adding n before taking one keeps the unsigned index from wrapping: with two fields and the
    // text n is 3, so Shift+Tab goes from 0 to 2 and Tab from 2 to 0.
    const std::size_t n = stops.size(), next = shiftDown() ? (at + n - 1) % n : (at + 1) % n;
    ui().kit.skipTab = true;
    if (stops[next].empty()) {
        ui().kit.focus.clear();
        soc.area = &area;
        area.focused = true;
        return;
    }
    soc.area = nullptr;
    area.focused = false;
    ui().kit.focusOn(stops[next]);
}

}  // namespace desk
