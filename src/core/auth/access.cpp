#include "core/auth/access.hpp"

#include <memory>
#include <mutex>

namespace auth {
namespace {
// The frame loop stores, background tasks read for every attempt. A plain lock:
// the library's atomic shared pointer synchronises by fences the thread checker
// cannot follow.
std::mutex accessMu;
std::shared_ptr<const std::string> accessPass;
}  // namespace

void SetAccessPass(std::string pass) {
    auto p = std::make_shared<const std::string>(std::move(pass));
    std::lock_guard lock(accessMu);
    accessPass = std::move(p);
}

std::string AccessPass() {
    std::shared_ptr<const std::string> p;
    {
        std::lock_guard lock(accessMu);
        p = accessPass;
    }
    return p ? *p : std::string();
}

}  // namespace auth
