/*
 * Joins date, padded build number and stage with hyphens; 7 becomes "07", 123 stays.
 */
#include "core/update/version.hpp"

#include <cstdio>

namespace update {

std::string VersionName(std::string_view date, int n, std::string_view stage) {
    char num[16];
    std::snprintf(num, sizeof num, "%02d", n);
    return std::string(date) + "-" + num + "-" + std::string(stage);
}

}  // namespace update
