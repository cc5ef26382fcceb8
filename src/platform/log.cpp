/*
 * Sends each log line to standard error in a single write, prefixed and newline-terminated,
 * through a replaceable function.
 */
#include "platform/log.hpp"

#include <cstdio>
#include <string>

namespace platform {

std::function<void(std::string_view)> logLine = [](std::string_view line) {
    std::string out = "qvdesktop: " + std::string(line) + "\n";
    std::fwrite(out.data(), 1, out.size(), stderr);
};

}  // namespace platform
