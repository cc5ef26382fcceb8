// The version stamped into the program at build time.
#pragma once
#include <string>

namespace desk {

extern const char* const buildNumberText;
extern const char* const buildDateText;
extern const char* const buildStageText;

// The stamped build number; 1 when the stamp is not a positive whole number.
int BuildNumber();
// The build number every login-server client carries.
extern const int clientVersion;
std::string ThisVersionName();
std::string versionText();

}  // namespace desk
