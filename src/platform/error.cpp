/*
 * Supplies the plain text record and the wrapping record behind Error, and the walk along causes
 * that finds a fixed error by its record's address, not its text.
 */
#include "platform/error.hpp"

namespace platform {
namespace {
class textError final : public ErrorBase {
public:
    explicit textError(std::string t) : t_(std::move(t)) {}
    std::string message() const override { return t_; }
private:
    std::string t_;
};

class wrapError final : public ErrorBase {
public:
    wrapError(std::string prefix, Error cause) : prefix_(std::move(prefix)), cause_(std::move(cause)) {}
    std::string message() const override {
        if (prefix_.empty()) return cause_.text();
        return prefix_ + ": " + cause_.text();
    }
    // Points into this record, so it is valid only while the wrapper lives.
    const Error* cause() const override { return &cause_; }
private:
    std::string prefix_;
    Error cause_;
};
}  // namespace

Error Error::make(std::string text) { return Error(std::make_shared<const textError>(std::move(text))); }

Error Error::wrap(std::string prefix, Error cause) {
    return Error(std::make_shared<const wrapError>(std::move(prefix), std::move(cause)));
}

bool Error::is(const Error& target) const {
    // A null target matches only a null error; the walk below stops at an empty one without
    // comparing it.
    if (!target.p_) return !p_;
    for (const Error* e = this; e && e->p_; e = e->p_->cause())
        if (e->p_ == target.p_) return true;
    return false;
}

}  // namespace platform
