// Errors that carry a fixed error first and their particulars after it.
#pragma once
#include <string>

#include "platform/error.hpp"

namespace auth {

// "cause's text: detail"; cause stays reachable with is() and as<T>().
platform::Error withDetail(platform::Error cause, std::string detail);

}  // namespace auth
