// The process's local time zone fixed for a scope (localtime_r, mktime),
// then put back.
//
//   qvtest::FixedTZ tz("XXX-1");  // one hour east of UTC, no summer time
#pragma once
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace qvtest {

class FixedTZ {
public:
    explicit FixedTZ(const char* tz) {
        if (const char* o = std::getenv("TZ")) old_ = o;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~FixedTZ() {
        if (old_) ::setenv("TZ", old_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
    FixedTZ(const FixedTZ&) = delete;
    FixedTZ& operator=(const FixedTZ&) = delete;

private:
    std::optional<std::string> old_;
};

}  // namespace qvtest
