/*
 * Holds the build number, date and stage given by macros at compile time, and joins them into the
 * version text.
 */
#include "desk/version.hpp"

#include <charconv>
#include <cstring>

#include "core/update/version.hpp"

namespace desk {

const char* const buildNumberText = QV_BUILD_NUMBER;
const char* const buildDateText = QV_BUILD_DATE;
const char* const buildStageText = QV_BUILD_STAGE;

int BuildNumber() {
    int n = 0;
    const char* end = buildNumberText + std::strlen(buildNumberText);
    auto [p, ec] = std::from_chars(buildNumberText, end, n);
    // The whole stamp must be digits: "12a" stops before its end and gives 1.
    if (ec != std::errc() || p != end || n <= 0) return 1;
    return n;
}

const int clientVersion = BuildNumber();

std::string ThisVersionName() { return update::VersionName(buildDateText, BuildNumber(), buildStageText); }

std::string versionText() { return "Version " + ThisVersionName(); }

}  // namespace desk
