#pragma once
#include <string>
#include <string_view>

namespace update {

// "date-NN-stage": the build number with two digits at least.
std::string VersionName(std::string_view date, int n, std::string_view stage);

}  // namespace update
