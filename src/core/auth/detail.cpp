/*
 * Adds a detail to an existing error: the text reads "cause: detail", and the original error stays
 * reachable through cause().
 */
#include "core/auth/detail.hpp"

#include <utility>

namespace auth {
namespace {
class detailError final : public platform::ErrorBase {
public:
    detailError(platform::Error cause, std::string detail) : cause_(std::move(cause)), detail_(std::move(detail)) {}
    std::string message() const override { return cause_.text() + ": " + detail_; }
    // Points into this object, so it is valid only while the object lives.
    const platform::Error* cause() const override { return &cause_; }

private:
    platform::Error cause_;
    std::string detail_;
};
}  // namespace

platform::Error withDetail(platform::Error cause, std::string detail) {
    return platform::Error::of<detailError>(std::move(cause), std::move(detail));
}

}  // namespace auth
