// The program's log: one line of text for whoever runs it (the standard error
// stream). Replaceable, so tests can read what was logged.
#pragma once
#include <functional>
#include <string_view>

namespace platform {

extern std::function<void(std::string_view line)> logLine;

}  // namespace platform
