#include "core/auth/access.hpp"

#include <atomic>
#include <memory>

namespace auth {
namespace {
// The frame loop stores, background tasks read for every attempt.
std::atomic<std::shared_ptr<const std::string>> accessPass;
}  // namespace

void SetAccessPass(std::string pass) {
    accessPass.store(std::make_shared<const std::string>(std::move(pass)));
}

std::string AccessPass() {
    auto p = accessPass.load();
    return p ? *p : std::string();
}

}  // namespace auth
