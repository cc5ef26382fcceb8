// The rules behind the super admin's tools; the drawing lives in admin_tools.cpp.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/game/answers.hpp"
#include "core/game/result.hpp"

namespace desk {

// The amount typed into the grant dialog: a whole number of 1 or more, white
// space around it allowed; none otherwise.
std::optional<std::int64_t> grantAmount(std::string_view typed);
// The fields of an "admin_finish": "energy" carries no position.
game::Fields finishFields(std::int64_t entity, std::string_view kind, int n);

}  // namespace desk
