// The inputs a hostile world server was seen to send (tests/fixtures/hostile,
// each described in its README), read whole.
#pragma once
#include <string>
#include <string_view>

#include "common/files.hpp"

namespace qvtest {

inline std::string hostile(std::string_view name) {
    return slurp(std::string(QV_HOSTILE_DIR) + "/" + std::string(name));
}

}  // namespace qvtest
