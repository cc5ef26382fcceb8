// What the tabs ask of the window they sit in.
#include "desk/social/social_tab.hpp"

#include "desk/social/social_window.hpp"

namespace desk {

std::string socialTabBase::myHandle() const { return win.myHandle(); }
std::string socialTabBase::myEmpire() const { return win.myEmpire(); }
bool socialTabBase::isModerator() const { return win.isModerator(); }
bool socialTabBase::isWorldAdmin() const { return win.isWorldAdmin(); }
std::shared_ptr<void> socialTabBase::life() const { return win.weak_from_this().lock(); }

}  // namespace desk
